// The kernels a program carries and the choice among them: one record per
// program, named by its build (filter/CMakeLists.txt), each module's of its
// width and, for the tests, fuzzers and benchmarks, every kernel. The rank
// rows and the pass choose through the record alone, so that a program
// links no kernel that its record leaves out.
#pragma once

#include <cstdint>

#include "filter/fastRank.h"
#include "filter/sampleRows.h"

// One variant of the network method's kernels.
struct RankKernels {
    RankInstructionSet instructions;
    // Whether this processor runs them.
    bool (*processorRuns)();
    void (*networkRows)(RankPlaneJob& job, int32_t firstRow, int32_t endRow);
    // How the pass's join stores rows past the caches beside them.
    RowStores streamedStores;
    // Their time for a sample against that of the AVX2 kernels, whose times
    // the pass's costs are: 2 for vectors of half the samples.
    int32_t costShare;
};

// The variants in the order they are chosen in, the best first; the last
// runs on every processor the program runs on.
struct RankDispatch {
    const RankKernels* kernels;
    int32_t count;
};

// Defined by exactly one of the rankDispatch*.cpp files in each program.
extern const RankDispatch rankDispatch;

// The first variant of the record that this processor runs.
const RankKernels& chosenRankKernels();

// The records' tests of the processor.
bool processorRunsAnything();
bool processorRunsAvx2();
