/*
 * Computes the expected result of a filter run in two ways, one sorting integer samples and one
 * calling the reference kernel on floats. Both copy the document, walk the filtered planes over
 * the area and replace samples only there, so the rest stays comparable byte for byte. They read
 * from the original and write to the copy, so a result never feeds into a neighbour's window.
 */
#include "tests/module/referenceFilter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "filter/filterPass.h"
#include "filter/kernel.h"

namespace {

// Planes beyond maxFilteredPlanes keep their original samples.
int32_t filteredPlanes(const HostImage& image) { return std::min(image.planes, maxFilteredPlanes); }

uint16_t sampleOfFloat(float f, int32_t bytesPerSample) {
    const double fullScale = bytesPerSample == 2 ? 32768.0 : 255.0;
    const double x = double(f) * fullScale;
    const double rounded = x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
    return uint16_t(std::clamp(rounded, 0.0, fullScale));
}

float floatOfSample(uint16_t v, int32_t bytesPerSample) {
    return bytesPerSample == 2 ? float(v) / 32768.0f : float(double(v) * (1.0 / 255.0));
}

}  // namespace

HostImage plainMedianByBruteForce(const HostImage& image, const Rect& area, int32_t amount) {
    HostImage result = image;
    std::vector<uint16_t> window;
    for (int32_t p = 0; p < filteredPlanes(image); ++p) {
        for (int32_t row = area.top; row < area.bottom; ++row) {
            for (int32_t column = area.left; column < area.right; ++column) {
                window.clear();
                // The window shrinks at the border of the area. With amount 2 it holds 25 samples
                // inside and 9 in a corner, giving index 12 or 4; an even count, such as 20, takes
                // the upper of the two middle values.
                const int32_t top = std::max<int32_t>(row - amount, area.top);
                const int32_t bottom = std::min<int32_t>(row + amount + 1, area.bottom);
                const int32_t left = std::max<int32_t>(column - amount, area.left);
                const int32_t right = std::min<int32_t>(column + amount + 1, area.right);
                for (int32_t y = top; y < bottom; ++y) {
                    for (int32_t x = left; x < right; ++x) window.push_back(sampleAt(image, y, x, p));
                }
                std::sort(window.begin(), window.end());
                setSample(result, row, column, p, window[window.size() / 2]);
            }
        }
    }
    return result;
}

HostImage filteredByReferenceKernel(const HostImage& image, const Rect& area, const FilterParameters& parameters) {
    HostImage result = image;
    const KernelSettings settings = kernelSettings(parameters);
    const int32_t width = area.right - area.left;
    const int32_t height = area.bottom - area.top;
    // The plane holds the area alone, so the kernel gets the area's edges as the image's edges and
    // cannot see samples outside it.
    std::vector<float> plane(size_t(width) * size_t(height));
    // Room for a full square window plus the extra copies of the centre sample, and one element
    // more.
    std::vector<float> scratch(size_t(settings.centreCopies) + size_t(settings.windowSize) * settings.windowSize + 1);
    const int32_t bps = image.bytesPerSample;
    for (int32_t p = 0; p < filteredPlanes(image); ++p) {
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                plane[size_t(y) * width + x] = floatOfSample(sampleAt(image, area.top + y, area.left + x, p), bps);
            }
        }
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const float f = weightedMiddleRank(plane.data(), width, height, x, y, scratch.data(),
                                                   settings.windowSize, settings.centreCopies, settings.thresholdLevel);
                setSample(result, area.top + y, area.left + x, p, sampleOfFloat(f, bps));
            }
        }
    }
    return result;
}
