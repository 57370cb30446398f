/*
 * Keeps one process-wide record of the requests and the live blocks. allocationRefused numbers the
 * requests, and refuseAllocation aims at one of those numbers; noteAllocated lists a block until
 * noteReleased finds it again. Nothing locks the record, so calls must not overlap.
 */
#include "tests/reliability/allocationFaults.h"

#include <algorithm>
#include <vector>

#include "entry/allocationSeam.h"

namespace {

struct LiveBlock {
    const void* block;
    AllocationDoor door;
};

struct Controller {
    AllocationCounts counts;
    int32_t refuseAt;
    bool persistent;
    std::vector<LiveBlock> live;
};

// Never destroyed: the live list must outlast the test program's exit, when
// the leak checkers look, and still point at the blocks the plug-in keeps
// for the life of the process.
Controller& controller() {
    static Controller* c = new Controller{};
    return *c;
}

}  // namespace

void refuseAllocation(int32_t request, bool persistent) {
    Controller& c = controller();
    // The relative request becomes an absolute number: after 5 requests, 2 is kept as 7. Zero
    // stays zero, or a persistent refusal would start with request 6.
    c.refuseAt = request == 0 ? 0 : c.counts.requests + request;
    c.persistent = persistent;
}

AllocationCounts allocationCounts() { return controller().counts; }

bool allocationIsLive(const void* block) {
    const auto& live = controller().live;
    return std::any_of(live.begin(), live.end(), [block](const LiveBlock& b) { return b.block == block; });
}

bool allocationRefused(AllocationDoor, size_t) {
    Controller& c = controller();
    const int32_t request = ++c.counts.requests;
    // With refuseAt 7, request 7 is refused, and request 8 only when persistent.
    const bool refused = c.refuseAt != 0 && (request == c.refuseAt || (c.persistent && request > c.refuseAt));
    if (refused) ++c.counts.refused;
    return refused;
}

void noteAllocated(AllocationDoor door, void* block) {
    if (block == nullptr) return;
    Controller& c = controller();
    c.live.push_back(LiveBlock{block, door});
    ++(door == doorWork ? c.counts.liveWork : c.counts.liveLocked);
}

void noteReleased(AllocationDoor door, void* block) {
    if (block == nullptr) return;
    Controller& c = controller();
    // The door must match too: a block released at the other door counts as stray and stays listed
    // as live.
    auto found = std::find_if(c.live.begin(), c.live.end(),
                              [block, door](const LiveBlock& b) { return b.block == block && b.door == door; });
    if (found == c.live.end()) {
        ++c.counts.strayReleases;
        return;
    }
    c.live.erase(found);
    --(door == doorWork ? c.counts.liveWork : c.counts.liveLocked);
}
