// A host for the preview tests: a FilterRecord and Globals over images held
// in vectors, and an advanceState that delivers them as the request asks
// (with the transparency as an extra plane when planes is raised) and
// remembers how it was called.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "entry/globals.h"

// One request as it stood when advanceState was entered, noted before any data or error is
// returned, so refused requests are counted too.
struct AdvanceCall {
    int16_t planes;
    int16_t inHiPlane;
    Rect inRect;
};

// The record and globals point at members of this object, so a host must stay at one address; that
// is why copying is deleted.
struct PreviewHost {
    FilterRecord record{};
    Globals globals{};
    int16_t result = noErr;
    FilterParameters parameters{defaultAmount, defaultWeight, defaultThreshold};
    // The record's parameters field is a Handle, a pointer to a pointer, so this middle pointer
    // needs storage that lives as long as the host.
    FilterParameters* parameterData = &parameters;

    int32_t sampleSize = 1;
    // Keeps the constructor's plane count, because record.planes may be raised for a request;
    // advanceState compares the two to recognise a request for the transparency.
    int16_t imagePlanes = 0;
    std::vector<uint8_t> input;        // planes samples per pixel
    std::vector<uint8_t> output;       // planes samples per pixel
    std::vector<uint8_t> layered;      // planes + 1 samples per pixel, transparency last
    std::vector<uint8_t> mask;         // one byte per pixel
    std::vector<AdvanceCall> calls;
    OSErr advanceResult = noErr;
    OSErr transparencyAdvanceResult = noErr;

    // The callback takes no arguments, so it finds its host here. The newest host replaces the
    // previous one and any destructor clears the slot, so hosts must not overlap.
    static PreviewHost*& current() {
        static PreviewHost* host = nullptr;
        return host;
    }

    static OSErr advanceState() {
        PreviewHost& host = *current();
        FilterRecord& r = host.record;
        host.calls.push_back(AdvanceCall{r.planes, r.inHiPlane, r.inRect});
        if (!host.layered.empty() && r.planes == host.imagePlanes + 1) {
            if (host.transparencyAdvanceResult != noErr) return host.transparencyAdvanceResult;
            r.inData = host.layered.data();
            // Rows are packed: 48 pixels of 4 planes at 8 bits give 192 bytes.
            r.inRowBytes = int32_t(r.imageSize.h) * r.planes * host.sampleSize;
            return noErr;
        }
        if (host.advanceResult != noErr) return host.advanceResult;
        host.deliver();
        return noErr;
    }

    PreviewHost(int16_t mode, int16_t planes, int16_t rows, int16_t columns) {
        current() = this;
        sampleSize = isSixteenBitMode(mode) ? 2 : 1;
        record.imageMode = mode;
        record.planes = planes;
        imagePlanes = planes;
        record.imageSize = Point{rows, columns};
        record.filterRect = Rect{0, 0, rows, columns};
        record.advanceState = &PreviewHost::advanceState;
        record.parameters = reinterpret_cast<Handle>(&parameterData);
        globals.result = &result;
        globals.filterRecord = &record;
        const size_t bytes = size_t(rows) * columns * planes * sampleSize;
        input.assign(bytes, 0);
        output.assign(bytes, 0);
        mask.assign(size_t(rows) * columns, 0);
    }
    ~PreviewHost() { current() = nullptr; }
    PreviewHost(const PreviewHost&) = delete;
    PreviewHost& operator=(const PreviewHost&) = delete;

    // The data of the whole-image request, as the host hands it over.
    void deliver() {
        const int32_t rowBytes = int32_t(record.imageSize.h) * record.planes * sampleSize;
        record.inData = input.data();
        record.inRowBytes = rowBytes;
        record.outData = output.data();
        record.outRowBytes = rowBytes;
        record.maskData = mask.data();
        record.maskRowBytes = record.imageSize.h;
    }

    // Call this before setupPreview. Filling layered is what makes advanceState answer a raised
    // request; the samples start at 0, wholly transparent until setLayered changes them.
    void giveTransparency() {
        record.inTransparencyMask = 1;
        record.inLayerPlanes = record.planes;
        globals.hasTransparency = 1;
        layered.assign(size_t(record.imageSize.v) * record.imageSize.h * (record.planes + 1) * sampleSize, 0);
    }

    // Counts samples, not bytes: in an image 40 wide with 3 planes, row 1, column 2, plane 1 is
    // (40 + 2) × 3 + 1 = 127.
    size_t sampleIndex(int32_t row, int32_t column, int32_t plane) const {
        return (size_t(row) * record.imageSize.h + column) * record.planes + plane;
    }
    uint32_t sampleAt(const std::vector<uint8_t>& image, int32_t row, int32_t column, int32_t plane) const {
        const size_t i = sampleIndex(row, column, plane);
        if (sampleSize == 1) return image[i];
        uint16_t v = 0;
        // The byte vector holds 16-bit samples in native order; memcpy reads one without assuming
        // alignment.
        std::memcpy(&v, &image[i * 2], 2);
        return v;
    }
    void setSample(std::vector<uint8_t>& image, int32_t row, int32_t column, int32_t plane, uint32_t value) {
        const size_t i = sampleIndex(row, column, plane);
        if (sampleSize == 1) {
            image[i] = uint8_t(value);
        } else {
            const uint16_t v = uint16_t(value);
            std::memcpy(&image[i * 2], &v, 2);
        }
    }
    // The stride is one sample longer than in sampleIndex, and plane == record.planes addresses
    // the transparency. record.planes must hold the image's own count here.
    void setLayered(int32_t row, int32_t column, int32_t plane, uint32_t value) {
        const size_t i = (size_t(row) * record.imageSize.h + column) * (record.planes + 1) + plane;
        if (sampleSize == 1) {
            layered[i] = uint8_t(value);
        } else {
            const uint16_t v = uint16_t(value);
            std::memcpy(&layered[i * 2], &v, 2);
        }
    }
};
