/*
 * Converts between PNG images and host documents. Samples of 8 bits pass unchanged, while 16-bit
 * ones are mapped between PNG's 0 to 65535 and the host's 0 to 32768. One pair of functions works
 * on decoded images; the other decodes PNG bytes straight into a document and encodes a document
 * row by row. The second pair uses tables filled by the same two sample functions, so both routes
 * give equal values.
 */
#include "tools/soblen-host/pngDocument.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "hostapi/pluginHost.h"

// Scales by 32768/65535 and rounds to the nearest: adding half the divisor before dividing does
// the rounding. 65535 gives 32768, and 1 gives 1.
uint16_t hostSampleOfPng16(uint16_t value) { return uint16_t((uint64_t(value) * 65536 + 65535) / 131070); }

uint16_t png16SampleOfHost(uint16_t value) {
    // Values above 32768 are outside the host's range and count as full; unclamped, the result
    // would not fit in 16 bits. A host value survives the trip to PNG and back: 1 becomes 2, then
    // 1 again.
    const uint64_t v = std::min<uint16_t>(value, 32768);
    return uint16_t((v * 131070 + 32768) / 65536);
}

int16_t imageModeOfPng(const PngImage& png) {
    // Three channels or more count as colour, fewer as grey, so an extra channel does not change
    // the mode.
    const bool colour = png.channels >= 3;
    if (png.bitDepth == 16) return colour ? plugInModeRGB48 : plugInModeGray16;
    return colour ? plugInModeRGBColor : plugInModeGrayScale;
}

HostImage documentOfPng(const PngImage& png) {
    HostImage document = makeHostImage(png.rows, png.columns, png.channels, png.bitDepth / 8);
    const bool sixteen = png.bitDepth == 16;
    for (size_t i = 0; i < png.samples.size(); ++i) {
        setSampleAtIndex(document, i, sixteen ? hostSampleOfPng16(png.samples[i]) : png.samples[i]);
    }
    return document;
}

PngImage pngOfDocument(const HostImage& document) {
    PngImage png;
    png.rows = document.rows;
    png.columns = document.columns;
    png.channels = document.planes;
    png.bitDepth = document.bytesPerSample * 8;
    png.samples.resize(sampleCount(document));
    for (size_t i = 0; i < png.samples.size(); ++i) {
        const uint16_t value = sampleAtIndex(document, i);
        png.samples[i] = png.bitDepth == 16 ? png16SampleOfHost(value) : value;
    }
    return png;
}

namespace {

// Sides of a host document are 16-bit coordinates.
constexpr int32_t largestDocumentSide = 32767;

// The 16-bit mappings by table: a division per sample is slow on large images.
const std::vector<uint16_t>& hostOfPng16Table() {
    // Built once, on first use; the language makes other threads wait until a static local is
    // ready.
    static const std::vector<uint16_t> table = [] {
        std::vector<uint16_t> t(65536);
        for (uint32_t v = 0; v < t.size(); ++v) t[v] = hostSampleOfPng16(uint16_t(v));
        return t;
    }();
    return table;
}

const std::vector<uint16_t>& png16OfHostTable() {
    static const std::vector<uint16_t> table = [] {
        std::vector<uint16_t> t(65536);
        for (uint32_t v = 0; v < t.size(); ++v) t[v] = png16SampleOfHost(uint16_t(v));
        return t;
    }();
    return table;
}

std::string sizeText(const PngImage& header) {
    return std::to_string(header.columns) + " x " + std::to_string(header.rows) + " pixels";
}

}  // namespace

bool documentOfPngBytes(const uint8_t* bytes, size_t size, const PngImage& header, HostImage* document,
                        std::string* reason) {
    // Checked before the allocation, so an oversized header costs no memory.
    if (header.rows > largestDocumentSide || header.columns > largestDocumentSide) {
        *reason = "image of " + sizeText(header) + " is larger than 32767 pixels on a side";
        return false;
    }
    try {
        *document = makeHostImage(header.rows, header.columns, header.channels, header.bitDepth / 8);
    } catch (const std::bad_alloc&) {
        *reason = "not enough memory for an image of " + sizeText(header);
        return false;
    }
    // The document's storage is the allocator's, aligned for 16-bit values.
    uint8_t* target = document->bytes.data();
    // Decoding writes into the document's own storage, so no second copy of the pixels is needed.
    const bool decoded = header.bitDepth == 16
                             ? decodePngInto(bytes, size, header, reinterpret_cast<uint16_t*>(target), reason)
                             : decodePngInto(bytes, size, header, target, reason);
    // A failed decode may leave some rows written; the empty document drops them and frees their
    // memory.
    if (!decoded) {
        *document = HostImage{};
        return false;
    }
    if (header.bitDepth == 16) {
        const std::vector<uint16_t>& table = hostOfPng16Table();
        uint16_t* samples = reinterpret_cast<uint16_t*>(target);
        // Maps in place, and must run exactly once: a second pass would halve the values again.
        for (size_t i = 0, count = sampleCount(*document); i < count; ++i) samples[i] = table[samples[i]];
    }
    return true;
}

bool encodeDocument(const HostImage& document, const PngByteSink& write, std::string* reason) {
    PngImage layout;
    layout.rows = document.rows;
    layout.columns = document.columns;
    layout.channels = document.planes;
    layout.bitDepth = document.bytesPerSample * 8;
    const size_t rowBytes = imageRowBytes(document);
    const size_t rowSamples = size_t(document.columns) * size_t(document.planes);
    const std::vector<uint16_t>& table = png16OfHostTable();
    // Supplies one packed row at a time, so the encoder needs no converted copy of the whole
    // image. It refers to local variables and is valid only during this call.
    const PngRowSource rowOf = [&](int32_t row, uint8_t* packed) {
        const uint8_t* first = document.bytes.data() + size_t(row) * rowBytes;
        if (layout.bitDepth == 8) {
            std::memcpy(packed, first, rowBytes);
            return;
        }
        const uint16_t* samples = reinterpret_cast<const uint16_t*>(first);
        for (size_t i = 0; i < rowSamples; ++i) {
            const uint16_t value = table[samples[i]];
            // PNG stores the high byte first, whatever the machine's order: host value 16384 maps
            // to 32768 and is written as 0x80, 0x00.
            packed[2 * i] = uint8_t(value >> 8);
            packed[2 * i + 1] = uint8_t(value);
        }
    };
    return encodePngRows(layout, rowOf, write, reason);
}
