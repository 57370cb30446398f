#include "filter/fastRank.h"

#include <algorithm>

#include "entry/workMemory.h"
#include "filter/fastRankRows.h"
#include "filter/sampleFloats.h"

namespace {

constexpr int32_t largestNetworkRadius = 3;

// Histogram levels of each depth.
constexpr int32_t eightBitLevels = 256;
constexpr int32_t sixteenBitLevels = 65536;

template <class Sample>
void sampleRange(const Sample* plane, int64_t count, uint32_t* lowest, uint32_t* highest) {
    Sample low = plane[0];
    Sample high = plane[0];
    for (int64_t i = 1; i < count; ++i) {
        low = std::min(low, plane[i]);
        high = std::max(high, plane[i]);
    }
    *lowest = low;
    *highest = high;
}

}  // namespace

int32_t admissionBound(float thresholdLevel, int32_t bytesPerSample) {
    // The maps are increasing, so the admitted values are the first ones.
    int32_t admitted = 0;
    if (bytesPerSample == 2) {
        for (uint32_t v = 0; v < uint32_t(sixteenBitLevels); ++v) admitted += thresholdLevel >= sixteenBitSampleFloat(v);
    } else {
        for (uint32_t v = 0; v < uint32_t(eightBitLevels); ++v) admitted += thresholdLevel >= eightBitSampleFloat(v);
    }
    return admitted - 1;
}

RankSettings rankSettings(const KernelSettings& settings, int32_t bytesPerSample) {
    return RankSettings{settings.windowSize / 2, settings.centreCopies,
                        admissionBound(settings.thresholdLevel, bytesPerSample)};
}

bool rankInstructionSetAvailable(RankInstructionSet instructions) {
    switch (instructions) {
        case rankScalar:
            return true;
#if defined(__SSE2__)
        case rankSse2:
            return true;
        case rankAvx2:
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2") != 0;
#endif
        default:
            return false;
    }
}

RankInstructionSet bestRankInstructionSet() {
    for (RankInstructionSet s : {rankAvx2, rankSse2}) {
        if (rankInstructionSetAvailable(s)) return s;
    }
    return rankScalar;
}

int32_t networkRowStride(int32_t width, int32_t radius) {
    // Room for the widest vectors (32 samples) past the padded row.
    const int32_t stride = (width + 31) / 32 * 32 + 2 * radius + 32;
    return (stride + 31) / 32 * 32;
}

bool rankWorkBytes(size_t* bytes, const RankSettings& settings, int32_t width, int32_t bytesPerSample) {
    if (settings.radius <= 0) {
        *bytes = 0;
        return true;
    }
    if (settings.radius <= largestNetworkRadius) {
        return checkedProduct(bytes, networkRowCount(settings.radius), networkRowStride(width, settings.radius),
                              bytesPerSample);
    }
    const int32_t levels = bytesPerSample == 2 ? sixteenBitLevels : eightBitLevels;
    return checkedProduct(bytes, levels + levels / histogramFineLevels(bytesPerSample), sizeof(uint32_t));
}

RankMethod startRankPlane(RankPlaneJob* job) {
    const RankSettings& s = job->settings;
    const int64_t windowSize = 2 * int64_t(s.radius) + 1;
    // No window holds more samples than this; with at least as many copies
    // every result is the centre.
    const int64_t windowLimit = std::min<int64_t>(windowSize, job->width) * std::min<int64_t>(windowSize, job->height);
    job->method = rankUnchanged;
    job->everyAdmitted = false;
    job->preparedRows = 0;
    job->rowStride = 0;
    if (s.radius <= 0 || s.bound < 0 || s.centreCopies >= windowLimit) return job->method;

    uint32_t lowest = 0;
    uint32_t highest = 0;
    const int64_t count = int64_t(job->width) * job->height;
    if (job->bytesPerSample == 2) {
        sampleRange(static_cast<const uint16_t*>(job->input), count, &lowest, &highest);
    } else {
        sampleRange(static_cast<const uint8_t*>(job->input), count, &lowest, &highest);
    }
    // Nothing admitted anywhere: every list is the copies alone, or empty.
    if (lowest > uint32_t(s.bound)) return job->method;
    job->everyAdmitted = highest <= uint32_t(s.bound);
    if (s.radius <= largestNetworkRadius) {
        job->method = rankNetworks;
        job->rowStride = networkRowStride(job->width, s.radius);
    } else {
        job->method = rankHistogram;
    }
    return job->method;
}

void filterRankRows(RankPlaneJob* job, int32_t firstRow, int32_t endRow) {
    switch (job->method) {
        case rankNetworks:
            switch (job->instructions) {
#if defined(__SSE2__)
                case rankAvx2:
                    networkRowsAvx2(*job, firstRow, endRow);
                    return;
                case rankSse2:
                    networkRowsSse2(*job, firstRow, endRow);
                    return;
#endif
                default:
                    networkRowsScalar(*job, firstRow, endRow);
                    return;
            }
        case rankHistogram:
            histogramRows(*job, firstRow, endRow);
            return;
        default:
            return;
    }
}
