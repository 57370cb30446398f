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

// The network method's kernel variants: an instruction set and, for SSE2,
// how finely the rank pairs split their copy counts (fastRankWindows.h).
enum RankInstructionSet : int32_t {
    rankScalar = 0,
    rankSse2 = 1,
    rankAvx2 = 2,
    // The buckets of the AVX2 kernels, as the 32-bit module has them.
    rankSse2FineBuckets = 3,
};

// Every variant, for the programs that try each.
constexpr RankInstructionSet everyRankInstructionSet[] = {rankScalar, rankSse2, rankSse2FineBuckets, rankAvx2};

// Whether the program carries the variant (filter/rankDispatch.h) and this
// processor runs it; and the variant the pass chooses.
bool rankInstructionSetAvailable(RankInstructionSet instructions);
RankInstructionSet bestRankInstructionSet();

// True when the settings leave every sample of every plane of width ×
// height as it is: windows of one sample, a bound that admits none, or at
// least one copy fewer than the most samples a window there can hold.
bool rankLeavesUnchanged(const RankSettings& settings, int32_t width, int32_t height);

// How a plane is filtered, chosen by startRankPlane.
enum RankMethod : int32_t {
    // Every result is the centre: the output is a copy of the input.
    rankUnchanged = 0,
    // Sorted window columns merged by compare-exchange networks (radius 1 to 3).
    rankNetworks = 1,
    // A window histogram slid along each row (any radius).
    rankHistogram = 2,
};

// The most window rows whose state a job keeps.
constexpr int32_t rankWindowRows = 7;

// One plane of the area, read from pixels (the host's, or a plane of its
// own) and written to a plane of its own: uint8_t or uint16_t samples by
// bytesPerSample, width × height, row after row. Or, with interleaved above
// 1 (0 counts as 1), that many planes at once, every sample of pixels that
// hold exactly those (pixelBytes = interleaved × bytesPerSample, plane 0),
// written in the pixels' order: width × interleaved samples per row; the
// network method only (rankInterleaves). Nothing outside the planes'
// samples is read or written. Rows may be filtered in stripes, each on its
// own job and work memory, since the output is never read.
struct RankPlaneJob {
    int32_t bytesPerSample;
    // The area's first pixel, the bytes from one area row to the next and
    // from one pixel to the next, and which sample of a pixel is this plane's.
    const uint8_t* pixels;
    int64_t rowBytes;
    int32_t pixelBytes;
    int32_t plane;
    int32_t interleaved;
    // The output, its rows outputStride samples apart (0: no gap between
    // them); streamed, its rows start aligned for 16 bytes and full
    // vectors are stored past the caches.
    void* output;
    int32_t outputStride;
    bool streamed;
    // 16-bit results above 32768, the host's full scale, written as 32768
    // (the network method only), for output that goes to the host as it is.
    bool capped;
    int32_t width;
    int32_t height;
    RankSettings settings;
    RankInstructionSet instructions;
    // rankWorkBytes for the settings and width.
    void* work;
    // Set by startRankPlane and startRankRows, kept up to date by filterRankRows.
    RankMethod method;
    bool everyAdmitted;
    bool workReady;
    int32_t rowStride;
    int32_t preparedRows;
    int32_t countedRows;
    uint32_t rowLargest[rankWindowRows];
    // Whether a row's slot holds all of it, or only what the edges read.
    bool rowWhole[rankWindowRows];
    // Whether a row's largest covers only the samples its edges read, the
    // row pairs checking the rest as they filter them.
    bool largestOfEdges[rankWindowRows];
};

// Work memory for filtering planes of this width with these settings,
// interleaved as a job takes them; false when the size cannot be represented.
bool rankWorkBytes(size_t* bytes, const RankSettings& settings, int32_t width, int32_t bytesPerSample,
                   int32_t interleaved = 1);

// True when a job with these settings may take planes interleaved.
bool rankInterleaves(const RankSettings& settings);

// Chooses the method for the plane and makes the job ready for its rows
// from row 0. Returns the method, the same for every plane of an area.
RankMethod startRankPlane(RankPlaneJob* job);

// Makes a started job ready for rows from firstRow on, as a stripe of the
// plane whose rows before it are filtered elsewhere. Work memory that the job
// made ready stays so for it, and for any job of the same settings and width
// whose workReady is set.
void startRankRows(RankPlaneJob* job, int32_t firstRow);

// Writes output rows firstRow .. endRow - 1; rows are taken in order, each
// call continuing where the previous one stopped.
void filterRankRows(RankPlaneJob* job, int32_t firstRow, int32_t endRow);
