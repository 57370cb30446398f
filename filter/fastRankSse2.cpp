// The network method on SSE2, the baseline of the 32-bit module and of every
// x86-64 build; nothing is built for processors without it. These take the
// coarse copy buckets, as the 64-bit module's kernels for processors
// without AVX2; fastRankFineBucketsSse2.cpp has the 32-bit module's.
#if defined(__SSE2__)

#include "filter/fastRankKernels.h"
#include "filter/fastRankLanes.h"

void networkRowsSse2(RankPlaneJob& job, int32_t firstRow, int32_t endRow) {
    if (job.bytesPerSample == 2) {
        networkRowsOfRadius<Sse2Lanes16, coarseBuckets>(job, firstRow, endRow);
    } else {
        networkRowsOfRadius<Sse2Lanes8, coarseBuckets>(job, firstRow, endRow);
    }
}

#endif
