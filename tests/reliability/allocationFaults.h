// The test builds' controller behind entry/allocationSeam.h: it counts the
// requests at both allocation doors, keeps the blocks that are live, and
// refuses the request it was told to.
#pragma once

#include <cstdint>

struct AllocationCounts {
    // Every request at either door, refused ones included.
    int32_t requests;
    int32_t refused;
    int32_t liveWork;
    int32_t liveLocked;
    // Releases of blocks the doors did not hand out, or handed out and
    // already took back.
    int32_t strayReleases;
};

// The request-th request from now on (1 for the next) is refused and, when
// persistent, every one after it too; 0 refuses nothing.
void refuseAllocation(int32_t request, bool persistent);

AllocationCounts allocationCounts();

// True while the block is handed out and not yet released.
bool allocationIsLive(const void* block);
