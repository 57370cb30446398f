/*
 * Gives the preview its working memory and puts the host's record into the state that rendering
 * reads. Allocation comes first, because setupPreview captures transparency only into a plane that
 * already exists. Setup then makes up to two host requests over the same whole-image rectangles:
 * one with an extra plane, whose last samples are copied out, and one for the image itself, whose
 * data stays in the record for the renderer. Both functions share their state through Globals and
 * its FilterRecord.
 */
#include "preview/previewBuffers.h"

#include <cstring>

#include "entry/workMemory.h"

namespace {

constexpr Fixed fullRate = 0x10000;
constexpr int16_t fullPadding = 255;
// Where no transparency could be taken, the preview shows the pixels opaque.
constexpr uint8_t opaque = 255;

// Null stands for a product that checkedProduct rejects as well as for a failed allocation, so
// callers test only the pointer.
uint8_t* allocateBytes(int64_t a, int64_t b, int64_t c = 1) {
    size_t size = 0;
    if (!checkedProduct(&size, a, b, c)) return nullptr;
    return static_cast<uint8_t*>(allocateWork(size));
}

void requestWholeImage(FilterRecord* record) {
    record->inRect = Rect{0, 0, record->imageSize.v, record->imageSize.h};
    record->outRect = record->inRect;
    record->maskRect = record->inRect;
}

uint8_t displayedTransparency(const uint8_t* sample, int32_t sampleSize) {
    if (sampleSize == 1) return *sample;
    uint16_t value = 0;
    std::memcpy(&value, sample, sizeof(value));
    // Sixteen-bit samples run to 32768, not 65535: 16384 gives 128 and 32767 gives 255, while
    // 32768 >> 7 would be 256 and wrap to 0 in a byte.
    return value >= 32768 ? 255 : uint8_t(value >> 7);
}

// The host has just delivered the image with the transparency as its last
// plane (planes already raised by one).
void copyTransparency(Globals* globals, int32_t sampleSize) {
    const FilterRecord* record = globals->filterRecord;
    const int64_t rows = record->imageSize.v;
    const int64_t columns = record->imageSize.h;
    const int64_t pixelBytes = int64_t(record->planes) * sampleSize;
    // Byte offset of the last plane within a pixel: with 4 planes of 2 bytes, a pixel takes 8
    // bytes and its transparency starts at byte 6.
    const int64_t last = int64_t(record->planes - 1) * sampleSize;
    const auto* data = static_cast<const uint8_t*>(record->inData);
    uint8_t* out = globals->transparencyPlane;
    for (int64_t y = 0; y < rows; ++y) {
        const uint8_t* pixel = data + y * record->inRowBytes + last;
        for (int64_t x = 0; x < columns; ++x, pixel += pixelBytes) *out++ = displayedTransparency(pixel, sampleSize);
    }
}

void fillOpaque(Globals* globals) {
    const FilterRecord* record = globals->filterRecord;
    size_t size = 0;
    if (checkedProduct(&size, record->imageSize.h, record->imageSize.v)) {
        std::memset(globals->transparencyPlane, opaque, size);
    }
}

// Raises planes for a single request, so 3 planes become 4 with inHiPlane 3, then restores 3 and 2
// whether or not the host delivered. The other preview code sizes its pixels by planes and relies
// on that.
void captureTransparency(Globals* globals) {
    FilterRecord* record = globals->filterRecord;
    const int32_t sampleSize = isSixteenBitMode(record->imageMode) ? 2 : 1;
    record->planes = int16_t(record->planes + 1);
    record->inHiPlane = int16_t(record->planes - 1);
    // Not reported: the request for the image, made next, decides the status.
    const OSErr delivered = record->advanceState();
    if (delivered == noErr && record->inData != nullptr) {
        copyTransparency(globals, sampleSize);
    } else {
        fillOpaque(globals);
    }
    record->planes = int16_t(record->planes - 1);
    record->inHiPlane = int16_t(record->planes - 1);
}

}  // namespace

void allocatePreviewBuffers(Globals* globals) {
    const FilterRecord* record = globals->filterRecord;
    const Rect& frame = globals->previewRect;
    const int64_t width = int64_t(frame.right) - frame.left;
    const int64_t height = int64_t(frame.bottom) - frame.top;
    if (globals->previewPixels == nullptr) {
        // The extra byte per pixel has room for the transparency that the renderer appends; it is
        // allocated even when hasTransparency is 0.
        globals->previewPixels = allocateBytes(int64_t(record->planes) + 1, width, height);
    }
    if (globals->previewMask == nullptr) globals->previewMask = allocateBytes(width, height);
    if (globals->hasTransparency != 0 && globals->transparencyPlane == nullptr) {
        // Sized by the image, not the frame, so one capture serves every zoom level and view
        // centre.
        globals->transparencyPlane = allocateBytes(record->imageSize.h, record->imageSize.v);
    }
}

void freePreviewBuffers(Globals* globals) {
    if (globals->previewPixels != nullptr) releaseWork(globals->previewPixels);
    if (globals->previewMask != nullptr) releaseWork(globals->previewMask);
    if (globals->transparencyPlane != nullptr) releaseWork(globals->transparencyPlane);
    // Cleared pointers let allocatePreviewBuffers allocate afresh, since it keeps any buffer that
    // is not null.
    globals->previewPixels = nullptr;
    globals->previewMask = nullptr;
    globals->transparencyPlane = nullptr;
}

OSErr setupPreview(Globals* globals) {
    FilterRecord* record = globals->filterRecord;
    requestWholeImage(record);
    const Rect& f = record->filterRect;
    globals->viewCenterV = double(f.top + (f.bottom - f.top) / 2);
    globals->viewCenterH = double(f.left + (f.right - f.left) / 2);
    globals->zoomLevel = 1;
    record->inputRate = fullRate;
    record->maskRate = fullRate;
    record->inLoPlane = 0;
    record->outLoPlane = 0;
    record->outHiPlane = int16_t(record->planes - 1);
    record->inHiPlane = int16_t(record->planes - 1);
    record->inputPadding = fullPadding;
    record->outputPadding = fullPadding;
    record->maskPadding = fullPadding;
    // Must precede the final request, which leaves inData holding the image without the added
    // plane.
    if (globals->hasTransparency != 0 && globals->transparencyPlane != nullptr) captureTransparency(globals);
    const OSErr delivered = record->advanceState();
    if (delivered != noErr) {
        // A failed request may leave the pointers of an earlier, smaller one.
        record->inData = nullptr;
        // With these null as well, renderPreview runs no filter pass and applies no selection
        // mask.
        record->outData = nullptr;
        record->maskData = nullptr;
    }
    return delivered;
}
