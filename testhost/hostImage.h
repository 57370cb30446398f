// The host's document: an image of interleaved planes, held as the plug-in
// sees it, so that requests are served by pointers into it: 8-bit samples
// one byte each (0..255), 16-bit samples an unsigned 16-bit value in the
// machine's byte order (0..32768 by the host convention).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

struct HostImage {
    int32_t rows = 0;
    int32_t columns = 0;
    int32_t planes = 0;
    int32_t bytesPerSample = 1;
    std::vector<uint8_t> bytes;
};

HostImage makeHostImage(int32_t rows, int32_t columns, int32_t planes, int32_t bytesPerSample);

inline size_t sampleCount(const HostImage& image) { return image.bytes.size() / size_t(image.bytesPerSample); }

inline size_t imageRowBytes(const HostImage& image) {
    return size_t(image.columns) * size_t(image.planes) * size_t(image.bytesPerSample);
}

inline size_t sampleIndex(const HostImage& image, int32_t row, int32_t column, int32_t plane) {
    return (size_t(row) * size_t(image.columns) + size_t(column)) * size_t(image.planes) + size_t(plane);
}

// Samples by their index in the interleaved order.
inline uint16_t sampleAtIndex(const HostImage& image, size_t index) {
    if (image.bytesPerSample == 1) return image.bytes[index];
    uint16_t value;
    std::memcpy(&value, image.bytes.data() + 2 * index, sizeof value);
    return value;
}

inline void setSampleAtIndex(HostImage& image, size_t index, uint16_t value) {
    if (image.bytesPerSample == 1) {
        image.bytes[index] = uint8_t(value);
    } else {
        std::memcpy(image.bytes.data() + 2 * index, &value, sizeof value);
    }
}

inline uint16_t sampleAt(const HostImage& image, int32_t row, int32_t column, int32_t plane) {
    return sampleAtIndex(image, sampleIndex(image, row, column, plane));
}

inline void setSample(HostImage& image, int32_t row, int32_t column, int32_t plane, uint16_t value) {
    setSampleAtIndex(image, sampleIndex(image, row, column, plane), value);
}

inline bool insideImage(const HostImage& image, int32_t row, int32_t column) {
    return row >= 0 && row < image.rows && column >= 0 && column < image.columns;
}
