// The network method one sample at a time, for builds without SSE2.
#include "filter/fastRankKernels.h"
#include "filter/fastRankLanes.h"

void networkRowsScalar(RankPlaneJob& job, int32_t firstRow, int32_t endRow) {
    if (job.bytesPerSample == 2) {
        networkRowsOfRadius<ScalarLanes<uint16_t>, coarseBuckets>(job, firstRow, endRow);
    } else {
        networkRowsOfRadius<ScalarLanes<uint8_t>, coarseBuckets>(job, firstRow, endRow);
    }
}
