#include "filter/kernel.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

KernelSettings kernelSettings(const FilterParameters& parameters) {
    const int32_t amount = std::max<int32_t>(parameters.amount, 0);
    const int32_t windowSize = 2 * amount + 1;
    // The integer product times 0.01, truncated: for Weight 0..100 this is
    // the integer quotient weight × area / 100. Formed in 64 bits because an
    // unchecked Amount and Weight overflow 32.
    const int64_t product = int64_t(parameters.weight) * windowSize * windowSize;
    const double copies = double(product) * 0.01;
    int32_t centreCopies = 0;
    if (copies >= double(std::numeric_limits<int32_t>::max())) {
        centreCopies = std::numeric_limits<int32_t>::max();
    } else if (copies > 0.0) {
        centreCopies = int32_t(copies);
    }
    const float thresholdLevel = float(double(parameters.threshold) * (1.0 / 255.0));
    return KernelSettings{windowSize, centreCopies, thresholdLevel};
}

int compareSamples(const void* a, const void* b) {
    const float difference = *static_cast<const float*>(a) - *static_cast<const float*>(b);
    if (difference < 0.0f) return -1;
    if (difference > 0.0f) return 1;
    return 0;
}

float weightedMiddleRank(const float* plane, int32_t width, int32_t height, int32_t column, int32_t row,
                         float* scratch, int32_t windowSize, int32_t centreCopies, float thresholdLevel) {
    const int32_t radius = windowSize / 2;
    // The window clipped to the plane: rows and columns outside it are left
    // out, in the same ascending order as an unclipped scan. 64-bit bounds
    // keep a radius of any size from overflowing.
    const int64_t firstRow = std::max<int64_t>(int64_t(row) - radius, 0);
    const int64_t lastRow = std::min<int64_t>(int64_t(row) + radius, int64_t(height) - 1);
    const int64_t firstColumn = std::max<int64_t>(int64_t(column) - radius, 0);
    const int64_t lastColumn = std::min<int64_t>(int64_t(column) + radius, int64_t(width) - 1);

    size_t count = 0;
    for (int64_t y = firstRow; y <= lastRow; ++y) {
        const float* line = plane + y * width;
        for (int64_t x = firstColumn; x <= lastColumn; ++x) {
            const float sample = line[x];
            // False for NaN, so an unordered sample is never admitted.
            if (thresholdLevel >= sample) scratch[count++] = sample;
        }
    }
    const float centre = plane[int64_t(row) * width + column];
    for (int32_t copy = 0; copy < centreCopies; ++copy) scratch[count++] = centre;
    if (count == 0) return centre;

    std::qsort(scratch, count, sizeof(float), compareSamples);
    return scratch[count / 2];
}
