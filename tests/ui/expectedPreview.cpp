/*
 * Maps frame pixels back to image pixels one axis at a time and reads the samples found there. The
 * zoom level becomes a scale, scale and centre give a span of image positions, and that span
 * becomes one source index per frame position. A picture combines the row and column tables, while
 * the window needs the spans alone. Nothing is kept between calls; a drag changes the caller's
 * view, so it has to be applied before the picture after it is computed.
 */
#include "tests/ui/expectedPreview.h"

#include <cmath>

#include "tests/module/referenceFilter.h"

namespace {

// Image pixels per frame pixel: level 3 gives 3, level 1 gives 1, level 0 gives 1/2 and level -10
// gives 1/12, which is 1200 %.
double scaleOf(int16_t level) { return level >= 1 ? double(level) : 1.0 / (2.0 - level); }

int32_t roundedHalfAway(double x) { return int32_t(x >= 0.0 ? x + 0.5 : x - 0.5); }

struct Span {
    int32_t first;
    int32_t last;
};

Span windowSpan(int32_t frame, int32_t imageExtent, double centre, double scale) {
    const int32_t extent = int32_t(std::ceil(frame * scale));
    // A window larger than the image ignores the view centre: an extent of 25 over 20 pixels
    // starts at -5 / 2 = -2 and ends at 23.
    if (extent > imageExtent) {
        const int32_t first = (imageExtent - extent) / 2;
        return {first, first + extent};
    }
    Span span{roundedHalfAway(centre - double(extent / 2)), 0};
    span.last = span.first + extent;
    if (span.first < 0) span = {0, extent};
    if (span.last > imageExtent) span = {imageExtent - extent, imageExtent};
    return span;
}

// The image position each frame position shows along one axis, -1 where
// the frame shows the margin around a small image.
std::vector<int32_t> axisSource(int32_t frame, int32_t imageExtent, double centre, double scale) {
    const Span span = windowSpan(frame, imageExtent, centre, scale);
    std::vector<int32_t> source(size_t(frame), -1);
    const int32_t replication = roundedHalfAway(1.0 / scale);
    int32_t count = frame;
    int32_t offset = 0;
    int32_t origin = span.first;
    if (span.last - span.first > imageExtent) {
        // At scale 3, 20 image pixels fill 7 frame positions, the last reading 6 * 3 = 18; the
        // positions around them keep -1.
        count = roundedHalfAway(imageExtent / scale);
        offset = (frame - count) / 2;
        origin = 0;
    }
    for (int32_t i = 0; i < count; ++i) {
        // Enlarged, the index comes from integer division, because i * scale with a scale like
        // 1/12 could round to just below a whole number.
        source[size_t(offset + i)] = origin + (replication >= 2 ? i / replication : int32_t(i * scale));
    }
    return source;
}

uint8_t shownByte(uint16_t sample, int32_t bytesPerSample) {
    if (bytesPerSample == 1) return uint8_t(sample);
    // 32768 shifted by 7 is 256, which would wrap to 0 in a byte, so it is capped at 255.
    return sample >= 32768 ? 255 : uint8_t(sample >> 7);
}

}  // namespace

Rect expectedWindow(const HostImage& image, const PreviewView& view) {
    const double scale = scaleOf(view.zoomLevel);
    const Span rows = windowSpan(view.frameHeight, image.rows, view.centreV, scale);
    const Span columns = windowSpan(view.frameWidth, image.columns, view.centreH, scale);
    return Rect{int16_t(rows.first), int16_t(columns.first), int16_t(rows.last), int16_t(columns.last)};
}

std::vector<uint8_t> expectedPicture(const HostImage& shown, const PreviewView& view) {
    const double scale = scaleOf(view.zoomLevel);
    const std::vector<int32_t> rows = axisSource(view.frameHeight, shown.rows, view.centreV, scale);
    const std::vector<int32_t> columns = axisSource(view.frameWidth, shown.columns, view.centreH, scale);
    std::vector<uint8_t> picture;
    picture.reserve(size_t(view.frameWidth) * view.frameHeight * shown.planes);
    for (int32_t row : rows) {
        for (int32_t column : columns) {
            for (int32_t plane = 0; plane < shown.planes; ++plane) {
                const bool inside = row >= 0 && column >= 0;
                picture.push_back(inside ? shownByte(sampleAt(shown, row, column, plane), shown.bytesPerSample) : 0);
            }
        }
    }
    return picture;
}

std::vector<uint8_t> expectedFilteredPicture(const HostImage& image, const Rect& filterRect, const PreviewView& view,
                                             const FilterParameters& parameters) {
    return expectedPicture(filteredByReferenceKernel(image, filterRect, parameters), view);
}

void expectedPan(const HostImage& image, PreviewView* view, int32_t dx, int32_t dy) {
    const double scale = scaleOf(view->zoomLevel);
    auto pan = [scale](double centre, double windowExtent, int32_t imageExtent, int32_t delta) {
        if (windowExtent > imageExtent) return double(imageExtent / 2);
        const double low = std::trunc(windowExtent * 0.5);
        const double high = std::trunc(imageExtent - windowExtent * 0.5);
        // Dragging right moves the view left: 420 frame pixels at scale 1/12 take 35 columns off
        // the centre.
        double moved = centre - delta * scale;
        if (moved < low) moved = low;
        if (moved > high) moved = high;
        return moved;
    };
    view->centreV = pan(view->centreV, view->frameHeight * scale, image.rows, dy);
    view->centreH = pan(view->centreH, view->frameWidth * scale, image.columns, dx);
}
