// The network method on AVX2, called only when the processor has it; the
// build gives this file alone the instruction set (cmake/SoblenSourceFlags.cmake).
// Built for x86 only, where SSE2 is the baseline.
#if defined(__SSE2__)

#include "filter/fastRankKernels.h"
#include "filter/fastRankLanesAvx2.h"

void networkRowsAvx2(RankPlaneJob& job, int32_t firstRow, int32_t endRow) {
    if (job.bytesPerSample == 2) {
        networkRowsOfRadius<Avx2Lanes16, fineBuckets>(job, firstRow, endRow);
    } else {
        networkRowsOfRadius<Avx2Lanes8, fineBuckets>(job, firstRow, endRow);
    }
}

#endif
