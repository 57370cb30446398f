// The histogram method: for each row a histogram of the admitted samples of
// the window, moved one column at a time, and the two ranks read from it by
// a coarse then a fine scan. Any radius; one sample at a time.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "filter/fastRankRows.h"

namespace {

template <class Sample>
struct WindowHistogram {
    // Sample (x, y) of the plane lies at x × pixelStep + y × rowBytes.
    const uint8_t* plane;
    int64_t pixelStep;
    int64_t rowBytes;
    uint32_t bound;
    int32_t fineShift;
    int32_t coarseLevels;
    uint32_t* fine;
    uint32_t* coarse;
    int64_t admitted;
};

template <class Sample>
uint32_t sampleAt(const WindowHistogram<Sample>& h, int32_t x, int32_t y) {
    Sample v;
    std::memcpy(&v, h.plane + x * h.pixelStep + y * h.rowBytes, sizeof(v));
    return v;
}

template <class Sample>
void moveColumn(WindowHistogram<Sample>& h, int32_t column, int32_t firstRow, int32_t lastRow, int32_t delta) {
    for (int32_t y = firstRow; y <= lastRow; ++y) {
        const uint32_t v = sampleAt(h, column, y);
        if (v > h.bound) continue;
        h.fine[v] += uint32_t(delta);
        h.coarse[v >> h.fineShift] += uint32_t(delta);
        h.admitted += delta;
    }
}

// The admitted sample of rank `rank` (0 the smallest); rank < admitted.
template <class Sample>
uint32_t sampleOfRank(const WindowHistogram<Sample>& h, int64_t rank) {
    int64_t below = 0;
    int32_t c = 0;
    while (below + h.coarse[c] <= rank) below += h.coarse[c++];
    uint32_t v = uint32_t(c) << h.fineShift;
    while (below + h.fine[v] <= rank) below += h.fine[v++];
    return v;
}

template <class Sample>
uint32_t resultOf(const WindowHistogram<Sample>& h, uint32_t centre, int64_t copies) {
    const int64_t count = h.admitted + copies;
    if (count == 0) return centre;
    const int64_t k = count / 2;
    if (copies == 0) return sampleOfRank(h, k);
    // The copies sit among the admitted samples at the centre's place:
    // clamp(v, s[k - c], s[k]), with s beyond the admitted samples the top.
    const uint32_t high = k < h.admitted ? sampleOfRank(h, k) : UINT32_MAX;
    const uint32_t low = k - copies >= 0 ? sampleOfRank(h, k - copies) : 0;
    return std::min(std::max(centre, low), high);
}

template <class Sample>
void histogramRowsOf(RankPlaneJob& job, int32_t firstRow, int32_t endRow) {
    const int32_t levels = job.bytesPerSample == 2 ? 65536 : 256;
    const int32_t fineLevels = histogramFineLevels(job.bytesPerSample);
    WindowHistogram<Sample> h{};
    h.plane = job.pixels + int64_t(job.plane) * job.bytesPerSample;
    h.pixelStep = job.pixelBytes;
    h.rowBytes = job.rowBytes;
    h.bound = uint32_t(job.settings.bound);
    h.fineShift = fineLevels == 256 ? 8 : 4;
    h.coarseLevels = levels / fineLevels;
    h.fine = static_cast<uint32_t*>(job.work);
    h.coarse = h.fine + levels;
    auto* output = static_cast<Sample*>(job.output);
    const int32_t r = job.settings.radius;
    const int32_t width = job.width;
    const int32_t height = job.height;
    // Each row starts and ends with an empty histogram.
    if (!job.workReady) {
        std::fill(h.fine, h.fine + levels, 0u);
        std::fill(h.coarse, h.coarse + h.coarseLevels, 0u);
        job.workReady = true;
    }
    for (int32_t y = firstRow; y < endRow; ++y) {
        const int32_t top = std::max(0, y - r);
        const int32_t bottom = int32_t(std::min<int64_t>(int64_t(y) + r, height - 1));
        Sample* out = output + int64_t(y) * job.outputStride;
        h.admitted = 0;
        const int32_t firstRight = int32_t(std::min<int64_t>(r, width - 1));
        for (int32_t x = 0; x <= firstRight; ++x) moveColumn(h, x, top, bottom, 1);
        for (int32_t x = 0; x < width; ++x) {
            if (x > 0) {
                if (int64_t(x) + r < width) moveColumn(h, x + r, top, bottom, 1);
                if (x - r - 1 >= 0) moveColumn(h, x - r - 1, top, bottom, -1);
            }
            out[x] = Sample(resultOf(h, sampleAt(h, x, y), job.settings.centreCopies));
        }
        for (int32_t x = std::max(0, width - 1 - r); x < width; ++x) moveColumn(h, x, top, bottom, -1);
    }
}

}  // namespace

void histogramRows(RankPlaneJob& job, int32_t firstRow, int32_t endRow) {
    if (job.bytesPerSample == 2) {
        histogramRowsOf<uint16_t>(job, firstRow, endRow);
    } else {
        histogramRowsOf<uint8_t>(job, firstRow, endRow);
    }
}
