/*
 * Zeroed blocks come from calloc; size 0 asks for one byte, so a null return means only refusal or
 * failure.
 */
#include "entry/globalMemory.h"

#include <cstdlib>

#include "entry/allocationSeam.h"

void* allocateLockedBlock(size_t size) {
    if (allocationRefused(doorLocked, size)) return nullptr;
    void* address = std::calloc(1, size == 0 ? 1 : size);
    noteAllocated(doorLocked, address);
    return address;
}

void freeLockedBlock(void* address) {
    noteReleased(doorLocked, address);
    std::free(address);
}
