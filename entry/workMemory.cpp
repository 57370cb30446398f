#include "entry/workMemory.h"

#include <cstdlib>
#include <limits>

bool checkedProduct(size_t* out, int64_t a, int64_t b, int64_t c, int64_t d) {
    const int64_t factors[] = {a, b, c, d};
    size_t product = 1;
    for (int64_t factor : factors) {
        if (factor < 0) return false;
        const size_t f = size_t(uint64_t(factor));
        if (uint64_t(factor) > std::numeric_limits<size_t>::max()) return false;
        if (f != 0 && product > std::numeric_limits<size_t>::max() / f) return false;
        product *= f;
    }
    *out = product;
    return true;
}

void* allocateWork(size_t size) { return std::malloc(size == 0 ? 1 : size); }

void releaseWork(void* block) { std::free(block); }
