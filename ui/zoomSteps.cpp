#include "ui/zoomSteps.h"

#include <algorithm>

#include "preview/geometry.h"

namespace {

constexpr int32_t largestWindowExtent = 32767;

// A frame side of `frame` pixels shows `level` times as many image pixels
// at a level of 1 or more: the first such level that shows `extent`.
int32_t levelShowing(int32_t extent, int32_t frame) { return (std::max(extent, 1) + frame - 1) / frame; }

}  // namespace

int16_t largestZoomLevel(const Globals* globals) {
    const Rect& frame = globals->previewRect;
    const int32_t frameRows = std::max(int32_t(frame.bottom) - frame.top, 1);
    const int32_t frameColumns = std::max(int32_t(frame.right) - frame.left, 1);
    const Rect& area = globals->filterRecord->filterRect;
    const int32_t wholeInView = std::max(levelShowing(int32_t(area.bottom) - area.top, frameRows),
                                         levelShowing(int32_t(area.right) - area.left, frameColumns));
    const int32_t within16Bits = largestWindowExtent / std::max(frameRows, frameColumns);
    return int16_t(std::clamp(std::min(wholeInView, within16Bits), 1, int32_t(largestLabelledZoomLevel)));
}

int16_t steppedZoomLevel(const Globals* globals, int32_t step) {
    const int32_t level = int32_t(globals->zoomLevel) + step;
    return int16_t(std::clamp(level, int32_t(smallestZoomLevel), int32_t(largestZoomLevel(globals))));
}

// Adding 0.5 before truncation rounds: 66.67 becomes 67.
int32_t zoomPercent(const Globals* globals) { return int32_t(100.0 / zoomScale(globals) + 0.5); }
