// PNG files as stored: 1 to 4 channels (gray, gray + alpha, RGB, RGBA) of
// 8-bit or 16-bit samples, interleaved, values as in the file.
//
// Files are read in every standard form: gray of 1, 2 and 4 bits comes out
// scaled to 8 bits, palette images as RGB (RGBA when the palette has
// transparency), a tRNS colour key on gray or RGB as an alpha channel, and
// interlaced files like any other. Files are written non-interlaced with the
// image's own channels and depth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// The first bytes of a file alone, before the rest is read: the signature
// and the IHDR chunk, and whether a file of fileSize bytes can hold the
// image it declares at all. The header's channels are the fewest the file
// can decode to (a transparency chunk later may add one).
constexpr size_t pngStartBytes = 33;
bool pngStartOf(const uint8_t* bytes, size_t size, uint64_t fileSize, PngImage* header, std::string* reason);

// The header alone (rows, columns, channels, bitDepth as decodePng gives
// them; no samples), so that a caller can judge the size before decoding.
// Reads and checks every chunk before the image data.
bool pngHeaderOf(const uint8_t* bytes, size_t size, PngImage* header, std::string* reason);

// Decodes the whole file, checking every chunk's CRC, the image data's zlib
// stream and its Adler-32, the filter of every row and the chunk order.
bool decodePng(const uint8_t* bytes, size_t size, PngImage* image, std::string* reason);

// Decodes into samples the caller provides: rows × columns × channels of
// them, laid out as PngImage::samples, for the header pngHeaderOf gave; as
// bytes only for a header of 8 bits.
bool decodePngInto(const uint8_t* bytes, size_t size, const PngImage& header, uint16_t* samples,
                   std::string* reason);
bool decodePngInto(const uint8_t* bytes, size_t size, const PngImage& header, uint8_t* samples,
                   std::string* reason);

bool encodePng(const PngImage& image, std::vector<uint8_t>* bytes, std::string* reason);

// The encoder without a whole copy of the image or the file in memory:
// rowOf(row, bytes) fills one row as the file holds it, columns × channels
// samples of one byte, or of two bytes with the high byte first; it is
// called from several threads at once, each time for a different row. The
// file's bytes go to write in order, in pieces as they are made, from the
// calling thread; a write that returns false stops the encoding. layout's
// samples are not used.
typedef std::function<void(int32_t row, uint8_t* bytes)> PngRowSource;
typedef std::function<bool(const uint8_t* bytes, size_t size)> PngByteSink;
bool encodePngRows(const PngImage& layout, const PngRowSource& rowOf, const PngByteSink& write,
                   std::string* reason);

// The whole file through the codec; error names the file.
bool readPng(const std::string& path, PngImage* image, std::string* error);
bool writePng(const std::string& path, const PngImage& image, std::string* error);

// The CRC-32 that guards every PNG chunk.
uint32_t pngCrc(const uint8_t* bytes, size_t size, uint32_t crc = 0);
