/*
 * Converts between PNG images and host documents, whose 16-bit samples run from 0 to 32768 instead
 * of 65535. One pair of functions converts whole images sample by sample; documentOfPngBytes and
 * encodeDocument serve large files by decoding straight into the document and encoding row by row,
 * with both mappings looked up in tables.
 */
#include "testhost/cli/pngDocument.h"

#include <algorithm>
#include <new>
#include <vector>

#include "hostapi/pluginHost.h"

// Scales by 32768/65535; adding 65535, half the divisor, rounds to nearest. 65535 gives 32768, and
// 32768 gives 16384.
uint16_t hostSampleOfPng16(uint16_t value) { return uint16_t((uint64_t(value) * 65536 + 65535) / 131070); }

// Values above 32768 are clamped first, since their result would not fit 16 bits. 1 becomes 2 and
// 16384 becomes 32768, and hostSampleOfPng16 turns both back into the host value they came from.
uint16_t png16SampleOfHost(uint16_t value) {
    const uint64_t v = std::min<uint16_t>(value, 32768);
    return uint16_t((v * 131070 + 32768) / 65536);
}

// Two channels still count as grayscale and four as RGB: the alpha channel does not change the
// mode.
int16_t imageModeOfPng(const PngImage& png) {
    const bool colour = png.channels >= 3;
    if (png.bitDepth == 16) return colour ? plugInModeRGB48 : plugInModeGray16;
    return colour ? plugInModeRGBColor : plugInModeGrayScale;
}

HostImage documentOfPng(const PngImage& png) {
    HostImage document = makeHostImage(png.rows, png.columns, png.channels, png.bitDepth / 8);
    if (png.bitDepth == 16) {
        std::transform(png.samples.begin(), png.samples.end(), document.samples.begin(), hostSampleOfPng16);
    } else {
        document.samples = png.samples;
    }
    return document;
}

PngImage pngOfDocument(const HostImage& document) {
    PngImage png;
    png.rows = document.rows;
    png.columns = document.columns;
    png.channels = document.planes;
    png.bitDepth = document.bytesPerSample * 8;
    png.samples = document.samples;
    if (png.bitDepth == 16) {
        std::transform(png.samples.begin(), png.samples.end(), png.samples.begin(), png16SampleOfHost);
    } else {
        // Eight-bit samples also sit in 16-bit elements, so a larger value is possible and is
        // limited to 255 here.
        for (uint16_t& s : png.samples) s = std::min<uint16_t>(s, 255);
    }
    return png;
}

namespace {

// Sides of a host document are 16-bit coordinates.
constexpr int32_t largestDocumentSide = 32767;

// The 16-bit mappings by table: a division per sample is slow on large images.
const std::vector<uint16_t>& hostOfPng16Table() {
    // Built once, on first use. It has an entry for each 16-bit value, so a sample can index it
    // without a range check.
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
    // The samples land in the document itself, which avoids a second full-size buffer; after a
    // failure the partly filled document is replaced by an empty one.
    if (!decodePngInto(bytes, size, header, document->samples.data(), reason)) {
        *document = HostImage{};
        return false;
    }
    if (header.bitDepth == 16) {
        const std::vector<uint16_t>& table = hostOfPng16Table();
        for (uint16_t& s : document->samples) s = table[s];
    }
    return true;
}

bool encodeDocument(const HostImage& document, const PngByteSink& write, std::string* reason) {
    PngImage layout;
    layout.rows = document.rows;
    layout.columns = document.columns;
    layout.channels = document.planes;
    layout.bitDepth = document.bytesPerSample * 8;
    const size_t rowSamples = size_t(document.columns) * size_t(document.planes);
    const std::vector<uint16_t>& table = png16OfHostTable();
    const bool sixteen = layout.bitDepth == 16;
    // The encoder asks for one row at a time, so no converted copy of the whole image is needed.
    const PngRowSource rowOf = [&](int32_t row, uint16_t* samples) {
        const uint16_t* first = document.samples.data() + size_t(row) * rowSamples;
        for (size_t i = 0; i < rowSamples; ++i) samples[i] = sixteen ? table[first[i]] : std::min<uint16_t>(first[i], 255);
    };
    return encodePngRows(layout, rowOf, write, reason);
}
