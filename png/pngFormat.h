// What the PNG decoder and encoder share: the signature, the colour types and
// the byte order of the format.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

constexpr uint8_t pngColourGray = 0;
constexpr uint8_t pngColourRgb = 2;
constexpr uint8_t pngColourPalette = 3;
constexpr uint8_t pngColourGrayAlpha = 4;
constexpr uint8_t pngColourRgba = 6;

// Chunk lengths, widths and heights stay below 2^31.
constexpr uint32_t pngLargestValue = 0x7FFFFFFFu;

inline uint32_t pngBigEndian32(const uint8_t* at) {
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
}

inline void pngPutBigEndian32(uint8_t* at, uint32_t value) {
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}
