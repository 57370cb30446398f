/*
 * Reads a PNG file into memory and decodes it with stb_image, whose implementation is compiled
 * into this source file. readPng loads the bytes and passes them to decodePng, which first calls
 * pngHeaderOf to fill in the dimensions and choose between the 8-bit and 16-bit loaders. Decoded
 * samples are then widened to 16 bits in one common vector. Failures travel back as a reason, to
 * which readPng adds the path.
 */
#include <cstdio>

#include "testhost/cli/pngFiles.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace {

bool readFile(const std::string& path, std::vector<uint8_t>* bytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    uint8_t block[65536];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes->insert(bytes->end(), block, block + got);
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart, so a
    // partly read file is not taken for a whole one.
    const bool complete = std::ferror(file) == 0;
    std::fclose(file);
    return complete;
}

}  // namespace

bool pngHeaderOf(const uint8_t* bytes, size_t size, PngImage* header, std::string* reason) {
    int columns = 0, rows = 0, channels = 0;
    // stb takes the length as an int, so the size is checked before the cast.
    if (size > size_t(INT32_MAX) || stbi_info_from_memory(bytes, int(size), &columns, &rows, &channels) == 0) {
        const char* why = stbi_failure_reason();
        *reason = why ? why : "not a PNG file";
        return false;
    }
    header->rows = rows;
    header->columns = columns;
    header->channels = channels;
    // Depths below 8 bits are recorded as 8, since stb expands them to that when it decodes.
    header->bitDepth = stbi_is_16_bit_from_memory(bytes, int(size)) ? 16 : 8;
    header->samples.clear();
    return true;
}

bool decodePng(const uint8_t* bytes, size_t size, PngImage* image, std::string* reason) {
    // This also bounds size to what an int holds, which the casts below rely on.
    if (!pngHeaderOf(bytes, size, image, reason)) return false;
    int columns = 0, rows = 0, channels = 0;
    const bool sixteen = image->bitDepth == 16;
    // The final 0 asks stb to keep the file's own channel count and not convert to another.
    void* pixels = sixteen ? static_cast<void*>(stbi_load_16_from_memory(bytes, int(size), &columns, &rows, &channels, 0))
                           : static_cast<void*>(stbi_load_from_memory(bytes, int(size), &columns, &rows, &channels, 0));
    if (pixels == nullptr) {
        const char* why = stbi_failure_reason();
        *reason = why ? why : "cannot decode";
        return false;
    }
    const size_t count = size_t(rows) * size_t(columns) * size_t(channels);
    image->samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // Widened without scaling: an 8-bit 255 stays 255 and does not become 65535.
        image->samples[i] = sixteen ? static_cast<const uint16_t*>(pixels)[i] : static_cast<const uint8_t*>(pixels)[i];
    }
    stbi_image_free(pixels);
    return true;
}

bool readPng(const std::string& path, PngImage* image, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!readFile(path, &bytes)) {
        *error = "cannot read " + path;
        return false;
    }
    std::string reason;
    if (!decodePng(bytes.data(), bytes.size(), image, &reason)) {
        *error = "cannot read " + path + ": " + reason;
        return false;
    }
    return true;
}
