// The PNG decoder on any bytes. The first byte chooses whether the chunks'
// CRCs are first made right, so that damage past the CRC check (headers,
// palettes, zlib streams, filters, interlacing) is reached as often as damage
// the CRCs catch. A file is either refused with a reason, by the header
// reading and the decoding alike, or decoded to samples that the encoder
// writes and the decoder reads back unchanged.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzzInput.h"
#include "png/pngFiles.h"

namespace {

// Larger images are fine but slow the fuzzer down without new paths.
constexpr size_t largestSampleCount = size_t(1) << 22;

uint32_t bigEndian32(const uint8_t* at) {
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
}

void repairCrcs(std::vector<uint8_t>& file) {
    size_t at = 8;
    while (at + 12 <= file.size()) {
        const uint32_t length = bigEndian32(&file[at]);
        if (length > file.size() - at - 12) return;
        const uint32_t crc = pngCrc(&file[at + 4], size_t(length) + 4);
        for (int i = 0; i < 4; ++i) file[at + 8 + length + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
        at += size_t(length) + 12;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<uint8_t> file(data + 1, data + size);
    if (data[0] & 1) repairCrcs(file);

    PngImage header;
    std::string reason;
    const bool readable = pngHeaderOf(file.data(), file.size(), &header, &reason);
    check(readable || !reason.empty());
    if (!readable) {
        PngImage image;
        std::string decodeReason;
        check(!decodePng(file.data(), file.size(), &image, &decodeReason) && !decodeReason.empty());
        return 0;
    }
    check(header.rows >= 1 && header.columns >= 1 && header.channels >= 1 && header.channels <= 4);
    check(header.bitDepth == 8 || header.bitDepth == 16);
    check(header.samples.empty());
    if (size_t(header.rows) * size_t(header.columns) * size_t(header.channels) > largestSampleCount) return 0;

    PngImage image;
    reason.clear();
    if (!decodePng(file.data(), file.size(), &image, &reason)) {
        check(!reason.empty());
        return 0;
    }
    check(image.rows == header.rows && image.columns == header.columns && image.channels == header.channels &&
          image.bitDepth == header.bitDepth);
    check(image.samples.size() == size_t(image.rows) * size_t(image.columns) * size_t(image.channels));
    const uint16_t largest = image.bitDepth == 16 ? 65535 : 255;
    for (uint16_t sample : image.samples) check(sample <= largest);

    std::vector<uint8_t> written;
    check(encodePng(image, &written, &reason));
    PngImage back;
    check(decodePng(written.data(), written.size(), &back, &reason));
    check(back.samples == image.samples && back.channels == image.channels && back.bitDepth == image.bitDepth);
    return 0;
}
