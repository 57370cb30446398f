// Working buffers: the standard allocator behind one door, with every size
// computed without overflow. A size that cannot be represented is treated as
// memory that cannot be had.
#pragma once

#include <cstddef>
#include <cstdint>

// Product of the factors, or false when it does not fit in size_t or any
// factor is negative.
bool checkedProduct(size_t* out, int64_t a, int64_t b, int64_t c = 1, int64_t d = 1);

// Null when the block cannot be had.
void* allocateWork(size_t size);
void releaseWork(void* block);
