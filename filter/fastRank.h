// The fast exact filter of one plane: the same results as weightedMiddleRank
// on the plane's float samples, computed on the integer samples themselves.
// The float maps of both depths are strictly increasing, the result is always
// one of the window's samples, and admission compares with one level, so
// ranks of samples are ranks of their floats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filter/kernel.h"

// The kernel settings in sample terms: a sample is admitted when it is at
// most bound; -1 admits none.
struct RankSettings {
    int32_t radius;
    int32_t centreCopies;
    int32_t bound;
};

// The largest sample whose float (v/255 for 8 bits, v/32768 for 16) is at or
// below the level, as the kernel compares them; -1 when there is none.
int32_t admissionBound(float thresholdLevel, int32_t bytesPerSample);

// Settings already bounded for the area (areaKernelSettings).
RankSettings rankSettings(const KernelSettings& settings, int32_t bytesPerSample);

enum RankInstructionSet : int32_t {
    rankScalar = 0,
    rankSse2 = 1,
    rankAvx2 = 2,
};

bool rankInstructionSetAvailable(RankInstructionSet instructions);
RankInstructionSet bestRankInstructionSet();

// How a plane is filtered, chosen by startRankPlane.
enum RankMethod : int32_t {
    // Every result is the centre: the output is the input.
    rankUnchanged = 0,
    // Sorted window columns merged by compare-exchange networks (radius 1 to 3).
    rankNetworks = 1,
    // A window histogram slid along each row (any radius).
    rankHistogram = 2,
};

// Samples beyond the end of a plane that the kernels may read (input) or
// overwrite (output); plane buffers are allocated with this much to spare.
constexpr int32_t rankPlaneSlack = 64;

// One plane of samples (uint8_t or uint16_t by bytesPerSample), width ×
// height, row after row.
struct RankPlaneJob {
    int32_t bytesPerSample;
    const void* input;
    void* output;
    int32_t width;
    int32_t height;
    RankSettings settings;
    RankInstructionSet instructions;
    // rankWorkBytes for the settings and width.
    void* work;
    // Set by startRankPlane.
    RankMethod method;
    bool everyAdmitted;
    int32_t rowStride;
    int32_t preparedRows;
};

// Work memory for filtering planes of this width with these settings; false
// when the size cannot be represented.
bool rankWorkBytes(size_t* bytes, const RankSettings& settings, int32_t width, int32_t bytesPerSample);

// Chooses the method for the plane (it reads the plane's samples once) and
// makes the job ready for its rows. Returns the method.
RankMethod startRankPlane(RankPlaneJob* job);

// Writes output rows firstRow .. endRow - 1; rows are taken in order, each
// call continuing where the previous one stopped.
void filterRankRows(RankPlaneJob* job, int32_t firstRow, int32_t endRow);
