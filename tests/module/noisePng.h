// PNG images of reproducible noise for soblen-host's tests: samples over the
// whole range of the depth, from a fixed seed.
#pragma once

#include <cstdint>

#include "png/pngFiles.h"

inline PngImage noisePng(int32_t rows, int32_t columns, int32_t channels, int32_t bitDepth, uint32_t seed) {
    PngImage png;
    png.rows = rows;
    png.columns = columns;
    png.channels = channels;
    png.bitDepth = bitDepth;
    uint32_t state = seed;
    png.samples.resize(size_t(rows) * columns * channels);
    for (uint16_t& s : png.samples) {
        state = state * 1664525u + 1013904223u;
        s = uint16_t(bitDepth == 16 ? state >> 16 : state >> 24);
    }
    return png;
}
