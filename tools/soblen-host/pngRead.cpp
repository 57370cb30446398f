/*
 * Loads a whole file into memory and decodes the PNG from there, either into a plain image or
 * straight into a host document. Both readers share one file loader and differ in the decoding
 * that follows. On failure they return false with a message naming the path, and add the decoder's
 * reason when the bytes could be read but not decoded.
 */
#include <cstdio>

#include "tools/soblen-host/pngDocument.h"
#include "png/pngFiles.h"

namespace {

bool readFile(const std::string& path, std::vector<uint8_t>* bytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    // Room for the whole file at once, so that growing never holds it twice.
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        // ftell gives -1 on failure; then, as for size 0, nothing is reserved and the loop below
        // simply grows the vector.
        if (size > 0) bytes->reserve(size_t(size));
        std::rewind(file);
    }
    uint8_t block[65536];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes->insert(bytes->end(), block, block + got);
    // fread returns 0 at the end of the file and on an error alike, so ferror has to tell the two
    // apart.
    const bool complete = std::ferror(file) == 0;
    std::fclose(file);
    return complete;
}

}  // namespace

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

bool readPngDocument(const std::string& path, PngImage* header, HostImage* document, std::string* error) {
    std::string reason;
    bool read = false;
    {
        // The file's bytes are let go as soon as the document holds the samples.
        std::vector<uint8_t> bytes;
        if (!readFile(path, &bytes)) {
            *error = "cannot read " + path;
            return false;
        }
        // The header comes first because decoding the samples needs it; if it fails, && skips the
        // decoding and its reason stands.
        read = pngHeaderOf(bytes.data(), bytes.size(), header, &reason) &&
               documentOfPngBytes(bytes.data(), bytes.size(), *header, document, &reason);
    }
    if (!read) *error = "cannot read " + path + ": " + reason;
    return read;
}
