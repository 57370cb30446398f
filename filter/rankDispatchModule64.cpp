// The 64-bit module's kernels: AVX2 where the processor has it, SSE2 (every
// x86-64 processor's) elsewhere, with the coarser copy buckets that leave
// the module room for the AVX2 ones.
#include "filter/fastRankRows.h"
#include "filter/rankDispatch.h"

namespace {

const RankKernels moduleKernels[] = {
    {rankAvx2, processorRunsAvx2, networkRowsAvx2, rowStoresStreamedAvx2, 1},
    {rankSse2, processorRunsAnything, networkRowsSse2, rowStoresStreamed, 2},
};

}  // namespace

const RankDispatch rankDispatch{moduleKernels, int32_t(sizeof(moduleKernels) / sizeof(moduleKernels[0]))};
