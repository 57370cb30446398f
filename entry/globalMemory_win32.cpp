#include "entry/globalMemory.h"

#include <windows.h>

void* allocateLockedBlock(size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (block == nullptr) return nullptr;
    void* address = GlobalLock(block);
    if (address == nullptr) GlobalFree(block);
    return address;
}

void freeLockedBlock(void* address) {
    if (address == nullptr) return;
    HGLOBAL block = GlobalHandle(address);
    if (block == nullptr) return;
    GlobalUnlock(block);
    GlobalFree(block);
}
