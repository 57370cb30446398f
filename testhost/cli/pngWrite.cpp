#include <array>
#include <cstdio>
#include <cstdlib>

#include "testhost/cli/pngFiles.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

// PNG colour types by channel count: gray, gray + alpha, RGB, RGBA.
uint8_t colourType(int32_t channels) {
    static const uint8_t types[] = {0, 4, 2, 6};
    return types[channels - 1];
}

void appendBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

void appendChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    appendBigEndian(out, uint32_t(data.size()), 4);
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    appendBigEndian(out, pngCrc(out.data() + typeAt, out.size() - typeAt), 4);
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

uint32_t pngCrc(const uint8_t* bytes, size_t size, uint32_t crc) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::vector<uint8_t> encodePng16(const PngImage& image) {
    std::vector<uint8_t> header;
    appendBigEndian(header, uint32_t(image.columns), 4);
    appendBigEndian(header, uint32_t(image.rows), 4);
    header.push_back(16);
    header.push_back(colourType(image.channels));
    header.push_back(0);  // deflate
    header.push_back(0);  // adaptive filtering, every row with filter type 0
    header.push_back(0);  // no interlace

    const size_t rowSamples = size_t(image.columns) * size_t(image.channels);
    std::vector<uint8_t> raw;
    raw.reserve(size_t(image.rows) * (1 + 2 * rowSamples));
    for (int32_t r = 0; r < image.rows; ++r) {
        raw.push_back(0);
        for (size_t i = 0; i < rowSamples; ++i) appendBigEndian(raw, image.samples[size_t(r) * rowSamples + i], 2);
    }
    int compressedSize = 0;
    unsigned char* compressed = stbi_zlib_compress(raw.data(), int(raw.size()), &compressedSize, 8);
    if (compressed == nullptr) return {};
    const std::vector<uint8_t> imageData(compressed, compressed + compressedSize);
    std::free(compressed);

    static const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> file(signature, signature + sizeof signature);
    appendChunk(file, "IHDR", header);
    appendChunk(file, "IDAT", imageData);
    appendChunk(file, "IEND", {});
    return file;
}

namespace {

void appendBytes(void* context, void* data, int size) {
    const uint8_t* first = static_cast<const uint8_t*>(data);
    static_cast<std::vector<uint8_t>*>(context)->insert(static_cast<std::vector<uint8_t>*>(context)->end(), first,
                                                       first + size);
}

}  // namespace

bool encodePng(const PngImage& image, std::vector<uint8_t>* bytes, std::string* reason) {
    if (image.channels < 1 || image.channels > 4 || (image.bitDepth != 8 && image.bitDepth != 16)) {
        *reason = "unsupported layout";
        return false;
    }
    bytes->clear();
    bool encoded = false;
    if (image.bitDepth == 8) {
        std::vector<uint8_t> samples(image.samples.begin(), image.samples.end());
        encoded = stbi_write_png_to_func(appendBytes, bytes, image.columns, image.rows, image.channels, samples.data(),
                                         image.columns * image.channels) != 0;
    } else {
        *bytes = encodePng16(image);
        encoded = !bytes->empty();
    }
    if (!encoded) *reason = "cannot encode the image";
    return encoded;
}

bool writePng(const std::string& path, const PngImage& image, std::string* error) {
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!encodePng(image, &bytes, &reason)) {
        *error = "cannot write " + path + ": " + reason;
        return false;
    }
    if (!writeFile(path, bytes)) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}
