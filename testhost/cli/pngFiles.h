// PNG files as stored: 1 to 4 channels (gray, gray + alpha, RGB, RGBA) of
// 8-bit or 16-bit samples, interleaved, values as in the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PngImage {
    int32_t rows = 0;
    int32_t columns = 0;
    int32_t channels = 0;
    int32_t bitDepth = 8;
    std::vector<uint16_t> samples;
};

// The codec works on bytes in memory and touches no file. Every reason is
// in words and names no file: the caller says which file it was.

// The header alone (rows, columns, channels, bitDepth; no samples), so that a
// caller can judge the size before decoding.
bool pngHeaderOf(const uint8_t* bytes, size_t size, PngImage* header, std::string* reason);
bool decodePng(const uint8_t* bytes, size_t size, PngImage* image, std::string* reason);
bool encodePng(const PngImage& image, std::vector<uint8_t>* bytes, std::string* reason);

// The whole file through the codec; error names the file.
bool readPng(const std::string& path, PngImage* image, std::string* error);

bool writePng(const std::string& path, const PngImage& image, std::string* error);

// The file bytes of a 16-bit PNG: IHDR, one IDAT compressed with stb's zlib
// compressor (every row unfiltered), IEND.
std::vector<uint8_t> encodePng16(const PngImage& image);

// The CRC-32 that guards every PNG chunk.
uint32_t pngCrc(const uint8_t* bytes, size_t size, uint32_t crc = 0);
