// The network method on SSE2 with the fine copy buckets of the main kernels:
// the 32-bit module's kernels for every processor, built into every program
// of SSE2 so that the tests and the fuzzers run them natively too.
#if defined(__SSE2__)

#include "filter/fastRankKernels.h"
#include "filter/fastRankLanes.h"

void networkRowsSse2FineBuckets(RankPlaneJob& job, int32_t firstRow, int32_t endRow) {
    if (job.bytesPerSample == 2) {
        networkRowsOfRadius<Sse2Lanes16, fineBuckets>(job, firstRow, endRow);
    } else {
        networkRowsOfRadius<Sse2Lanes8, fineBuckets>(job, firstRow, endRow);
    }
}

#endif
