/*
 * Encodes the whole image before opening the path, so an image that cannot be encoded leaves an
 * existing file untouched.
 */
#include <cstdio>

#include "testhost/cli/pngFiles.h"

bool writePng(const std::string& path, const PngImage& image, std::string* error) {
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!encodePng(image, &bytes, &reason)) {
        *error = "cannot write " + path + ": " + reason;
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes buffered bytes, so a write error may first appear here.
    if (file != nullptr) written = std::fclose(file) == 0 && written;
    if (!written) *error = "cannot write " + path;
    return written;
}
