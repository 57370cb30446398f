/*
 * Limits zoom levels by the preview frame's size and converts the scale to a percentage.
 */
#include "ui/zoomSteps.h"

#include <algorithm>

#include "preview/geometry.h"

namespace {

constexpr int32_t largestWindowExtent = 32767;

}  // namespace

int16_t largestZoomLevel(const Globals* globals) {
    const Rect& frame = globals->previewRect;
    // The 1 keeps an empty frame from dividing by zero below.
    const int32_t side = std::max({int32_t(frame.bottom) - frame.top, int32_t(frame.right) - frame.left, 1});
    // A side of 200 allows level 163.
    return int16_t(std::clamp(largestWindowExtent / side, 1, int32_t(largestLabelledZoomLevel)));
}

int16_t steppedZoomLevel(const Globals* globals, int32_t step) {
    const int32_t level = int32_t(globals->zoomLevel) + step;
    return int16_t(std::clamp(level, int32_t(smallestZoomLevel), int32_t(largestZoomLevel(globals))));
}

// Adding 0.5 before truncation rounds: 66.67 becomes 67.
int32_t zoomPercent(const Globals* globals) { return int32_t(100.0 / zoomScale(globals) + 0.5); }
