// PNG files made byte by byte for the codec's tests: chunks with their CRCs,
// rows with every filter type, interlaced rows, and images to compare with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "png/pngFiles.h"

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

PngImage noiseImage(int32_t rows, int32_t columns, int32_t channels, int32_t bitDepth, uint32_t seed);
PngImage imageOf(int32_t rows, int32_t columns, int32_t channels, int32_t bitDepth, std::vector<uint16_t> samples);

std::vector<uint8_t> zlibOf(const std::vector<uint8_t>& raw);
Chunk ihdr(uint32_t columns, uint32_t rows, uint8_t bitDepth, uint8_t colourType, uint8_t interlace = 0);
// One IDAT chunk of the zlib stream of raw.
Chunk idat(const std::vector<uint8_t>& raw);
Chunk iend();
std::vector<uint8_t> pngOfChunks(const std::vector<Chunk>& chunks);

// The rows of an image of 8 or 16 bits as the file holds them before
// compression, each row with the given filter type (0..4).
std::vector<uint8_t> filteredRowsOf(const PngImage& image, uint8_t filterType);
// The same interlaced: the seven passes, row r of the whole data filtered with type r % 5.
std::vector<uint8_t> adam7RowsOf(const PngImage& image);
