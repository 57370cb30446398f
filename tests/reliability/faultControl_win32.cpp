// The allocation controller's operations, exported by the test build of the
// module (SoblenFaults.8bf) beside PluginMain, so that a test host can
// refuse requests and count the module's blocks.
#include <windows.h>

#include "tests/reliability/allocationFaults.h"

extern "C" __declspec(dllexport) void soblenRefuseAllocation(int32_t request, int32_t persistent) {
    refuseAllocation(request, persistent != 0);
}

extern "C" __declspec(dllexport) void soblenAllocationCounts(AllocationCounts* counts) {
    *counts = allocationCounts();
}

extern "C" __declspec(dllexport) int32_t soblenAllocationIsLive(const void* block) {
    return allocationIsLive(block) ? 1 : 0;
}
