// Every kernel variant, for the programs that try each against the others
// and the reference: the tests, the fuzzers and the benchmarks.
#include "filter/fastRankRows.h"
#include "filter/rankDispatch.h"

namespace {

const RankKernels everyKernel[] = {
#if defined(__SSE2__)
    {rankAvx2, processorRunsAvx2, networkRowsAvx2, rowStoresStreamedAvx2, 1},
    {rankSse2, processorRunsAnything, networkRowsSse2, rowStoresStreamed, 2},
    {rankSse2FineBuckets, processorRunsAnything, networkRowsSse2FineBuckets, rowStoresStreamed, 2},
#endif
    {rankScalar, processorRunsAnything, networkRowsScalar, rowStoresCached, 2},
};

}  // namespace

const RankDispatch rankDispatch{everyKernel, int32_t(sizeof(everyKernel) / sizeof(everyKernel[0]))};
