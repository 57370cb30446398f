#include "testhost/cli/pngFiles.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

bool readPng(const std::string& path, PngImage* image, std::string* error) {
    int columns = 0, rows = 0, channels = 0;
    const bool sixteen = stbi_is_16_bit(path.c_str()) != 0;
    void* pixels = sixteen ? static_cast<void*>(stbi_load_16(path.c_str(), &columns, &rows, &channels, 0))
                           : static_cast<void*>(stbi_load(path.c_str(), &columns, &rows, &channels, 0));
    if (pixels == nullptr) {
        const char* reason = stbi_failure_reason();
        *error = "cannot read " + path + ": " + (reason ? reason : "unknown reason");
        return false;
    }
    image->rows = rows;
    image->columns = columns;
    image->channels = channels;
    image->bitDepth = sixteen ? 16 : 8;
    const size_t count = size_t(rows) * size_t(columns) * size_t(channels);
    image->samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        image->samples[i] = sixteen ? static_cast<const uint16_t*>(pixels)[i] : static_cast<const uint8_t*>(pixels)[i];
    }
    stbi_image_free(pixels);
    return true;
}
