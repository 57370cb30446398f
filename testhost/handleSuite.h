// Our host's handle suite, modelled on a host's: a handle is the address of a
// master pointer to its data, and the host may move an unlocked handle's data
// between calls. Every call is counted; tests may spoil the suite's version,
// count or procedures, and make allocation or locking fail.
#pragma once

#include <cstdint>

#include "hostapi/pluginHost.h"

struct HandleSuiteCalls {
    int32_t newCalls;
    int32_t disposeCalls;
    int32_t getSizeCalls;
    int32_t setSizeCalls;
    int32_t lockCalls;
    int32_t unlockCalls;
    // Calls with a handle the suite never made or has already disposed of.
    int32_t badHandleCalls;
};

// The suite as the host hands it to the plug-in, freshly set up: version 1,
// eight procedures. One suite serves the process.
HandleProcs* hostHandleProcs();

// Disposes of every handle and restores the suite, its calls and failures.
// Until then no new handle takes the address of a disposed one.
void resetHostHandles();

const HandleSuiteCalls& handleSuiteCalls();
void failHandleCreation(bool fail);
void failHandleLocking(bool fail);

// The host's own uses of its suite (for descriptors and the parameters).
Handle newHostHandle(int32_t size);
void disposeHostHandle(Handle handle);

bool isLiveHostHandle(Handle handle);
int32_t hostHandleSize(Handle handle);
int32_t hostHandleLockCount(Handle handle);
int32_t liveHostHandleCount();

// Moves the data of an unlocked handle to a new block, leaving the old block
// filled with retiredByte so that a stale address shows; false when the
// handle is locked or unknown.
bool moveHostHandle(Handle handle);
constexpr uint8_t retiredByte = 0xDB;
// True while no one has written into a block left behind by a move.
bool retiredBlocksUntouched();
