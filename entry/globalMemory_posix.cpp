#include "entry/globalMemory.h"

#include <cstdlib>

void* allocateLockedBlock(size_t size) { return std::calloc(1, size == 0 ? 1 : size); }

void freeLockedBlock(void* address) { std::free(address); }
