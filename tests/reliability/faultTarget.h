// The plug-in whose allocations a whole-run test watches and refuses:
// natively the entry code linked into the test program, with doubles for the
// Win32 dialogs; under Wine the module built with the allocation controller
// (SoblenFaults.8bf), which exports the controller's operations.
#pragma once

#include <cstdint>
#include <string>

#include "testhost/hostSession.h"
#include "tests/reliability/allocationFaults.h"

struct FaultTarget {
    PluginEntryProc entry;
    void (*refuseAllocation)(int32_t request, int32_t persistent);
    void (*allocationCounts)(AllocationCounts* counts);
    int32_t (*allocationIsLive)(const void* block);
    // Natively the test chooses the host the plug-in believes it runs in;
    // the module knows its host by the executable's name. Null there.
    void (*pretendHost)(int32_t hostId);
};

// Null, with the reason in error, when the plug-in cannot be had.
const FaultTarget* faultTarget(std::string* error);
