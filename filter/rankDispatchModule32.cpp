// The 32-bit module's kernels: SSE2 alone, on every processor, with the copy
// buckets of the main kernels; a second full kernel set for AVX2 would
// double the module.
#include "filter/fastRankRows.h"
#include "filter/rankDispatch.h"

namespace {

const RankKernels moduleKernels[] = {
    {rankSse2FineBuckets, processorRunsAnything, networkRowsSse2FineBuckets, rowStoresStreamed, 2},
};

}  // namespace

const RankDispatch rankDispatch{moduleKernels, int32_t(sizeof(moduleKernels) / sizeof(moduleKernels[0]))};
