/*
 * Callers hold only the locked address, and release recovers the block's handle from it, so no
 * HGLOBAL is ever stored.
 */
#include "entry/globalMemory.h"

#include <windows.h>

#include "entry/allocationSeam.h"

void* allocateLockedBlock(size_t size) {
    if (allocationRefused(doorLocked, size)) return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (block == nullptr) return nullptr;
    void* address = GlobalLock(block);
    // A null return leaves the caller nothing to release, so the block is freed here.
    if (address == nullptr) GlobalFree(block);
    noteAllocated(doorLocked, address);
    return address;
}

void freeLockedBlock(void* address) {
    if (address == nullptr) return;
    HGLOBAL block = GlobalHandle(address);
    if (block == nullptr) return;
    noteReleased(doorLocked, address);
    GlobalUnlock(block);
    GlobalFree(block);
}
