#include "preview/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// The window's extent is held in 16 bits; a zoom level so large that the
// extent cannot be held there saturates instead of wrapping round.
int16_t windowExtent(int32_t frameExtent, double scale) {
    const double extent = std::ceil(double(frameExtent) * scale);
    if (!(extent < double(std::numeric_limits<int16_t>::max()))) return std::numeric_limits<int16_t>::max();
    if (extent < 0.0) return 0;
    return int16_t(extent);
}

// One axis of the window: first and last + 1 of `extent` image positions
// around `centre` on an image axis of `imageExtent`. The sums are formed in
// 32 bits: near the end of an image of 32767 rows, centre + extent / 2 does
// not fit in 16 bits, and wrapping there would defeat the clamping.
std::pair<int16_t, int16_t> windowAxis(int16_t extent, int16_t imageExtent, double centre) {
    int32_t first = 0;
    int32_t last = 0;
    if (extent > imageExtent) {
        first = (int32_t(imageExtent) - extent) / 2;
        last = first + extent;
    } else {
        first = int32_t(roundHalfAway(centre - double(extent / 2)));
        last = first + extent;
        if (first < 0) {
            first = 0;
            last = extent;
        }
        if (last > imageExtent) {
            last = imageExtent;
            first = last - extent;
        }
    }
    return {int16_t(first), int16_t(last)};
}

// One axis of a drag: the new centre for a movement of `delta` preview pixels.
double pannedCentre(double centre, double windowExtent, int16_t imageExtent, int32_t delta, double scale) {
    if (windowExtent > double(imageExtent)) return double(imageExtent / 2);
    const double low = std::trunc(windowExtent * 0.5);
    const double high = std::trunc(double(imageExtent) - windowExtent * 0.5);
    double moved = centre - double(delta) * scale;
    if (moved < low) moved = low;
    if (moved > high) moved = high;
    return moved;
}

}  // namespace

double zoomScale(const Globals* globals) {
    const int16_t level = globals->zoomLevel;
    if (level >= 1) return double(level);
    return 1.0 / double(2 - int32_t(level));
}

void computeViewWindow(const Globals* globals, Rect* window) {
    const FilterRecord* record = globals->filterRecord;
    const Rect& frame = globals->previewRect;
    const double scale = zoomScale(globals);
    const int16_t width = windowExtent(int32_t(frame.right) - frame.left, scale);
    const int16_t height = windowExtent(int32_t(frame.bottom) - frame.top, scale);
    const auto rows = windowAxis(height, record->imageSize.v, globals->viewCenterV);
    const auto columns = windowAxis(width, record->imageSize.h, globals->viewCenterH);
    *window = Rect{rows.first, columns.first, rows.second, columns.second};
}

void panView(Globals* globals, int32_t dx, int32_t dy) {
    const FilterRecord* record = globals->filterRecord;
    const Rect& frame = globals->previewRect;
    const double scale = zoomScale(globals);
    const double windowWidth = double(int32_t(frame.right) - frame.left) * scale;
    const double windowHeight = double(int32_t(frame.bottom) - frame.top) * scale;
    globals->viewCenterV = pannedCentre(globals->viewCenterV, windowHeight, record->imageSize.v, dy, scale);
    globals->viewCenterH = pannedCentre(globals->viewCenterH, windowWidth, record->imageSize.h, dx, scale);
}

void intersectRect(Rect* out, const Rect* a, const Rect* b) {
    const int16_t aTop = std::min(a->top, a->bottom), aBottom = std::max(a->top, a->bottom);
    const int16_t aLeft = std::min(a->left, a->right), aRight = std::max(a->left, a->right);
    const int16_t bTop = std::min(b->top, b->bottom), bBottom = std::max(b->top, b->bottom);
    const int16_t bLeft = std::min(b->left, b->right), bRight = std::max(b->left, b->right);
    int16_t left = std::max(aLeft, bLeft);
    int16_t right = std::min(aRight, bRight);
    if (left >= right) left = right = 0;
    int16_t top = std::max(aTop, bTop);
    int16_t bottom = std::min(aBottom, bBottom);
    if (top >= bottom) top = bottom = 0;
    *out = Rect{top, left, bottom, right};
}
