/*
 * Checks a pixel map, blends it over a checkerboard into an RGB picture and puts that onto a
 * Windows device context. hostDisplayPixels runs the check first, because the composing and pixel
 * copying behind it read the map's memory without tests of their own. If a recorder is set, each
 * call is copied into it, rejected ones included.
 */
#include "testhost/displayPixels.h"

#include <windows.h>

#include "testhost/hostSession.h"

namespace {

// Borrowed, and null when nothing is recorded; whoever sets it must reset it before the record
// goes away.
DisplayedPixels* recording = nullptr;

int32_t colourPlanes(int32_t mode) { return mode == plugInModeRGBColor ? 3 : 1; }

// An empty srcRect inside the bounds passes. colBytes may be larger than the number of planes: an
// RGB map with 4 bytes per pixel is accepted, and the fourth byte is not drawn.
bool drawable(const PSPixelMap* source, const VRect* srcRect) {
    if (source == nullptr || srcRect == nullptr || source->baseAddr == nullptr) return false;
    if (source->version < 1 || source->planeBytes != 1) return false;
    if (source->imageMode != plugInModeGrayScale && source->imageMode != plugInModeRGBColor) return false;
    if (source->colBytes < colourPlanes(source->imageMode)) return false;
    const VRect& b = source->bounds;
    const VRect& r = *srcRect;
    return r.top >= b.top && r.left >= b.left && r.bottom <= b.bottom && r.right <= b.right && r.top <= r.bottom &&
           r.left <= r.right;
}

// Row and column are in the map's coordinates, whose origin is bounds: with bounds.top 10 and
// rowBytes 300, row 12 starts at byte 600. The 64-bit products keep large maps from overflowing.
const uint8_t* pixelAt(const PSPixelMap& source, int32_t row, int32_t column) {
    return static_cast<const uint8_t*>(source.baseAddr) + int64_t(row - source.bounds.top) * source.rowBytes +
           int64_t(column - source.bounds.left) * source.colBytes;
}

// The mask shares the map's bounds but has row and column strides of its own.
uint8_t maskAt(const PSPixelMask& mask, const PSPixelMap& source, int32_t row, int32_t column) {
    return static_cast<const uint8_t*>(mask.maskData)[int64_t(row - source.bounds.top) * mask.rowBytes +
                                                      int64_t(column - source.bounds.left) * mask.colBytes];
}

// Only the first mask is looked at; one without data counts as none, and the map is drawn opaque.
const PSPixelMask* usableMask(const PSPixelMap& source) {
    return source.masks != nullptr && source.masks->maskData != nullptr ? source.masks : nullptr;
}

void record(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow, int32_t dstCol, void* context,
            OSErr result) {
    DisplayedPixels& r = *recording;
    // The count is saved across the reset, which clears everything the previous call left.
    const int32_t calls = r.calls + 1;
    r = DisplayedPixels{};
    r.calls = calls;
    r.dstRow = dstRow;
    r.dstCol = dstCol;
    r.platformContext = context;
    r.result = result;
    if (source == nullptr || srcRect == nullptr) return;
    r.map = *source;
    r.srcRect = *srcRect;
    // For a rejected map the pointers and the rectangle cannot be relied on, so only its
    // description is kept.
    if (result != noErr) return;
    const PSPixelMask* mask = usableMask(*source);
    // True also for a mask without data; maskBytes then stays empty.
    r.hasMask = source->masks != nullptr;
    if (r.hasMask) r.mask = *source->masks;
    for (int32_t y = srcRect->top; y < srcRect->bottom; ++y) {
        for (int32_t x = srcRect->left; x < srcRect->right; ++x) {
            const uint8_t* pixel = pixelAt(*source, y, x);
            r.pixels.insert(r.pixels.end(), pixel, pixel + source->colBytes);
            if (mask != nullptr) r.maskBytes.push_back(maskAt(*mask, *source, y, x));
        }
    }
}

}  // namespace

// The caller must have had the map and rectangle accepted by drawable; neither is checked here.
std::vector<uint8_t> composeDisplayedPicture(const PSPixelMap& source, const VRect& srcRect) {
    const PSPixelMask* mask = usableMask(source);
    const bool rgb = source.imageMode == plugInModeRGBColor;
    std::vector<uint8_t> picture;
    picture.reserve(size_t(srcRect.bottom - srcRect.top) * size_t(srcRect.right - srcRect.left) * 3);
    for (int32_t y = srcRect.top; y < srcRect.bottom; ++y) {
        for (int32_t x = srcRect.left; x < srcRect.right; ++x) {
            const uint8_t* pixel = pixelAt(source, y, x);
            // Squares alternate by the parity of their row plus column. With phase 0, pixel (0, 0)
            // is light, (0, 8) dark and (8, 8) light again. Using map coordinates keeps the
            // pattern continuous between neighbouring rectangles.
            const bool dark = (((y + source.maskPhaseRow) / checkerSquare) + ((x + source.maskPhaseCol) / checkerSquare)) & 1;
            const uint32_t checker = dark ? checkerDark : checkerLight;
            const uint32_t alpha = mask != nullptr ? maskAt(*mask, source, y, x) : 255;
            for (int32_t c = 0; c < 3; ++c) {
                const uint32_t value = pixel[rgb ? c : 0];
                // The 127 rounds to nearest. Value 0 with alpha 128 over 255 gives (255 * 127 +
                // 127) / 255 = 127, and alpha 255 returns the value unchanged.
                picture.push_back(uint8_t((value * alpha + checker * (255 - alpha) + 127) / 255));
            }
        }
    }
    return picture;
}

OSErr hostDisplayPixels(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow, int32_t dstCol,
                        void* platformContext) {
    const OSErr result = drawable(source, srcRect) ? noErr : hostParamErr;
    if (recording != nullptr) record(source, srcRect, dstRow, dstCol, platformContext, result);
    // Without a device context the call is still checked and recorded, just not drawn.
    if (result != noErr || platformContext == nullptr) return result;

    const int32_t width = srcRect->right - srcRect->left;
    const int32_t height = srcRect->bottom - srcRect->top;
    if (width == 0 || height == 0) return noErr;
    const std::vector<uint8_t> picture = composeDisplayedPicture(*source, *srcRect);
    // A top-down 24-bit DIB: BGR, rows padded to four bytes.
    const int32_t stride = (width * 3 + 3) & ~3;
    // A width of 5 has 15 bytes of pixels per row and a stride of 16; the padding stays zero.
    std::vector<uint8_t> bits(size_t(stride) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* rgb = &picture[(size_t(y) * width + x) * 3];
            uint8_t* bgr = &bits[size_t(y) * stride + size_t(x) * 3];
            bgr[0] = rgb[2];
            bgr[1] = rgb[1];
            bgr[2] = rgb[0];
        }
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // The negative height is what tells Windows that the first row is the top one.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(static_cast<HDC>(platformContext), dstCol, dstRow, DWORD(width), DWORD(height), 0, 0, 0,
                      UINT(height), bits.data(), &info, DIB_RGB_COLORS);
    return noErr;
}

void recordDisplayedPixels(DisplayedPixels* record) { recording = record; }
