// A PNG file as the host's document and back. 16-bit files hold 0..65535;
// the host's convention is 0..32768, so samples are mapped with rounding to
// nearest: v16 = round(v × 32768 / 65535) on reading and
// v = round(v16 × 65535 / 32768) on writing (halves round up). Every host
// value 0..32768 survives writing and reading back exactly; a file value
// comes back within 1 of itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "png/pngFiles.h"
#include "testhost/hostImage.h"

uint16_t hostSampleOfPng16(uint16_t value);
// Host values above 32768 are written as full scale.
uint16_t png16SampleOfHost(uint16_t value);

// Gray, RGB, Gray16 or RGB48 by channel count and depth; an alpha channel
// rides along as an extra plane and does not change the mode.
int16_t imageModeOfPng(const PngImage& png);

HostImage documentOfPng(const PngImage& png);
PngImage pngOfDocument(const HostImage& document);

// The same without a second copy of the samples: a file's bytes decoded
// straight into the document, for a header pngHeaderOf gave; and the
// document encoded row by row. Sides above 32767 pixels are refused, as no
// host document holds them.
bool documentOfPngBytes(const uint8_t* bytes, size_t size, const PngImage& header, HostImage* document,
                        std::string* reason);
bool encodeDocument(const HostImage& document, const PngByteSink& write, std::string* reason);

// Whole files, for soblen-host: header gets the file's layout (no samples);
// error names the file.
bool readPngDocument(const std::string& path, PngImage* header, HostImage* document, std::string* error);
bool writePngDocument(const std::string& path, const HostImage& document, std::string* error);
