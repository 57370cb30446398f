// Fixed-address, zero-filled blocks for the records the host keeps between
// calls (the Globals record and the plug-in's own handles). On Windows these
// are moveable global memory locked for life; elsewhere plain zeroed memory.
#pragma once

#include <cstddef>

void* allocateLockedBlock(size_t size);
void freeLockedBlock(void* address);
