/*
 * Builds PNG files in memory from plain samples. An image is turned into filtered rows,
 * progressive or interlaced, zlib packs those bytes into an IDAT chunk, and the chunks are joined
 * behind the signature with their lengths and CRCs. The chunk list is written as given, without a
 * look at order or content, so the caller must supply IHDR first and IEND last for a well-formed
 * file.
 */
#include "tests/png/pngFixture.h"

#include <zlib.h>

#include <cstdlib>

PngImage noiseImage(int32_t rows, int32_t columns, int32_t channels, int32_t bitDepth, uint32_t seed) {
    PngImage image{rows, columns, channels, bitDepth, {}};
    image.samples.resize(size_t(rows) * size_t(columns) * size_t(channels));
    uint32_t state = seed;
    for (uint16_t& s : image.samples) {
        // Unsigned overflow wraps, so a seed gives the same image on every platform. The samples
        // use the high bits, as the low bits of such a generator repeat quickly: seed 0 gives
        // state 0x3C6EF35F, hence 0x3C at 8 bits and 0x3C6E at 16.
        state = state * 1664525u + 1013904223u;
        s = uint16_t(bitDepth == 16 ? state >> 16 : state >> 24);
    }
    return image;
}

PngImage imageOf(int32_t rows, int32_t columns, int32_t channels, int32_t bitDepth, std::vector<uint16_t> samples) {
    return PngImage{rows, columns, channels, bitDepth, std::move(samples)};
}

std::vector<uint8_t> zlibOf(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(size);
    // On entry size is the room in packed, on return the bytes really written, which is why the
    // buffer is cut afterwards.
    if (compress(packed.data(), &size, raw.data(), uLong(raw.size())) != Z_OK) std::abort();
    packed.resize(size);
    return packed;
}

Chunk ihdr(uint32_t columns, uint32_t rows, uint8_t bitDepth, uint8_t colourType, uint8_t interlace) {
    std::vector<uint8_t> data;
    // PNG stores width before height, most significant byte first: 300 becomes 0, 0, 1, 44.
    for (uint32_t value : {columns, rows}) {
        for (int shift = 24; shift >= 0; shift -= 8) data.push_back(uint8_t(value >> shift));
    }
    data.insert(data.end(), {bitDepth, colourType, 0, 0, interlace});
    return {"IHDR", data};
}

Chunk idat(const std::vector<uint8_t>& raw) { return {"IDAT", zlibOf(raw)}; }

Chunk iend() { return {"IEND", {}}; }

std::vector<uint8_t> pngOfChunks(const std::vector<Chunk>& chunks) {
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto put32 = [&](uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) file.push_back(uint8_t(value >> shift));
    };
    for (const Chunk& chunk : chunks) {
        put32(uint32_t(chunk.data.size()));
        const size_t typeAt = file.size();
        file.insert(file.end(), chunk.type.begin(), chunk.type.end());
        file.insert(file.end(), chunk.data.begin(), chunk.data.end());
        // The CRC covers type and data but not the length, so it starts at typeAt; an empty chunk
        // still has its type bytes summed.
        put32(uint32_t(crc32(0, file.data() + typeAt, uInt(file.size() - typeAt))));
    }
    return file;
}

namespace {

std::vector<uint8_t> bytesOfPixels(const PngImage& image, const std::vector<size_t>& pixels) {
    std::vector<uint8_t> bytes;
    for (size_t pixel : pixels) {
        for (int32_t c = 0; c < image.channels; ++c) {
            const uint16_t value = image.samples[pixel * size_t(image.channels) + size_t(c)];
            if (image.bitDepth == 16) bytes.push_back(uint8_t(value >> 8));
            bytes.push_back(uint8_t(value));
        }
    }
    return bytes;
}

int paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    // The order of the comparisons settles ties as PNG demands: a, then b, then c. With a = 8, b =
    // 11, c = 10, p is 9 and a and c are both 1 away, so a wins.
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

void appendFiltered(std::vector<uint8_t>& out, const std::vector<uint8_t>& row, const std::vector<uint8_t>& prior,
                    uint8_t type, size_t step) {
    out.push_back(type);
    for (size_t i = 0; i < row.size(); ++i) {
        const int a = i >= step ? row[i - step] : 0, b = prior[i], c = i >= step ? prior[i - step] : 0;
        const int predicted = type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2 : type == 4 ? paeth(a, b, c) : 0;
        // The difference is kept modulo 256: 5 predicted as 10 is stored as 251, and a decoder
        // adding 10 gets 5 again.
        out.push_back(uint8_t(row[i] - predicted));
    }
}

// Rows of pixel indices, each filtered against the row before it in the same list.
std::vector<uint8_t> filteredRows(const PngImage& image, const std::vector<std::vector<size_t>>& rows,
                                  int typeOfFirst, bool cycleTypes) {
    const size_t step = size_t(image.channels) * size_t(image.bitDepth / 8);
    std::vector<uint8_t> out, prior;
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::vector<uint8_t> row = bytesOfPixels(image, rows[r]);
        // The first row has no predecessor and is filtered against zeros. Later rows of a list
        // have the same length, so prior is then left alone.
        if (prior.size() != row.size()) prior.assign(row.size(), 0);
        appendFiltered(out, row, prior, uint8_t(cycleTypes ? (typeOfFirst + int(r)) % 5 : typeOfFirst), step);
        prior = row;
    }
    return out;
}

}  // namespace

std::vector<uint8_t> filteredRowsOf(const PngImage& image, uint8_t filterType) {
    std::vector<std::vector<size_t>> rows(size_t(image.rows));
    for (int32_t r = 0; r < image.rows; ++r) {
        for (int32_t c = 0; c < image.columns; ++c) rows[size_t(r)].push_back(size_t(r) * size_t(image.columns) + size_t(c));
    }
    return filteredRows(image, rows, filterType, false);
}

std::vector<uint8_t> adam7RowsOf(const PngImage& image) {
    // Each pass is first row, first column, row step, column step.
    static const int passes[7][4] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                                     {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};
    std::vector<uint8_t> out;
    int rowsSoFar = 0;
    for (const auto& p : passes) {
        std::vector<std::vector<size_t>> rows;
        for (int32_t r = p[0]; r < image.rows; r += p[2]) {
            std::vector<size_t> row;
            for (int32_t c = p[1]; c < image.columns; c += p[3]) row.push_back(size_t(r) * size_t(image.columns) + size_t(c));
            // A pass without columns must not leave stray filter bytes: an image 4 columns wide
            // has nothing in the second pass, which starts at column 4.
            if (!row.empty()) rows.push_back(row);
        }
        // A separate call per pass makes its first row filter against zeros again, while rowsSoFar
        // carries the type cycle on. In an 8 × 8 image the first three passes have one row each,
        // so the fourth starts with type 3.
        const std::vector<uint8_t> pass = filteredRows(image, rows, rowsSoFar % 5, true);
        out.insert(out.end(), pass.begin(), pass.end());
        rowsSoFar += int(rows.size());
    }
    return out;
}
