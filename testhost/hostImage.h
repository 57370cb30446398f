// The host's document: an image of interleaved planes, each sample held as
// an unsigned 16-bit value whatever the depth (8-bit images use 0..255,
// 16-bit images 0..32768 by the host convention).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct HostImage {
    int32_t rows = 0;
    int32_t columns = 0;
    int32_t planes = 0;
    int32_t bytesPerSample = 1;
    std::vector<uint16_t> samples;
};

HostImage makeHostImage(int32_t rows, int32_t columns, int32_t planes, int32_t bytesPerSample);

inline size_t sampleIndex(const HostImage& image, int32_t row, int32_t column, int32_t plane) {
    return (size_t(row) * size_t(image.columns) + size_t(column)) * size_t(image.planes) + size_t(plane);
}

inline uint16_t sampleAt(const HostImage& image, int32_t row, int32_t column, int32_t plane) {
    return image.samples[sampleIndex(image, row, column, plane)];
}

inline void setSample(HostImage& image, int32_t row, int32_t column, int32_t plane, uint16_t value) {
    image.samples[sampleIndex(image, row, column, plane)] = value;
}

inline bool insideImage(const HostImage& image, int32_t row, int32_t column) {
    return row >= 0 && row < image.rows && column >= 0 && column < image.columns;
}
