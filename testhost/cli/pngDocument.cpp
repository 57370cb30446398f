#include "testhost/cli/pngDocument.h"

#include <algorithm>

#include "hostapi/pluginHost.h"

uint16_t hostSampleOfPng16(uint16_t value) { return uint16_t((uint64_t(value) * 65536 + 65535) / 131070); }

uint16_t png16SampleOfHost(uint16_t value) {
    const uint64_t v = std::min<uint16_t>(value, 32768);
    return uint16_t((v * 131070 + 32768) / 65536);
}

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
        for (uint16_t& s : png.samples) s = std::min<uint16_t>(s, 255);
    }
    return png;
}
