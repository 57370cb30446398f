#include "filter/fastRank.h"

#include <algorithm>
#include <atomic>

#if defined(__SSE2__)
#include <cpuid.h>
#endif

#include "entry/workMemory.h"
#include "filter/fastRankRows.h"
#include "filter/rankDispatch.h"
#include "filter/sampleFloats.h"
#include "filter/sampleRows.h"

namespace {

constexpr int32_t largestNetworkRadius = 3;

// Histogram levels of each depth.
constexpr int32_t eightBitLevels = 256;
constexpr int32_t sixteenBitLevels = 65536;

#if defined(__SSE2__)
// AVX2 is usable when the processor has it and the system saves the wide
// registers on a thread switch. Asked of the processor directly: the
// compiler's own check brings a table of every feature it knows into the
// module.
bool askProcessorForAvx2() {
    unsigned int a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
    constexpr unsigned int osSavesState = 1u << 27, hasAvx = 1u << 28;
    if ((c & osSavesState) == 0 || (c & hasAvx) == 0) return false;
    unsigned int low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    // The SSE and the AVX halves of the registers.
    if ((low & 6u) != 6u) return false;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
    return (b & (1u << 5)) != 0;
}
#endif

// The record's variant of the set, or the chosen one where it carries none.
const RankKernels& rankKernelsFor(RankInstructionSet instructions) {
    for (int32_t i = 0; i < rankDispatch.count; ++i) {
        if (rankDispatch.kernels[i].instructions == instructions) return rankDispatch.kernels[i];
    }
    return chosenRankKernels();
}

}  // namespace

bool processorRunsAnything() { return true; }

#if defined(__SSE2__)
// Asked once: in a virtual machine each question costs microseconds. Threads
// that ask at the same time get the same answer.
bool processorRunsAvx2() {
    static std::atomic<int> known{0};
    int answer = known.load(std::memory_order_relaxed);
    if (answer == 0) {
        answer = askProcessorForAvx2() ? 1 : -1;
        known.store(answer, std::memory_order_relaxed);
    }
    return answer > 0;
}
#endif

const RankKernels& chosenRankKernels() {
    for (int32_t i = 0; i + 1 < rankDispatch.count; ++i) {
        if (rankDispatch.kernels[i].processorRuns()) return rankDispatch.kernels[i];
    }
    return rankDispatch.kernels[rankDispatch.count - 1];
}

int32_t admissionBound(float thresholdLevel, int32_t bytesPerSample) {
    // The maps are increasing, so the admitted values are the first ones.
    int32_t admitted = 0;
    if (bytesPerSample == 2) {
        for (uint32_t v = 0; v < uint32_t(sixteenBitLevels); ++v)
            admitted += thresholdLevel >= sixteenBitSampleFloat(v);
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
    for (int32_t i = 0; i < rankDispatch.count; ++i) {
        const RankKernels& kernels = rankDispatch.kernels[i];
        if (kernels.instructions == instructions) return kernels.processorRuns();
    }
    return false;
}

RankInstructionSet bestRankInstructionSet() { return chosenRankKernels().instructions; }

int32_t networkRowStride(int32_t width, int32_t radius) {
    // Room for the widest vectors (32 samples) past the padded row.
    const int32_t stride = (width + 31) / 32 * 32 + 2 * radius + 32;
    return (stride + 31) / 32 * 32;
}

bool rankWorkBytes(size_t* bytes, const RankSettings& settings, int32_t width, int32_t bytesPerSample,
                   int32_t interleaved) {
    if (settings.radius <= 0) {
        *bytes = 0;
        return true;
    }
    if (settings.radius <= largestNetworkRadius) {
        return checkedProduct(bytes, networkRowCount(settings.radius),
                              networkRowStride(width * interleaved, settings.radius * interleaved), bytesPerSample);
    }
    const int32_t levels = bytesPerSample == 2 ? sixteenBitLevels : eightBitLevels;
    return checkedProduct(bytes, levels + levels / histogramFineLevels(bytesPerSample), sizeof(uint32_t));
}

bool rankInterleaves(const RankSettings& settings) { return settings.radius <= largestNetworkRadius; }

uint32_t readPlaneRow(const RankPlaneJob& job, int32_t y, void* out) {
    // Interleaved planes are read as one plane of single samples.
    if (job.interleaved > 1) {
        return splitPlaneRow(job.pixels + y * job.rowBytes, job.bytesPerSample, 0, job.bytesPerSample, out,
                             job.width * job.interleaved);
    }
    return splitPlaneRow(job.pixels + y * job.rowBytes, job.pixelBytes, job.plane, job.bytesPerSample, out,
                         job.width);
}

// A window of A admitted samples, b of them below the centre value v and e
// equal to it, and c copies of v: sorted, v fills indices b .. b + e + c - 1
// and the kernel takes (A + c) / 2. An admitted centre (e >= 1, b <= A - 1)
// stays when c >= A - 1; a centre left out (e = 0, so b = A, every admitted
// sample being at or below the bound and below v) stays when c >= A, where A
// is then at most the window's samples less one. So c >= L - 1, with L the
// most samples a window holds, keeps every sample. With c <= L - 2, a bound
// of 0 or more and L >= 2, a window of L samples changes its centre: a
// centre just above the bound among admitted samples below it, or, where
// every value is admitted, a centre below all the others.
bool rankLeavesUnchanged(const RankSettings& settings, int32_t width, int32_t height) {
    if (settings.radius <= 0 || settings.bound < 0) return true;
    const int64_t windowSize = 2 * int64_t(settings.radius) + 1;
    const int64_t windowLimit = std::min<int64_t>(windowSize, width) * std::min<int64_t>(windowSize, height);
    return settings.centreCopies >= windowLimit - 1;
}

RankMethod startRankPlane(RankPlaneJob* job) {
    // A job that leaves them at 0 takes one plane, rows without gaps.
    job->interleaved = std::max(job->interleaved, 1);
    if (job->outputStride <= 0) job->outputStride = job->width * job->interleaved;
    const RankSettings& s = job->settings;
    const uint32_t largestSample = job->bytesPerSample == 2 ? 65535 : 255;
    job->method = rankUnchanged;
    job->everyAdmitted = s.bound >= 0 && uint32_t(s.bound) >= largestSample;
    job->rowStride = 0;
    job->workReady = false;
    startRankRows(job, 0);
    if (rankLeavesUnchanged(s, job->width, job->height)) return job->method;
    if (s.radius <= largestNetworkRadius) {
        job->method = rankNetworks;
        job->rowStride = networkRowStride(job->width * job->interleaved, s.radius * job->interleaved);
    } else {
        job->method = rankHistogram;
    }
    return job->method;
}

void startRankRows(RankPlaneJob* job, int32_t firstRow) {
    job->preparedRows = std::max(0, firstRow - job->settings.radius);
    job->countedRows = -1;
}

void filterRankRows(RankPlaneJob* job, int32_t firstRow, int32_t endRow) {
    switch (job->method) {
        case rankNetworks:
            rankKernelsFor(job->instructions).networkRows(*job, firstRow, endRow);
            return;
        case rankHistogram:
            histogramRows(*job, firstRow, endRow);
            return;
        default:
            for (int32_t y = firstRow; y < endRow; ++y) {
                readPlaneRow(*job, y,
                             static_cast<uint8_t*>(job->output) + int64_t(y) * job->outputStride * job->bytesPerSample);
            }
            return;
    }
}
