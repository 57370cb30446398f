/*
 * Writes PNG files in two ways. An image is encoded completely in memory before its file is
 * opened, so a failed encoding leaves an existing file as it was. A document is encoded through a
 * sink that passes its bytes on to the open file.
 */
#include <cstdio>

#include "tools/soblen-host/pngDocument.h"
#include "png/pngFiles.h"

bool writePng(const std::string& path, const PngImage& image, std::string* error) {
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!encodePng(image, &bytes, &reason)) {
        *error = "cannot write " + path + ": " + reason;
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that it runs even after a short write; it also flushes buffered
    // bytes, so its failure counts as a failed write.
    if (file != nullptr) written = std::fclose(file) == 0 && written;
    if (!written) *error = "cannot write " + path;
    return written;
}

bool writePngDocument(const std::string& path, const HostImage& document, std::string* error) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *error = "cannot write " + path;
        return false;
    }
    std::string reason;
    const PngByteSink write = [&](const uint8_t* bytes, size_t size) {
        return std::fwrite(bytes, 1, size, file) == size;
    };
    bool written = encodeDocument(document, write, &reason);
    written = std::fclose(file) == 0 && written;
    if (!written) *error = "cannot write " + path + (reason.empty() ? "" : ": " + reason);
    return written;
}
