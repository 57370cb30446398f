// The warning box shown to a host that lacks what the plug-in needs.
#pragma once

#include <cstdint>

// Shows string resource stringId of the module (none when it is 0 or less,
// or cannot be loaded) with ^0, ^1 and ^2 replaced by the length-prefixed
// texts given (null for none), as a modal warning box with the system's own
// caption and a single OK button.
void showHostWarning(void* moduleInstance, void* ownerWindow, int32_t stringId, const uint8_t* text0,
                     const uint8_t* text1, const uint8_t* text2);
