/*
 * Computes buffer sizes with overflow checks and passes work memory through malloc and free.
 */
#include "entry/workMemory.h"

#include <cstdlib>
#include <limits>

#include "entry/allocationSeam.h"

bool checkedProduct(size_t* out, int64_t a, int64_t b, int64_t c, int64_t d) {
    const int64_t factors[] = {a, b, c, d};
    size_t product = 1;
    for (int64_t factor : factors) {
        if (factor < 0) return false;
        const size_t f = size_t(uint64_t(factor));
        if (uint64_t(factor) > std::numeric_limits<size_t>::max()) return false;
        // Dividing tests for overflow without causing it: with a 32-bit size_t, 65536 × 65536
        // fails because 65536 exceeds 4294967295 / 65536 = 65535. A factor of 0 skips the
        // division.
        if (f != 0 && product > std::numeric_limits<size_t>::max() / f) return false;
        product *= f;
    }
    *out = product;
    return true;
}

void* allocateWork(size_t size) {
    if (allocationRefused(doorWork, size)) return nullptr;
    void* block = std::malloc(size == 0 ? 1 : size);
    noteAllocated(doorWork, block);
    return block;
}

void releaseWork(void* block) {
    noteReleased(doorWork, block);
    std::free(block);
}
