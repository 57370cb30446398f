#include "preview/renderer.h"

#include <algorithm>
#include <cstring>

#include "entry/workMemory.h"
#include "filter/filterPass.h"
#include "preview/geometry.h"

namespace {

constexpr double maskToUnit = 0.00392156862745098;  // 1 / 255
// A transparency that could not be taken, and a floating selection without a
// selection mask, show the pixels opaque.
constexpr uint8_t opaque = 255;

// How one axis of the frame maps onto the image: `count` frame positions
// from `offset` on show the image from `origin` on.
struct AxisLayout {
    int32_t count;
    int32_t offset;
    int32_t origin;
};

// The image position shown at frame position i from the axis origin:
// i div replication when enlarging, i × step otherwise.
struct AxisStep {
    int32_t replication;
    int32_t step;
};

int64_t imageOffset(int32_t i, const AxisStep& a) {
    return a.replication >= 2 ? i / a.replication : int64_t(i) * a.step;
}

AxisLayout axisLayout(int32_t frameExtent, int32_t windowFirst, int32_t windowLast, int32_t imageExtent,
                      double scale) {
    if (windowLast - windowFirst > imageExtent) {
        const int32_t count = int32_t(roundHalfAway(double(imageExtent) / scale));
        return AxisLayout{count, (frameExtent - count) / 2, 0};
    }
    return AxisLayout{frameExtent, 0, windowFirst};
}

// Keeps every position the layout addresses inside the image and the frame.
// Only a window that had to saturate at an extreme zoom level needs this.
void keepInside(AxisLayout* layout, int32_t frameExtent, int32_t imageExtent, const AxisStep& a) {
    if (layout->offset < 0 || layout->origin < 0 || layout->origin >= imageExtent) {
        layout->count = 0;
        return;
    }
    const int64_t room = int64_t(imageExtent) - layout->origin;
    const int64_t imageFit = a.replication >= 2 ? room * a.replication : (room + a.step - 1) / a.step;
    const int64_t frameFit = int64_t(frameExtent) - layout->offset;
    layout->count = int32_t(std::min<int64_t>({layout->count, imageFit, frameFit}));
}

uint32_t sampleAt(const uint8_t* samples, int64_t index, bool sixteenBit) {
    if (!sixteenBit) return samples[index];
    uint16_t value = 0;
    std::memcpy(&value, samples + index * 2, sizeof(value));
    return value;
}

uint8_t shownSixteenBit(uint32_t sample) { return sample >= 32768 ? 255 : uint8_t(sample >> 7); }

struct PixelRules {
    int32_t planes;
    bool sixteenBit;
    bool useMask;
    bool blend;
    bool withTransparency;
};

// One preview pixel from the image pixel at column x of the given rows.
void shadePixel(const PixelRules& rules, const uint8_t* inRow, const uint8_t* srcRow, const uint8_t* maskRow,
                const uint8_t* transparencyRow, int64_t x, uint8_t* out, uint8_t* outMask) {
    const int64_t first = x * rules.planes;
    const uint8_t maskByte = rules.useMask ? maskRow[x] : opaque;
    const double m = double(maskByte) * maskToUnit;
    const double keep = 1.0 - m;
    for (int32_t k = 0; k < rules.planes; ++k) {
        const uint32_t in = sampleAt(inRow, first + k, rules.sixteenBit);
        const uint32_t src = sampleAt(srcRow, first + k, rules.sixteenBit);
        if (!rules.sixteenBit) {
            out[k] = rules.blend ? uint8_t(int32_t(double(in) * keep + double(src) * m)) : uint8_t(src);
        } else if (rules.blend) {
            const double v = double(in >> 7) * keep + double(src >> 7) * m;
            out[k] = uint8_t(std::min<int64_t>(roundHalfAway(v), 255));
        } else {
            out[k] = shownSixteenBit(src);
        }
    }
    *outMask = maskByte;
    if (rules.withTransparency) out[rules.planes] = transparencyRow != nullptr ? transparencyRow[x] : opaque;
}

// The preview pixels of a row without selection or transparency, every
// step-th image pixel from column x on.
void shadeRowPlainly(const PixelRules& rules, const uint8_t* srcRow, int64_t x, int32_t step, int32_t count,
                     uint8_t* out, uint8_t* outMask) {
    const int32_t planes = rules.planes;
    const int64_t stride = int64_t(step) * planes;
    int64_t first = x * planes;
    if (!rules.sixteenBit) {
        for (int32_t c = 0; c < count; ++c, first += stride, out += planes) {
            for (int32_t k = 0; k < planes; ++k) out[k] = srcRow[first + k];
        }
    } else {
        for (int32_t c = 0; c < count; ++c, first += stride, out += planes) {
            for (int32_t k = 0; k < planes; ++k) out[k] = shownSixteenBit(sampleAt(srcRow, first + k, true));
        }
    }
    std::memset(outMask, opaque, size_t(count));
}

// The area a filtered render filters: the visible part of filterRect grown
// by the window radius and clipped to filterRect again, so that every shown
// sample sees the same neighbours as in the filtering run, which clips its
// windows only at filterRect's edges.
Rect filteredAreaFor(const Globals* globals, const Rect& window) {
    const FilterRecord* record = globals->filterRecord;
    const Rect& bounds = record->filterRect;
    Rect visible{};
    intersectRect(&visible, &window, &bounds);
    if (visible.top >= visible.bottom || visible.left >= visible.right) return visible;
    const FilterParameters* parameters = parameterBlock(record);
    const int32_t radius = parameters != nullptr ? std::max<int32_t>(parameters->amount, 0) : 0;
    auto grown = [radius](int16_t edge, int32_t direction, int16_t first, int16_t last) {
        return int16_t(std::clamp<int32_t>(int32_t(edge) + direction * radius, first, last));
    };
    return Rect{grown(visible.top, -1, bounds.top, bounds.bottom), grown(visible.left, -1, bounds.left, bounds.right),
                grown(visible.bottom, +1, bounds.top, bounds.bottom),
                grown(visible.right, +1, bounds.left, bounds.right)};
}

// Reduced by a whole step, the frame shows every step-th row of the image,
// and the pass filters those rows of the area alone.
OSErr runVisiblePass(Globals* globals, const Rect& window, const AxisLayout& rows, const AxisStep& step,
                     OSErr statusBefore) {
    globals->filterArea = filteredAreaFor(globals, window);
    const Rect& area = globals->filterArea;
    if (step.replication >= 2 || step.step < 2 || rows.count <= 0) return runFilterPass(globals, statusBefore);
    const int32_t firstShown = std::max<int32_t>((area.top - rows.origin + step.step - 1) / step.step, 0);
    const int32_t endShown = std::min<int32_t>((area.bottom - rows.origin + step.step - 1) / step.step, rows.count);
    const PassRows shown{rows.origin + firstShown * step.step - area.top, step.step,
                         std::max(endShown - firstShown, 0)};
    return runFilterPassOnRows(globals, shown, statusBefore);
}

}  // namespace

OSErr renderPreview(Globals* globals, bool withFilter, OSErr statusBefore) {
    FilterRecord* record = globals->filterRecord;
    if (globals->previewPixels == nullptr || globals->previewMask == nullptr) return statusBefore;
    const int32_t width = int32_t(globals->previewRect.right) - globals->previewRect.left;
    const int32_t height = int32_t(globals->previewRect.bottom) - globals->previewRect.top;
    const bool sixteenBit = isSixteenBitMode(record->imageMode);
    const int32_t planes = record->planes;
    const int32_t previewBytes = planes + (globals->hasTransparency != 0 ? 1 : 0);
    const double scale = zoomScale(globals);
    const AxisStep step{int32_t(roundHalfAway(1.0 / scale)), int32_t(scale)};
    Rect window{};
    computeViewWindow(globals, &window);
    AxisLayout rows = axisLayout(height, window.top, window.bottom, record->imageSize.v, scale);
    AxisLayout columns = axisLayout(width, window.left, window.right, record->imageSize.h, scale);
    keepInside(&rows, height, record->imageSize.v, step);
    keepInside(&columns, width, record->imageSize.h, step);

    OSErr status = statusBefore;
    bool filtered = false;
    if (withFilter && record->inData != nullptr && record->outData != nullptr) {
        status = runVisiblePass(globals, window, rows, step, statusBefore);
        filtered = status == noErr;
    }

    size_t pictureBytes = 0;
    size_t maskBytes = 0;
    if (!checkedProduct(&pictureBytes, width, height, previewBytes) || !checkedProduct(&maskBytes, width, height)) {
        return status;
    }
    std::memset(globals->previewPixels, 0, pictureBytes);
    std::memset(globals->previewMask, 0, maskBytes);
    if (record->inData == nullptr) return status;

    const bool useMask = record->haveMask != 0 && record->maskData != nullptr;
    // Blended only where the host will blend the result with the selection.
    const PixelRules rules{planes, sixteenBit, useMask, useMask && record->autoMask != 0,
                           globals->hasTransparency != 0};
    const auto* in = static_cast<const uint8_t*>(record->inData);
    const auto* src = static_cast<const uint8_t*>(filtered ? record->outData : record->inData);
    const int32_t srcRowBytes = filtered ? record->outRowBytes : record->inRowBytes;
    const auto* mask = static_cast<const uint8_t*>(record->maskData);
    const int64_t imageColumns = record->imageSize.h;

    // Without a selection or transparency a preview pixel is the sample as
    // shown: the general pixel's mask weights cost more than the rest of the
    // picture at the zoomed-out levels.
    const bool plainRow = !useMask && !rules.withTransparency;
    for (int32_t r = 0; r < rows.count; ++r) {
        const int64_t y = rows.origin + imageOffset(r, step);
        const uint8_t* inRow = in + y * record->inRowBytes;
        const uint8_t* srcRow = src + y * srcRowBytes;
        const uint8_t* maskRow = useMask ? mask + y * record->maskRowBytes : nullptr;
        const uint8_t* transparencyRow =
            globals->transparencyPlane != nullptr ? globals->transparencyPlane + y * imageColumns : nullptr;
        const int64_t firstPixel = int64_t(rows.offset + r) * width + columns.offset;
        uint8_t* out = globals->previewPixels + firstPixel * previewBytes;
        uint8_t* outMask = globals->previewMask + firstPixel;
        int64_t x = columns.origin;
        if (plainRow && step.replication < 2) {
            shadeRowPlainly(rules, srcRow, x, step.step, columns.count, out, outMask);
            continue;
        }
        int32_t repeatsLeft = step.replication;
        for (int32_t c = 0; c < columns.count; ++c) {
            shadePixel(rules, inRow, srcRow, maskRow, transparencyRow, x, out, outMask);
            out += previewBytes;
            ++outMask;
            if (step.replication < 2) {
                x += step.step;
            } else if (--repeatsLeft == 0) {
                repeatsLeft = step.replication;
                ++x;
            }
        }
    }
    return status;
}
