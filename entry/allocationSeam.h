// Where test builds watch the plug-in's two allocation doors (allocateWork
// and allocateLockedBlock) and make them refuse a request. Test programs
// define SOBLEN_ALLOCATION_FAULTS and link a controller that counts every
// block and can refuse the n-th request; everywhere else, the module
// included, these do nothing and cost nothing.
#pragma once

#include <cstddef>

enum AllocationDoor : int {
    doorWork = 0,    // working buffers: allocateWork
    doorLocked = 1,  // records kept between calls: allocateLockedBlock
};

#ifdef SOBLEN_ALLOCATION_FAULTS
bool allocationRefused(AllocationDoor door, size_t size);
void noteAllocated(AllocationDoor door, void* block);
void noteReleased(AllocationDoor door, void* block);
#else
inline bool allocationRefused(AllocationDoor, size_t) { return false; }
inline void noteAllocated(AllocationDoor, void*) {}
inline void noteReleased(AllocationDoor, void*) {}
#endif
