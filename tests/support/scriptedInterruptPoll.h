// A scripted stand-in for the preview's interruption poll, linked into test
// programs in place of the Windows message pump. Like the real poll it says
// "go on" while previewState is previewIdle; otherwise it stops the render at
// the one call it was told to.
#pragma once

#include <cstdint>

// Forgets the calls made so far and any stop asked for.
void resetScriptedInterruptPoll();

// The call-th call from now on (1 for the next one) returns true, unless
// previewState is previewIdle then. 0 never stops.
void stopInterruptPollAtCall(int32_t call);

// Calls made since the last reset, idle ones included.
int32_t interruptPollCalls();
