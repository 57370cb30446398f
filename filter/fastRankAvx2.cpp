// The network method on AVX2, called only when the processor has it. The
// instruction set is enabled here, for this file's own functions only: the
// build of any target that takes the core's sources gets it without flags.
// Built for x86 only, where SSE2 is the baseline.
#if defined(__SSE2__)

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "filter/fastRankKernels.h"
#include "filter/fastRankLanesAvx2.h"

void networkRowsAvx2(RankPlaneJob& job, int32_t firstRow, int32_t endRow) {
    if (job.bytesPerSample == 2) {
        networkRowsOfRadius<Avx2Lanes16>(job, firstRow, endRow);
    } else {
        networkRowsOfRadius<Avx2Lanes8>(job, firstRow, endRow);
    }
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
