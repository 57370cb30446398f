/*
 * Adapts the controller linked into this program to the function pointers of FaultTarget; nothing
 * has to be loaded, so faultTarget cannot fail and leaves its error argument untouched.
 */
#include "entry/globals.h"
#include "entry/pluginMain.h"
#include "tests/reliability/faultTarget.h"

namespace {

void refuse(int32_t request, int32_t persistent) { refuseAllocation(request, persistent != 0); }

void counts(AllocationCounts* out) { *out = allocationCounts(); }

int32_t isLive(const void* block) { return allocationIsLive(block) ? 1 : 0; }

void pretend(int32_t id) { hostId = HostId(id); }

}  // namespace

const FaultTarget* faultTarget(std::string*) {
    static const FaultTarget target{PluginMain, refuse, counts, isLive, pretend};
    return &target;
}
