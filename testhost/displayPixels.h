// Our host's displayPixels: draws an 8-bit Gray or RGB pixel map into a
// device context, with its mask, when it has one, laid over a checkerboard as
// hosts show transparency. It can also keep a copy of everything it was
// handed, for the tests.
#pragma once

#include <cstdint>
#include <vector>

#include "hostapi/pluginHost.h"

// Edge of a checkerboard square, in pixels.
constexpr int32_t checkerSquare = 8;
constexpr uint8_t checkerLight = 255;
constexpr uint8_t checkerDark = 204;

// One call as the host received it; pointers are kept as given, the bytes
// they point to are copied.
struct DisplayedPixels {
    int32_t calls = 0;
    PSPixelMap map{};
    VRect srcRect{};
    int32_t dstRow = 0;
    int32_t dstCol = 0;
    void* platformContext = nullptr;
    bool hasMask = false;
    PSPixelMask mask{};
    // The pixels of srcRect, colBytes bytes each, row after row.
    std::vector<uint8_t> pixels;
    // The mask byte of every pixel of srcRect, row after row.
    std::vector<uint8_t> maskBytes;
    OSErr result = noErr;
};

// The callback the host puts into the FilterRecord. Returns hostParamErr for
// a map it cannot draw (another mode, planeBytes other than 1, no pixels, a
// source rectangle outside the bounds).
OSErr hostDisplayPixels(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow, int32_t dstCol,
                        void* platformContext);

// From now on every call is copied into record, the last call overwriting
// the one before (calls counts them all); null stops the copying.
void recordDisplayedPixels(DisplayedPixels* record);

// The picture the host draws for srcRect of a map it accepts: RGB, three
// bytes per pixel, row after row, the mask applied over the checkerboard.
std::vector<uint8_t> composeDisplayedPicture(const PSPixelMap& source, const VRect& srcRect);
