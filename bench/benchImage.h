// The benchmarks' image: interleaved 8-bit or 16-bit samples with noise on
// smooth gradients, held by a FilterRecord as a host would hand it over.
#pragma once

#include <cstdint>
#include <vector>

#include "entry/globals.h"

struct BenchImage {
    int16_t imageMode;
    int16_t planes;
    int32_t width;
    int32_t height;
    int32_t bytesPerSample;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
};

struct BenchHost {
    FilterRecord record;
    Globals globals;
    int16_t result;
    FilterParameters parameters;
    FilterParameters* parameterData;
};

// The same samples for every call with the same layout.
const BenchImage& benchImage(int16_t imageMode, int16_t planes, int32_t width, int32_t height);

// A host over the image, filterArea the whole image; holds pointers into
// itself and into the image, so set it up in place.
void setUpBenchHost(BenchHost& host, BenchImage& image, FilterParameters parameters);
