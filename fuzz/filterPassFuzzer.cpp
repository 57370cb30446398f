// The filter pass over what the input chooses: any image mode, 0 to 10
// planes, a delivered image and an area inside it or at its edges (empty
// and upside-down areas too), row bytes with padding or running bottom-up,
// column bytes left at 0, negative or wider than a pixel, any int16
// parameters, abort and preview interruption at any check, and refused
// allocations, on 1, 2, 3 threads or the machine's. The delivered buffers
// have exactly their size. The pass must never write its input, must write
// nothing unless it completes, only the area's samples of its planes when it
// does, and exactly what the reference pass over floats writes; its kernels
// must agree whichever kernel variant runs them.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "filter/filterPass.h"
#include "ui/previewState.h"
#include "fuzz/fuzzInput.h"
#include "tests/reliability/allocationFaults.h"
#include "tests/support/scriptedInterruptPoll.h"
#include "tests/support/scriptedPassThreads.h"

namespace {

// A host buffer of rows of |rowBytes| bytes; a negative rowBytes runs from
// the last row of the block up to the first.
struct Delivered {
    std::vector<uint8_t> block;
    int32_t rowBytes = 0;
    int32_t columnBytes = 0;

    uint8_t* base() {
        return rowBytes >= 0 ? block.data() : block.data() + block.size() - size_t(-int64_t(rowBytes));
    }
    size_t offset(int32_t row, int32_t column, int32_t sample, int32_t pixelBytes, int32_t sampleSize) const {
        const int64_t rowStart = rowBytes >= 0 ? int64_t(row) * rowBytes
                                               : int64_t(block.size()) + int64_t(row + 1) * rowBytes;
        return size_t(rowStart + int64_t(column) * pixelBytes + int64_t(sample) * sampleSize);
    }
};

// The host's layout of one buffer: column bytes as the host announces them,
// and rows wide enough for both the pass's stride and the host's.
void layOut(FuzzInput& in, Delivered& buffer, int32_t rows, int32_t columns, int32_t pixelBytes) {
    switch (takeByte(in) % 4) {
        case 0: buffer.columnBytes = 0; break;
        case 1: buffer.columnBytes = -takeRange(in, 1, 8); break;
        case 2: buffer.columnBytes = pixelBytes; break;
        default: buffer.columnBytes = pixelBytes + takeRange(in, 1, 8); break;
    }
    const int32_t stride = std::max(buffer.columnBytes, pixelBytes);
    const int32_t rowBytes = columns * stride + takeRange(in, 0, 9);
    buffer.rowBytes = takeByte(in) % 8 == 0 && rowBytes > 0 ? -rowBytes : rowBytes;
    buffer.block.assign(size_t(std::abs(rowBytes)) * size_t(rows), 0);
}

struct Callbacks {
    int32_t abortCalls = 0;
    int32_t abortAt = 0;
    int32_t progressCalls = 0;
};

Callbacks callbacks;

Boolean countingAbort() { return ++callbacks.abortCalls == callbacks.abortAt; }

void countingProgress(int32_t done, int32_t total) {
    ++callbacks.progressCalls;
    check(done >= 0 && done <= total);
}

struct Pass {
    FilterRecord record{};
    Globals globals{};
    int16_t result = 0;
    FilterParameters parameters{};
    FilterParameters* parameterData = &parameters;
};

void prepare(Pass& pass, const FilterRecord& record, const Rect& area, const FilterParameters& parameters) {
    pass.record = record;
    pass.parameters = parameters;
    pass.parameterData = &pass.parameters;
    pass.record.parameters = reinterpret_cast<Handle>(&pass.parameterData);
    pass.globals.result = &pass.result;
    pass.globals.filterRecord = &pass.record;
    pass.globals.filterArea = area;
}

// The pass uses the machine's best kernel variant; every other one the
// program carries and the machine runs must filter each plane of the area to the same samples, read
// from the host's pixels, and an output buffer of exactly the plane's size is
// enough for each.
void checkInstructionSets(Pass& pass, int32_t sampleSize) {
    const Rect& area = pass.globals.filterArea;
    const int32_t width = area.right - area.left;
    const int32_t height = area.bottom - area.top;
    const int32_t planeCount = std::min<int32_t>(pass.record.planes, maxFilteredPlanes);
    const RankSettings settings = rankSettings(areaKernelSettings(pass.parameters, width, height), sampleSize);
    size_t workBytes = 0;
    check(rankWorkBytes(&workBytes, settings, width, sampleSize));
    const size_t planeBytes = size_t(width) * size_t(height) * size_t(sampleSize);
    std::vector<uint8_t> work(workBytes);
    const FilterRecord& record = pass.record;
    const uint8_t* firstPixel = static_cast<const uint8_t*>(record.inData) +
                                int64_t(area.top) * record.inRowBytes + int64_t(area.left) * record.inColumnBytes;
    for (int32_t p = 0; p < planeCount; ++p) {
        std::vector<uint8_t> first;
        for (RankInstructionSet set : everyRankInstructionSet) {
            if (!rankInstructionSetAvailable(set)) continue;
            std::vector<uint8_t> output(planeBytes);
            RankPlaneJob job{};
            job.bytesPerSample = sampleSize;
            job.pixels = firstPixel;
            job.rowBytes = record.inRowBytes;
            job.pixelBytes = record.inColumnBytes;
            job.plane = p;
            job.output = output.data();
            job.width = width;
            job.height = height;
            job.settings = settings;
            job.instructions = set;
            job.work = work.data();
            startRankPlane(&job);
            filterRankRows(&job, 0, height);
            if (first.empty()) {
                first = output;
            } else {
                check(output == first);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in = fuzzInput(data, size);
    static const int16_t modes[] = {plugInModeGrayScale, plugInModeRGBColor, plugInModeGray16, plugInModeRGB48};
    const int16_t imageMode = takeBool(in) ? takeOneOf(in, modes) : takeInt16(in);
    const int32_t sampleSize = isSixteenBitMode(imageMode) ? 2 : 1;
    const int32_t planes = takeRange(in, 0, 10);
    const int32_t pixelBytes = planes * sampleSize;
    const int32_t rows = takeRange(in, 1, 24);
    const int32_t columns = takeRange(in, 1, 24);
    const Rect area{int16_t(takeRange(in, 0, rows)), int16_t(takeRange(in, 0, columns)),
                    int16_t(takeRange(in, 0, rows)), int16_t(takeRange(in, 0, columns))};
    FilterParameters parameters{takeInt16(in), takeInt16(in), takeInt16(in)};
    if (takeBool(in)) parameters = FilterParameters{int16_t(takeRange(in, 0, 4)), int16_t(takeRange(in, 0, 101)),
                                                    int16_t(takeRange(in, 0, 256))};

    Delivered input;
    Delivered output;
    layOut(in, input, rows, columns, pixelBytes);
    layOut(in, output, rows, columns, pixelBytes);
    // Samples of any value, 16-bit ones above 32768 included, from a seed.
    uint32_t state = takeInt32(in);
    for (uint8_t& b : input.block) {
        state = state * 1664525u + 1013904223u;
        b = uint8_t(state >> 24);
    }
    std::fill(output.block.begin(), output.block.end(), uint8_t(0xA5));
    const std::vector<uint8_t> inputBefore = input.block;
    const std::vector<uint8_t> outputBefore = output.block;

    FilterRecord record{};
    record.imageMode = imageMode;
    record.planes = int16_t(planes);
    record.imageSize = Point{int16_t(rows), int16_t(columns)};
    record.inData = input.base();
    record.inRowBytes = input.rowBytes;
    record.inColumnBytes = input.columnBytes;
    record.outData = output.base();
    record.outRowBytes = output.rowBytes;
    record.outColumnBytes = output.columnBytes;
    record.abortProc = takeBool(in) ? countingAbort : nullptr;
    record.progressProc = takeBool(in) ? countingProgress : nullptr;
    callbacks = Callbacks{};
    callbacks.abortAt = takeByte(in) % 4 == 0 ? takeRange(in, 1, 8) : 0;
    const bool interrupt = takeByte(in) % 4 == 0;
    const int32_t interruptAt = takeRange(in, 1, 8);
    const int32_t refuseAt = takeByte(in) % 4 == 0 ? takeRange(in, 1, 12) : 0;
    const bool refusePersistently = takeBool(in);
    const int32_t threads = comparedThreads(takeRange(in, 0, comparedThreadCounts - 1));

    if (std::getenv("SOBLEN_FUZZ_SHOW") != nullptr) {
        std::fprintf(stderr,
                     "mode %d, %d planes, %d x %d delivered, area (%d, %d, %d, %d), parameters %d %d %d, "
                     "in rows %d columns %d, out rows %d columns %d, abort at %d, interrupt %d at %d, "
                     "refuse %d%s, %d threads\n",
                     imageMode, planes, rows, columns, area.top, area.left, area.bottom, area.right,
                     parameters.amount, parameters.weight, parameters.threshold, input.rowBytes, input.columnBytes,
                     output.rowBytes, output.columnBytes, callbacks.abortAt, interrupt, interruptAt, refuseAt,
                     refusePersistently ? " and later" : "", threads);
    }
    Pass pass;
    prepare(pass, record, area, parameters);
    pass.result = int16_t(-1234);
    const AllocationCounts before = allocationCounts();
    if (interrupt) {
        previewState = previewBusy;
        stopInterruptPollAtCall(interruptAt);
    }
    setPassThreads(threads);
    refuseAllocation(refuseAt, refusePersistently);
    pass.result = runFilterPass(&pass.globals, pass.result);
    refuseAllocation(0, false);
    setPassThreads(0);
    previewState = previewIdle;
    resetScriptedInterruptPoll();

    const AllocationCounts after = allocationCounts();
    check(after.liveWork == before.liveWork && after.strayReleases == before.strayReleases);
    check(input.block == inputBefore);
    // Column bytes the host left at 0 or below become the pixel's bytes.
    check(pass.record.inColumnBytes == (input.columnBytes <= 0 ? pixelBytes : input.columnBytes));
    check(pass.record.outColumnBytes == (output.columnBytes <= 0 ? pixelBytes : output.columnBytes));

    const int32_t width = area.right - area.left;
    const int32_t height = area.bottom - area.top;
    if (width <= 0 || height <= 0) {
        check(pass.result == -1234);
        check(callbacks.abortCalls == 0 && callbacks.progressCalls == 0);
        check(output.block == outputBefore);
        return 0;
    }
    check(pass.result == noErr || pass.result == memFullErr || pass.result == userCanceledErr);
    if (pass.result != noErr) {
        check(output.block == outputBefore);
        return 0;
    }

    // Only the area's samples of the filtered planes are written, a pixel
    // the host's column bytes after the one before it.
    const int32_t columnBytes = pass.record.outColumnBytes;
    std::vector<bool> writable(output.block.size(), false);
    const int32_t filtered = std::min(planes, maxFilteredPlanes);
    for (int32_t y = area.top; y < area.bottom; ++y) {
        for (int32_t x = area.left; x < area.right; ++x) {
            for (int32_t p = 0; p < filtered; ++p) {
                for (int32_t b = 0; b < sampleSize; ++b)
                    writable[output.offset(y, x, p, columnBytes, sampleSize) + size_t(b)] = true;
            }
        }
    }
    for (size_t i = 0; i < output.block.size(); ++i) {
        if (!writable[i]) check(output.block[i] == outputBefore[i]);
    }

    // The reference over floats, with no callbacks and nothing refused,
    // writes the same samples.
    Delivered referenceOutput = output;
    referenceOutput.block = outputBefore;
    FilterRecord referenceRecord = record;
    referenceRecord.outData = referenceOutput.base();
    referenceRecord.abortProc = nullptr;
    referenceRecord.progressProc = nullptr;
    Pass reference;
    prepare(reference, referenceRecord, area, parameters);
    reference.result = runReferenceFilterPass(&reference.globals, reference.result);
    check(reference.result == noErr);
    if (std::getenv("SOBLEN_FUZZ_SHOW") != nullptr) {
        for (size_t i = 0; i < output.block.size(); ++i) {
            if (referenceOutput.block[i] != output.block[i]) {
                std::fprintf(stderr, "byte %zu: %d, the reference %d\n", i, output.block[i], referenceOutput.block[i]);
            }
        }
    }
    check(referenceOutput.block == output.block);
    checkInstructionSets(reference, sampleSize);
    return 0;
}
