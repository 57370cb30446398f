#include "filter/filterPass.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "entry/workMemory.h"
#include "filter/fastRank.h"
#include "filter/interruptPoll.h"
#include "filter/passThreads.h"
#include "filter/rankDispatch.h"
#include "ui/previewState.h"
#include "filter/sampleFloats.h"
#include "filter/sampleRows.h"

namespace {

constexpr double eightBitFullScale = 255.0;
constexpr double sixteenBitFullScale = 32768.0;
constexpr int32_t rowsPerCheck = 200;

int32_t bytesPerSampleOf(const FilterRecord* record) { return isSixteenBitMode(record->imageMode) ? 2 : 1; }

int32_t filteredPlaneCount(const FilterRecord* record) {
    return std::clamp<int32_t>(record->planes, 0, maxFilteredPlanes);
}

// Offset of the first pixel of area row r in a host buffer; formed in 64 bits
// because rows × row bytes of a large image exceed 32 bits.
int64_t areaRowOffset(const Rect& area, int32_t rowBytes, int32_t columnBytes, int32_t r) {
    return (int64_t(area.top) + r) * rowBytes + int64_t(area.left) * columnBytes;
}

// x + 0.5 at or above zero, x - 0.5 below, truncated toward zero.
double roundHalfAwayFromZero(double x) { return x >= 0.0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5); }

// The host's checks as a pass makes them, taken from its record by the
// pass's entry: the abort and progress callbacks, either of which a host
// may leave out, and the planes of its pixels, all of which progress counts.
struct PassChecks {
    uint8_t (*abort)();
    void (*progress)(int32_t done, int32_t total);
    int32_t hostPlanes;
};

PassChecks passChecksOf(const FilterRecord* record) {
    return PassChecks{record->abortProc, record->progressProc, record->planes};
}

// The poll first, then the host's abort check.
bool stopRequested(const PassChecks& checks) {
    if (pollPreviewInterrupt()) return true;
    return checks.abort != nullptr && checks.abort() != 0;
}

void reportProgress(const PassChecks& checks, int32_t done, int32_t total) {
    if (checks.progress != nullptr) checks.progress(done, total);
}

// The checks and progress of a pass, the same whichever way it filters: at
// each plane's start and every rowsPerCheck rows, and once more after the
// last plane. filterRows(p, firstRow, endRow) does the work between two
// checks, planeDone(p) follows the last rows of plane p. False when a check
// said stop.
template <class FilterRows, class PlaneDone>
bool runPlaneChecks(const PassChecks& checks, int32_t planeCount, int32_t height, FilterRows filterRows,
                    PlaneDone planeDone) {
    const int32_t total = checks.hostPlanes * height;
    int32_t done = 0;
    for (int32_t p = 0; p < planeCount; ++p) {
        if (stopRequested(checks)) return false;
        reportProgress(checks, done, total);
        for (int32_t y = 0; y < height; y += rowsPerCheck) {
            if (stopRequested(checks)) return false;
            reportProgress(checks, done + y, total);
            filterRows(p, y, std::min(y + rowsPerCheck, height));
        }
        planeDone(p);
        done += height;
    }
    // Checked once more although every plane is done: a stop asked for
    // during the last rows still wins.
    if (stopRequested(checks)) return false;
    reportProgress(checks, total, total);
    return true;
}

}  // namespace

int64_t windowSampleLimit(int32_t windowSize, int32_t width, int32_t height) {
    return int64_t(std::min(windowSize, width)) * std::min(windowSize, height);
}

// Bounding the centre copies. Let the list hold A admitted window samples, b
// of them below the centre value v and e equal to it, plus c copies of v.
// Sorted, the values equal to v fill indices b .. b + e + c - 1, and the
// kernel takes index k = (A + c) / 2. If c > A, then A + c >= 2b gives k >= b,
// and (A + c) / 2 < c gives k <= c - 1 <= b + e + c - 1: the result is v.
// A never exceeds windowSampleLimit, so every count above the limit gives the
// same result as any larger count; limit + 2 keeps a margin beyond that.
KernelSettings areaKernelSettings(const FilterParameters& parameters, int32_t width, int32_t height) {
    KernelSettings settings = kernelSettings(parameters);
    // A radius beyond the larger side already takes in the whole area from
    // every position.
    const int32_t largerSide = std::max(width, height);
    if (settings.windowSize / 2 > largerSide) settings.windowSize = 2 * largerSide + 1;
    const int64_t copyBound = windowSampleLimit(settings.windowSize, width, height) + 2;
    if (settings.centreCopies > copyBound) settings.centreCopies = int32_t(copyBound);
    return settings;
}

void fillColumnBytes(Globals* globals) {
    FilterRecord* record = globals->filterRecord;
    const int32_t pixelBytes = int32_t(record->planes) * bytesPerSampleOf(record);
    if (record->inColumnBytes <= 0) record->inColumnBytes = pixelBytes;
    if (record->outColumnBytes <= 0) record->outColumnBytes = pixelBytes;
}

void loadPlanes(Globals* globals, int32_t bytesPerSample, int32_t planeCount, float* const* planes) {
    const FilterRecord* record = globals->filterRecord;
    const Rect& area = globals->filterArea;
    const int32_t width = int32_t(area.right) - area.left;
    const int32_t height = int32_t(area.bottom) - area.top;
    const int64_t pixelBytes = record->inColumnBytes;
    const auto* base = static_cast<const uint8_t*>(record->inData);
    int64_t k = 0;
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* pixel = base + areaRowOffset(area, record->inRowBytes, record->inColumnBytes, r);
        for (int32_t c = 0; c < width; ++c, ++k, pixel += pixelBytes) {
            for (int32_t p = 0; p < planeCount; ++p) {
                if (bytesPerSample == 2) {
                    uint16_t v;
                    std::memcpy(&v, pixel + 2 * p, sizeof(v));
                    planes[p][k] = sixteenBitSampleFloat(v);
                } else {
                    planes[p][k] = eightBitSampleFloat(pixel[p]);
                }
            }
        }
    }
}

OSErr filterPlanes(Globals* globals, float* const* planes, int32_t planeCount, int32_t width, int32_t height) {
    const FilterRecord* record = globals->filterRecord;
    const FilterParameters* parameters = parameterBlock(record);
    // A block that could not be made is reported as the run reports it.
    if (parameters == nullptr) return memFullErr;
    const KernelSettings settings = areaKernelSettings(*parameters, width, height);

    // Copy counts are int32 and saturate, so past that the copy bound no longer
    // holds; such a list is memory that cannot be had.
    const int64_t scratchEntries =
        windowSampleLimit(settings.windowSize, width, height) + settings.centreCopies;
    const bool listFits = scratchEntries <= std::numeric_limits<int32_t>::max();
    size_t planeBytes = 0;
    size_t scratchBytes = 0;
    float* output = nullptr;
    float* scratch = nullptr;
    // The list plus one spare float.
    if (listFits && checkedProduct(&planeBytes, width, height, sizeof(float)) &&
        checkedProduct(&scratchBytes, scratchEntries + 1, sizeof(float))) {
        output = static_cast<float*>(allocateWork(planeBytes));
        scratch = static_cast<float*>(allocateWork(scratchBytes));
    }
    if (output == nullptr || scratch == nullptr) {
        if (output != nullptr) releaseWork(output);
        if (scratch != nullptr) releaseWork(scratch);
        return memFullErr;
    }

    const bool complete = runPlaneChecks(
        passChecksOf(record), planeCount, height,
        [&](int32_t p, int32_t firstRow, int32_t endRow) {
            for (int32_t y = firstRow; y < endRow; ++y) {
                float* outputRow = output + int64_t(y) * width;
                for (int32_t x = 0; x < width; ++x) {
                    outputRow[x] = weightedMiddleRank(planes[p], width, height, x, y, scratch, settings.windowSize,
                                                      settings.centreCopies, settings.thresholdLevel);
                }
            }
        },
        // The kernel must read the unfiltered plane until its last row is done.
        [&](int32_t p) { std::memcpy(planes[p], output, planeBytes); });
    releaseWork(output);
    releaseWork(scratch);
    return complete ? noErr : userCanceledErr;
}

void storePlanes(Globals* globals, int32_t bytesPerSample, int32_t planeCount, float* const* planes) {
    const FilterRecord* record = globals->filterRecord;
    const Rect& area = globals->filterArea;
    const int32_t width = int32_t(area.right) - area.left;
    const int32_t height = int32_t(area.bottom) - area.top;
    const int64_t pixelBytes = record->outColumnBytes;
    auto* base = static_cast<uint8_t*>(record->outData);
    int64_t k = 0;
    for (int32_t r = 0; r < height; ++r) {
        uint8_t* pixel = base + areaRowOffset(area, record->outRowBytes, record->outColumnBytes, r);
        for (int32_t c = 0; c < width; ++c, ++k, pixel += pixelBytes) {
            for (int32_t p = 0; p < planeCount; ++p) {
                const double f = planes[p][k];
                if (bytesPerSample == 2) {
                    // 32768, not 32767, is full scale in the host's 16-bit convention.
                    const double x = std::clamp(roundHalfAwayFromZero(f * sixteenBitFullScale), 0.0, 32768.0);
                    const uint16_t v = uint16_t(x);
                    std::memcpy(pixel + 2 * p, &v, sizeof(v));
                } else {
                    pixel[p] = uint8_t(std::clamp(roundHalfAwayFromZero(f * eightBitFullScale), 0.0, 255.0));
                }
            }
        }
    }
}

OSErr runReferenceFilterPass(Globals* globals, OSErr statusBefore) {
    const FilterRecord* record = globals->filterRecord;
    const int32_t bytesPerSample = bytesPerSampleOf(record);
    fillColumnBytes(globals);
    const Rect& area = globals->filterArea;
    const int32_t width = int32_t(area.right) - area.left;
    const int32_t height = int32_t(area.bottom) - area.top;
    if (width <= 0 || height <= 0) return statusBefore;

    const int32_t planeCount = filteredPlaneCount(record);
    float* planes[maxFilteredPlanes] = {};
    size_t planeBytes = 0;
    bool obtained = checkedProduct(&planeBytes, width, height, sizeof(float));
    for (int32_t p = 0; p < planeCount && obtained; ++p) {
        planes[p] = static_cast<float*>(allocateWork(planeBytes));
        obtained = planes[p] != nullptr;
    }
    OSErr status = memFullErr;
    if (obtained) {
        loadPlanes(globals, bytesPerSample, planeCount, planes);
        status = filterPlanes(globals, planes, planeCount, width, height);
        if (status == noErr) storePlanes(globals, bytesPerSample, planeCount, planes);
    }
    for (float* plane : planes) {
        if (plane != nullptr) releaseWork(plane);
    }
    return status;
}

namespace {

// An area of the host's pixels as the fast pass reads and writes them, taken
// from the host's record by the pass's entry: the area's first pixel of
// input and output, the bytes from one row to the next and from one pixel to
// the next, and the planes filtered.
struct PassArea {
    const uint8_t* input;
    int64_t inRowBytes;
    int32_t inPixelBytes;
    uint8_t* output;
    int64_t outRowBytes;
    int32_t outPixelBytes;
    int32_t width;
    int32_t height;
    int32_t bytesPerSample;
    int32_t planeCount;
    FilterParameters parameters;
    PassChecks checks;
    PassRows rows;
};

enum PassOutcome : int32_t {
    passDone = 0,
    passOutOfMemory = 1,
    passStopped = 2,
};

// The stripe each thread filtered last, continued when its next stripe is
// the following one of the same plane.
struct ThreadStripe {
    RankPlaneJob job;
    int32_t plane;
    int32_t endRow;
};

// The widest vectors' bytes.
constexpr int64_t vectorBytes = 32;

// Output of more than this goes past the caches: it is not read again soon
// and would only push out what the pass still reads.
constexpr int64_t streamingOutputBytes = int64_t(8) << 20;
// Buffers of more than this, more than the caches of most machines keep
// until the join reads them, are written past the caches too; and so is
// every buffer many threads fill at once, for whom the memory's bandwidth
// counts for more than what the caches keep (reading each line before
// writing it costs a quarter of the pass at 3 x 3 on 15 threads).
constexpr int64_t streamingBufferBytes = int64_t(32) << 20;
constexpr int32_t streamingBufferThreads = 8;

// Planes interleaved in one block of more than this are filtered apart
// instead, in blocks of their own, which a 32-bit address space finds room
// for more easily.
constexpr size_t largestInterleavedBlock = sizeof(void*) < 8 ? size_t(64) << 20 : SIZE_MAX;

// A pass expected to take no longer than this on its threads, a tenth of a
// second, may make all its checks before it filters, and then write its rows
// straight into the host's output: a stop asked for after the checks then
// waits for it, no longer than a person notices, where a buffer and the join
// from it would cost a quarter of the pass, and as much again when the
// buffer's pages are new to the process.
constexpr int64_t briefPassPicoseconds = int64_t(100) * 1000 * 1000 * 1000;

// The fast pass as stripes: first the rows of each job (a plane, or every
// plane interleaved), read from the host's input into the job's buffer; once
// the last check after them says go on, the rows of the area, joined from the
// buffers into the host's output. Or, written straight, every check first
// and then the rows of the one job, filtered into the host's output.
struct FastPass {
    PassChecks checks;
    int32_t planeCount;
    int32_t jobCount;
    int32_t interleaved;
    int32_t width;
    int32_t height;
    // The area rows the pass filters, rows of them, every rowStep-th from
    // firstRow. Unless they are every row of the area, they are sparse: each
    // is filtered as a band of rows of its own, its result in buffer row
    // bufferTop + its index.
    int32_t rows;
    int32_t firstRow;
    int32_t rowStep;
    bool sparse;
    int32_t bufferTop;
    int32_t bytesPerSample;
    int32_t stripeRows;
    int32_t stripesPerPlane;
    int32_t filterStripes;
    bool storeInStripes;
    bool straight;
    // A pass that changes nothing, written straight: the area's rows copied
    // from the input, or capped where they lie when the output is the input.
    bool copies;
    const uint8_t* input;
    int64_t inRowBytes;
    RankPlaneJob planeJobs[maxFilteredPlanes];
    // The jobs' buffers as allocated, and their rows, rowBytes apart, from an
    // address aligned for the widest vectors.
    void* blocks[maxFilteredPlanes];
    uint8_t* planes[maxFilteredPlanes];
    int64_t rowBytes;
    void* work[maxPassThreads];
    ThreadStripe last[maxPassThreads];
    uint8_t* output;
    int64_t outRowBytes;
    int32_t outPixelBytes;
    RowStores stores;
    // The checks of the pass, in order: per plane one at its start and one
    // every rowsPerCheck rows, then one after the last plane.
    int32_t checksPerPlane;
    int32_t checkCount;
    int32_t nextCheck;
};

int32_t areaRow(const FastPass& pass, int32_t i) { return pass.firstRow + i * pass.rowStep; }

// Row i of the rows the pass filters, apart from the rows next to it: a job
// of the band of rows its window takes, which clips the window where the
// area does, asked for the band's one row of i.
void filterSparseRow(FastPass& pass, RankPlaneJob& job, int32_t plane, int32_t i) {
    const RankPlaneJob& whole = pass.planeJobs[plane];
    const int32_t y = areaRow(pass, i);
    const int32_t bandTop = std::max(y - whole.settings.radius, 0);
    const int32_t bandEnd = std::min(y + whole.settings.radius + 1, pass.height);
    job.pixels = whole.pixels + bandTop * whole.rowBytes;
    job.height = bandEnd - bandTop;
    // Band row y - bandTop lands in buffer row bufferTop + i.
    job.output = pass.planes[plane] + (pass.bufferTop + i - (y - bandTop)) * pass.rowBytes;
    startRankRows(&job, y - bandTop);
    filterRankRows(&job, y - bandTop, y - bandTop + 1);
}

void filterStripe(FastPass& pass, int32_t thread, int32_t stripe) {
    const int32_t plane = stripe / pass.stripesPerPlane;
    const int32_t firstRow = stripe % pass.stripesPerPlane * pass.stripeRows;
    const int32_t endRow = std::min(firstRow + pass.stripeRows, pass.rows);
    ThreadStripe& last = pass.last[thread];
    if (pass.sparse) {
        const bool workReady = last.plane >= 0 && last.job.workReady;
        last.job = pass.planeJobs[plane];
        last.job.work = pass.work[thread];
        last.job.workReady = workReady;
        last.plane = plane;
        for (int32_t i = firstRow; i < endRow; ++i) filterSparseRow(pass, last.job, plane, i);
        return;
    }
    if (last.plane != plane || last.endRow != firstRow) {
        // Every plane's job takes the same work memory, made ready once.
        const bool workReady = last.plane >= 0 && last.job.workReady;
        last.job = pass.planeJobs[plane];
        last.job.work = pass.work[thread];
        last.job.workReady = workReady;
        startRankRows(&last.job, firstRow);
        last.plane = plane;
    }
    filterRankRows(&last.job, firstRow, endRow);
    last.endRow = endRow;
}

void storeRows(FastPass& pass, int32_t firstRow, int32_t endRow) {
    // One buffer holds whole pixels.
    if (pass.jobCount == 1 && pass.interleaved == pass.planeCount) {
        for (int32_t r = firstRow; r < endRow; ++r) {
            joinPixelRow(pass.planes[0] + (pass.bufferTop + r) * pass.rowBytes, pass.interleaved,
                         pass.bytesPerSample, pass.output + int64_t(areaRow(pass, r)) * pass.outRowBytes,
                         pass.outPixelBytes, pass.width, pass.stores);
        }
        return;
    }
    const void* rows[maxFilteredPlanes] = {};
    for (int32_t r = firstRow; r < endRow; ++r) {
        for (int32_t p = 0; p < pass.planeCount; ++p) {
            rows[p] = pass.planes[p] + (pass.bufferTop + r) * pass.rowBytes;
        }
        joinPlaneRows(rows, pass.planeCount, pass.outPixelBytes, pass.bytesPerSample,
                      pass.output + int64_t(areaRow(pass, r)) * pass.outRowBytes, pass.width);
    }
}

// 16-bit samples above full scale capped where they lie, as every result
// is. A row is only read unless it holds one, four samples at a time: a
// sample v is above 32768 when its top bit is set and its low 15 bits, plus
// 0x7FFF, carry into it.
void capSixteenBitRow(uint8_t* row, int32_t count) {
    constexpr uint64_t low = 0x7FFF7FFF7FFF7FFFu;
    constexpr uint64_t top = ~low;
    uint64_t above = 0;
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint64_t w;
        std::memcpy(&w, row + 2 * i, sizeof(w));
        above |= w & ((w & low) + low);
    }
    uint16_t largest = 0;
    for (; i < count; ++i) {
        uint16_t v;
        std::memcpy(&v, row + 2 * i, sizeof(v));
        largest = std::max(largest, v);
    }
    if ((above & top) == 0 && largest <= 32768) return;
    for (i = 0; i < count; ++i) {
        uint16_t v;
        std::memcpy(&v, row + 2 * i, sizeof(v));
        if (v > 32768) {
            v = 32768;
            std::memcpy(row + 2 * i, &v, sizeof(v));
        }
    }
}

void copyRows(const FastPass& pass, int32_t firstRow, int32_t endRow) {
    for (int32_t r = firstRow; r < endRow; ++r) {
        const uint8_t* from = pass.input + areaRow(pass, r) * pass.inRowBytes;
        uint8_t* to = pass.output + areaRow(pass, r) * pass.outRowBytes;
        if (from == to) {
            if (pass.bytesPerSample == 2) capSixteenBitRow(to, pass.width * pass.planeCount);
        } else {
            joinPixelRow(from, pass.planeCount, pass.bytesPerSample, to, pass.outPixelBytes, pass.width, pass.stores);
        }
    }
}

void runPassStripe(void* context, int32_t thread, int32_t stripe) {
    FastPass& pass = *static_cast<FastPass*>(context);
    if (pass.copies) {
        const int32_t firstRow = stripe * pass.stripeRows;
        copyRows(pass, firstRow, std::min(firstRow + pass.stripeRows, pass.rows));
    } else if (stripe < pass.filterStripes) {
        filterStripe(pass, thread, stripe);
    } else if (pass.storeInStripes) {
        const int32_t firstRow = (stripe - pass.filterStripes) * pass.stripeRows;
        storeRows(pass, firstRow, std::min(firstRow + pass.stripeRows, pass.rows));
    } else {
        storeRows(pass, 0, pass.rows);
    }
}

// Makes every check whose rows are done, in the order and with the progress
// of the checks of runPlaneChecks, so that the host sees the same calls
// however many threads filter. The last check waits for every stripe.
bool carryOnChecks(void* context, int32_t stripesDone) {
    FastPass& pass = *static_cast<FastPass*>(context);
    // Area rows of planes done, each interleaved job's rows counting for all
    // its planes, and the rows between sparse ones done with the next;
    // written straight, the checks come before any of them.
    const bool allDone = pass.straight || stripesDone == pass.filterStripes;
    const int64_t jobsDone = stripesDone / pass.stripesPerPlane;
    const int64_t planeRowsDone = int64_t(stripesDone % pass.stripesPerPlane) * pass.stripeRows;
    const int64_t areaRowsDone = planeRowsDone >= pass.rows ? pass.height : areaRow(pass, int32_t(planeRowsDone));
    const int64_t rowsDone = allDone ? int64_t(pass.planeCount) * pass.height
                                     : (jobsDone * pass.height + areaRowsDone) * pass.interleaved;
    const int32_t total = pass.checks.hostPlanes * pass.height;
    for (; pass.nextCheck < pass.checkCount; ++pass.nextCheck) {
        const int32_t k = pass.nextCheck;
        int32_t done = total;
        if (k == pass.checkCount - 1) {
            if (!allDone) return true;
        } else {
            const int32_t p = k / pass.checksPerPlane;
            const int32_t j = k % pass.checksPerPlane;
            done = p * pass.height + (j == 0 ? 0 : (j - 1) * rowsPerCheck);
            if (done > rowsDone) return true;
        }
        if (stopRequested(pass.checks)) return false;
        reportProgress(pass.checks, done, total);
    }
    return true;
}

// Rows that start aligned as the kernels' streamed stores need.
bool alignedRows(const uint8_t* first, int64_t rowBytes) {
    constexpr int64_t streamedBytes = 16;
    return reinterpret_cast<uintptr_t>(first) % streamedBytes == 0 && rowBytes % streamedBytes == 0;
}

// The bytes from the lowest to past the highest of height rows of rowBytes,
// the first at first, each of rowLength bytes.
std::pair<uintptr_t, uintptr_t> rowsSpan(const uint8_t* first, int64_t rowBytes, int32_t height, int64_t rowLength) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(first);
    const uintptr_t b = a + uintptr_t(int64_t(height - 1) * rowBytes);
    return {std::min(a, b), std::max(a, b) + uintptr_t(rowLength)};
}

// Whether the pass, its jobs started, writes straight into the host's
// output: one job whose rows are the output's pixels as they lie (every
// sample of each pixel filtered, no gaps, whole samples at aligned
// addresses), brief on its threads, and either a pass that changes nothing,
// copied from input rows of the same layout clear of the output or left
// where the output is the input, or a pass of the network method clear of
// the input the kernels read, in the final run (the preview's renders stop
// at once, at their checks).
bool writesStraight(const FastPass& pass, const uint8_t* input, bool unchanged, int64_t threadPicoseconds) {
    const RankPlaneJob& job = pass.planeJobs[0];
    const int64_t pixelBytes = int64_t(pass.planeCount) * pass.bytesPerSample;
    const auto aligned = [&](const uint8_t* first, int64_t rowBytes) {
        return reinterpret_cast<uintptr_t>(first) % uintptr_t(pass.bytesPerSample) == 0 &&
               rowBytes % pass.bytesPerSample == 0;
    };
    if (pass.jobCount != 1 || pass.interleaved != pass.planeCount || pass.planeCount != pass.checks.hostPlanes ||
        pass.sparse || pass.outPixelBytes != pixelBytes || threadPicoseconds > briefPassPicoseconds ||
        !aligned(pass.output, pass.outRowBytes)) {
        return false;
    }
    if (unchanged) {
        if (job.pixelBytes != pixelBytes || !aligned(input, job.rowBytes)) return false;
        if (input == pass.output && job.rowBytes == pass.outRowBytes) return true;
    } else if (job.method != rankNetworks || previewState != previewIdle ||
               pass.outRowBytes / pass.bytesPerSample > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    const int64_t rowLength = pixelBytes * pass.width;
    if (pass.outRowBytes < rowLength) return false;
    const auto out = rowsSpan(pass.output, pass.outRowBytes, pass.height, rowLength);
    const auto in = rowsSpan(input, job.rowBytes, pass.height, int64_t(job.pixelBytes) * pass.width);
    return out.second <= in.first || in.second <= out.first;
}

PassOutcome filterArea(const PassArea& area) {
    const int32_t width = area.width;
    const int32_t height = area.height;
    const int32_t rows = area.rows.count;
    const int32_t bytesPerSample = area.bytesPerSample;
    const RankSettings settings = rankSettings(areaKernelSettings(area.parameters, width, height), bytesPerSample);

    FastPass pass{};
    pass.checks = area.checks;
    pass.planeCount = area.planeCount;
    pass.width = width;
    pass.height = height;
    pass.rows = rows;
    pass.firstRow = area.rows.first;
    pass.rowStep = area.rows.step;
    pass.sparse = rows != height;
    pass.bufferTop = pass.sparse ? std::min(settings.radius, height - 1) : 0;
    pass.bytesPerSample = bytesPerSample;
    pass.output = area.output;
    pass.outRowBytes = area.outRowBytes;
    pass.outPixelBytes = area.outPixelBytes;
    pass.checksPerPlane = 1 + (height + rowsPerCheck - 1) / rowsPerCheck;
    pass.checkCount = pass.planeCount * pass.checksPerPlane + 1;

    const PassThreading threading = passThreading();
    const RankKernels& kernels = chosenRankKernels();
    const int64_t costedSamples = int64_t(width) * rows * pass.planeCount * kernels.costShare;
    // A pass that changes nothing costs what a copy costs.
    const bool unchanged = rankLeavesUnchanged(settings, width, height);
    const int32_t costRadius = unchanged ? 0 : settings.radius;
    const int64_t workPicoseconds = passCost(costedSamples, costRadius, bytesPerSample);
    const uint8_t* input = area.input;
    pass.input = input;
    pass.inRowBytes = area.inRowBytes;
    int32_t threads = 1;
    // The jobs, every plane at once as they lie or one job per plane, and
    // enough stripes for the threads to share them out evenly, none longer
    // than the rows between two checks.
    const auto layOut = [&](bool interleave) {
        pass.jobCount = interleave ? 1 : pass.planeCount;
        pass.interleaved = interleave ? pass.planeCount : 1;
        threads = passThreadCount(threading, costedSamples, costRadius, bytesPerSample);
        const int64_t rowSamples = int64_t(width) * pass.interleaved;
        const int64_t fewestRows =
            std::max<int64_t>((threading.stripeSamples + rowSamples - 1) / rowSamples, threading.stripeRows);
        pass.stripeRows = int32_t(std::clamp<int64_t>(
            std::min<int64_t>(std::max<int64_t>((rows + 4 * threads - 1) / (4 * threads), fewestRows),
                              rowsPerCheck),
            1, rows));
        pass.stripesPerPlane = (rows + pass.stripeRows - 1) / pass.stripeRows;
        pass.filterStripes = pass.jobCount * pass.stripesPerPlane;
        threads = std::min(threads, std::max(pass.filterStripes, 1));
        for (int32_t p = 0; p < pass.jobCount; ++p) {
            RankPlaneJob& job = pass.planeJobs[p];
            job = RankPlaneJob{};
            job.bytesPerSample = bytesPerSample;
            job.pixels = input;
            job.rowBytes = area.inRowBytes;
            job.pixelBytes = area.inPixelBytes;
            job.plane = p;
            job.interleaved = pass.interleaved;
            job.width = width;
            job.height = height;
            job.settings = settings;
            job.instructions = kernels.instructions;
            startRankPlane(&job);
        }
    };
    // Pixels of nothing but the filtered planes, side by side, are filtered
    // as they lie, all planes at once; through a buffer, only when that is
    // one block that a 32-bit address space finds room for.
    size_t interleavedBytes = 0;
    const bool interleavable = pass.planeCount > 1 && pass.planeCount == area.checks.hostPlanes &&
                               area.inPixelBytes == pass.planeCount * bytesPerSample &&
                               rankInterleaves(settings) &&
                               checkedProduct(&interleavedBytes, width, rows, bytesPerSample, pass.planeCount);
    layOut(interleavable);
    pass.straight = writesStraight(pass, input, unchanged, workPicoseconds / threads);
    pass.copies = unchanged && pass.straight;
    if (interleavable && !pass.straight && interleavedBytes > largestInterleavedBlock) layOut(false);
    // Rows that overlap in the host's output are written in order, by one thread.
    pass.storeInStripes = std::abs(pass.outRowBytes) >= int64_t(width) * pass.outPixelBytes;
    const int32_t storeStripes = pass.planeCount == 0 ? 0 : pass.storeInStripes ? pass.stripesPerPlane : 1;

    size_t planeBytes = 0;
    size_t workBytes = 0;
    pass.rowBytes = (int64_t(width) * pass.interleaved * bytesPerSample + vectorBytes - 1) / vectorBytes * vectorBytes;
    bool obtained = checkedProduct(&planeBytes, pass.rowBytes, rows + pass.bufferTop) &&
                    planeBytes <= SIZE_MAX - vectorBytes &&
                    rankWorkBytes(&workBytes, settings, width, bytesPerSample, pass.interleaved);
    for (int32_t p = 0; p < pass.jobCount && obtained && !pass.straight; ++p) {
        pass.blocks[p] = allocateWork(planeBytes + vectorBytes);
        obtained = pass.blocks[p] != nullptr;
        if (obtained) {
            const uintptr_t address = reinterpret_cast<uintptr_t>(pass.blocks[p]);
            pass.planes[p] =
                static_cast<uint8_t*>(pass.blocks[p]) + (vectorBytes - address % vectorBytes) % vectorBytes;
        }
    }
    for (int32_t t = 0; t < threads && obtained && !pass.copies; ++t) {
        pass.work[t] = allocateWork(workBytes);
        obtained = pass.work[t] != nullptr;
    }
    PassOutcome outcome = passOutOfMemory;
    if (obtained) {
        const int64_t outputBytes = int64_t(width) * rows * pass.outPixelBytes;
        if (outputBytes > streamingOutputBytes) pass.stores = kernels.streamedStores;
        for (int32_t p = 0; p < pass.jobCount; ++p) {
            RankPlaneJob& job = pass.planeJobs[p];
            if (pass.straight) {
                job.output = pass.output;
                job.outputStride = int32_t(pass.outRowBytes / bytesPerSample);
                job.streamed = outputBytes > streamingOutputBytes && threads >= streamingBufferThreads &&
                               alignedRows(pass.output, pass.outRowBytes);
                job.capped = bytesPerSample == 2;
            } else {
                job.output = pass.planes[p];
                job.outputStride = int32_t(pass.rowBytes / bytesPerSample);
                job.streamed = int64_t(planeBytes) > streamingBufferBytes || threads >= streamingBufferThreads;
            }
        }
        for (ThreadStripe& last : pass.last) last.plane = -1;
        const int64_t weighed = threading.weighStarts ? workPicoseconds : 0;
        // Copied, one stripe a band of rows of every plane; 8-bit samples
        // where they lie are already every result.
        const int32_t straightStripes = !pass.copies                                           ? pass.filterStripes
                                        : pass.input == pass.output && bytesPerSample == 1 ? 0
                                                                                           : pass.stripesPerPlane;
        const StripeWork work = pass.straight
                                    ? StripeWork{&pass, straightStripes, 0, runPassStripe, carryOnChecks, weighed}
                                    : StripeWork{&pass, pass.filterStripes + storeStripes, pass.filterStripes,
                                                 runPassStripe, carryOnChecks, weighed};
        outcome = runStripes(work, threads) ? passDone : passStopped;
    }
    for (void* block : pass.work) {
        if (block != nullptr) releaseWork(block);
    }
    for (void* block : pass.blocks) {
        if (block != nullptr) releaseWork(block);
    }
    return outcome;
}

}  // namespace

OSErr runFilterPass(Globals* globals, OSErr statusBefore) {
    return runFilterPassOnRows(globals, PassRows{0, 1, std::numeric_limits<int32_t>::max()}, statusBefore);
}

OSErr runFilterPassOnRows(Globals* globals, const PassRows& passRows, OSErr statusBefore) {
    const FilterRecord* record = globals->filterRecord;
    fillColumnBytes(globals);
    const Rect& area = globals->filterArea;
    const int32_t width = int32_t(area.right) - area.left;
    const int32_t height = int32_t(area.bottom) - area.top;
    const int32_t rowStep = std::max(passRows.step, 1);
    const int32_t rows = passRows.first < 0 || passRows.first >= height
                             ? 0
                             : std::min(passRows.count, (height - 1 - passRows.first) / rowStep + 1);
    if (width <= 0 || rows <= 0) return statusBefore;

    const FilterParameters* parameters = parameterBlock(record);
    // A block that could not be made is reported as the run reports it.
    if (parameters == nullptr) return memFullErr;
    const PassArea pass{
        static_cast<const uint8_t*>(record->inData) + areaRowOffset(area, record->inRowBytes, record->inColumnBytes, 0),
        record->inRowBytes,
        record->inColumnBytes,
        static_cast<uint8_t*>(record->outData) + areaRowOffset(area, record->outRowBytes, record->outColumnBytes, 0),
        record->outRowBytes,
        record->outColumnBytes,
        width,
        height,
        bytesPerSampleOf(record),
        filteredPlaneCount(record),
        *parameters,
        passChecksOf(record),
        PassRows{passRows.first, rowStep, rows},
    };
    const PassOutcome outcome = filterArea(pass);
    return outcome == passDone ? noErr : outcome == passStopped ? userCanceledErr : memFullErr;
}
