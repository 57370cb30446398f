// A host just large enough for the filter pass: a FilterRecord over two
// interleaved pixel buffers, a parameter block behind a handle, and callbacks
// that record what the pass reports.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "entry/globals.h"

// What the recording callbacks saw, and the abort call that says stop (1 for
// the first call; 0 never).
struct HostLog {
    std::vector<std::pair<int32_t, int32_t>> progress;
    int32_t abortCalls;
    int32_t abortAtCall;
};
extern HostLog hostLog;

// Output bytes the pass has not written keep this value.
constexpr uint8_t untouchedByte = 0xA5;

// Holds pointers into itself: build it in place with setUpImage and do not
// copy it.
struct FakeFilterHost {
    FilterRecord record;
    Globals globals;
    int16_t result;
    FilterParameters parameters;
    FilterParameters* parameterData;
    int32_t width;
    int32_t height;
    int32_t bytesPerSample;
    // Bytes from one pixel to the next in both buffers.
    int32_t pixelBytes;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
};

// An image of width × height pixels with the given planes, rows padded by a
// few bytes, the output filled with untouchedByte, filterArea the whole image,
// recording callbacks installed and the host log cleared. Pixels are planes ×
// bytes per sample apart and the column bytes left at 0, or, given
// pixelBytes, that far apart and the column bytes saying so.
void setUpImage(FakeFilterHost& host, int16_t imageMode, int16_t planes, int32_t width, int32_t height,
                int32_t pixelBytes = 0);

void setArea(FakeFilterHost& host, int16_t top, int16_t left, int16_t bottom, int16_t right);

size_t sampleOffset(const FakeFilterHost& host, int32_t x, int32_t y, int32_t plane);
void setInput(FakeFilterHost& host, int32_t x, int32_t y, int32_t plane, uint32_t value);
uint32_t inputSample(const FakeFilterHost& host, int32_t x, int32_t y, int32_t plane);
uint32_t outputSample(const FakeFilterHost& host, int32_t x, int32_t y, int32_t plane);
bool outputTouched(const FakeFilterHost& host, int32_t x, int32_t y, int32_t plane);
