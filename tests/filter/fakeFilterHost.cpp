/*
 * Builds an in-memory image and the records that a filter pass reads, then lets a test set input
 * samples and inspect the output. setUpImage comes first, as the sample functions rely on the
 * layout it stores. The callbacks receive no host, so they share the global hostLog, which each
 * setUpImage call resets.
 */
#include "tests/filter/fakeFilterHost.h"

#include <cstring>

HostLog hostLog;

namespace {

Boolean recordingAbort() {
    // Counting precedes the comparison, so the first call is number 1 and an abortAtCall of 0
    // never matches. With 3, only the third call returns true.
    ++hostLog.abortCalls;
    return hostLog.abortCalls == hostLog.abortAtCall;
}

void recordingProgress(int32_t done, int32_t total) { hostLog.progress.emplace_back(done, total); }

// Makes the row stride differ from the pixels' width: 10 pixels of 3 bytes give rows of 36 bytes,
// not 30.
constexpr int32_t rowPadding = 6;

uint32_t readSample(const FakeFilterHost& host, const std::vector<uint8_t>& buffer, size_t offset) {
    if (host.bytesPerSample == 1) return buffer[offset];
    uint16_t v;
    std::memcpy(&v, &buffer[offset], sizeof(v));
    return v;
}

}  // namespace

void setUpImage(FakeFilterHost& host, int16_t imageMode, int16_t planes, int32_t width, int32_t height,
                int32_t pixelBytes) {
    host.record = FilterRecord{};
    host.globals = Globals{};
    host.result = noErr;
    host.parameters = FilterParameters{defaultAmount, defaultWeight, defaultThreshold};
    host.parameterData = &host.parameters;
    host.width = width;
    host.height = height;
    host.bytesPerSample = isSixteenBitMode(imageMode) ? 2 : 1;
    host.pixelBytes = pixelBytes > 0 ? pixelBytes : planes * host.bytesPerSample;

    const int32_t rowBytes = width * host.pixelBytes + rowPadding;
    // The buffers get their final size before the record takes their addresses below; resizing
    // them later could leave those pointers dangling.
    host.in.assign(size_t(rowBytes) * size_t(height), 0);
    host.out.assign(host.in.size(), untouchedByte);

    FilterRecord& r = host.record;
    r.abortProc = recordingAbort;
    r.progressProc = recordingProgress;
    // A handle is a pointer to a pointer, so it refers to the host's parameterData member, which
    // in turn points at parameters.
    r.parameters = reinterpret_cast<Handle>(&host.parameterData);
    r.imageSize = Point{int16_t(height), int16_t(width)};
    r.planes = planes;
    r.filterRect = Rect{0, 0, int16_t(height), int16_t(width)};
    r.inRect = r.filterRect;
    r.outRect = r.filterRect;
    r.inData = host.in.data();
    r.inRowBytes = rowBytes;
    r.outData = host.out.data();
    r.outRowBytes = rowBytes;
    r.imageMode = imageMode;
    if (pixelBytes > 0) {
        r.inColumnBytes = pixelBytes;
        r.outColumnBytes = pixelBytes;
    }

    host.globals.result = &host.result;
    host.globals.filterRecord = &host.record;
    host.globals.filterArea = r.filterRect;
    // This clears abortAtCall too, so a test must choose its abort call after setting up the
    // image.
    hostLog = HostLog{};
}

// Narrows only the area in globals; the record's rectangles still span the whole image.
void setArea(FakeFilterHost& host, int16_t top, int16_t left, int16_t bottom, int16_t right) {
    host.globals.filterArea = Rect{top, left, bottom, right};
}

// One offset serves both buffers because their strides are equal. With 36-byte rows and 3-byte
// pixels, x 2, y 1, plane 1 is at 36 + 6 + 1 = 43.
size_t sampleOffset(const FakeFilterHost& host, int32_t x, int32_t y, int32_t plane) {
    return size_t(y) * size_t(host.record.inRowBytes) + size_t(x * host.pixelBytes + plane * host.bytesPerSample);
}

void setInput(FakeFilterHost& host, int32_t x, int32_t y, int32_t plane, uint32_t value) {
    const size_t offset = sampleOffset(host, x, y, plane);
    if (host.bytesPerSample == 1) {
        host.in[offset] = uint8_t(value);
    } else {
        const uint16_t v = uint16_t(value);
        std::memcpy(&host.in[offset], &v, sizeof(v));
    }
}

uint32_t inputSample(const FakeFilterHost& host, int32_t x, int32_t y, int32_t plane) {
    return readSample(host, host.in, sampleOffset(host, x, y, plane));
}

uint32_t outputSample(const FakeFilterHost& host, int32_t x, int32_t y, int32_t plane) {
    return readSample(host, host.out, sampleOffset(host, x, y, plane));
}

// One differing byte is enough, so a 16-bit sample counts as untouched only while it reads 0xA5A5.
bool outputTouched(const FakeFilterHost& host, int32_t x, int32_t y, int32_t plane) {
    const size_t offset = sampleOffset(host, x, y, plane);
    for (int32_t b = 0; b < host.bytesPerSample; ++b) {
        if (host.out[offset + size_t(b)] != untouchedByte) return true;
    }
    return false;
}
