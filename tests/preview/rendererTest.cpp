/*
 * Renders previews into memory, with no window, and compares picture and mask bytes with values
 * worked out independently. Preview sets up a host image and the frame buffers; a test then sets
 * zoom, centre, masks or filter parameters, calls renderPreview and reads the result through pixel
 * and maskAt. shownPosition and expectPictureOf recompute which image sample belongs at each frame
 * position, and filteredArea runs the kernel directly to supply the filtered samples. The scripted
 * interrupt poll and previewState are shared between tests, so the fixture resets the one and the
 * interruption test restores the other.
 */
#include <gtest/gtest.h>

#include <vector>

#include "entry/workMemory.h"
#include "filter/kernel.h"
#include "ui/previewState.h"
#include "preview/geometry.h"
#include "preview/previewBuffers.h"
#include "preview/renderer.h"
#include "tests/preview/previewHost.h"
#include "tests/support/scriptedInterruptPoll.h"

namespace {

// A host with the whole image delivered and the preview buffers allocated
// for a frame of frameRows × frameColumns.
struct Preview : PreviewHost {
    int32_t frameRows;
    int32_t frameColumns;

    // The order matters: transparency and the frame rectangle must be known before the buffers are
    // allocated, and setupPreview needs the buffers. The poll is reset last, so its count covers
    // the test's own renders and nothing from the set-up.
    Preview(int16_t mode, int16_t planes, int16_t rows, int16_t columns, int16_t frameRows_,
            int16_t frameColumns_, bool transparency = false)
        : PreviewHost(mode, planes, rows, columns), frameRows(frameRows_), frameColumns(frameColumns_) {
        if (transparency) giveTransparency();
        globals.previewRect = Rect{0, 0, frameRows_, frameColumns_};
        allocatePreviewBuffers(&globals);
        result = setupPreview(&globals);
        resetScriptedInterruptPoll();
    }
    ~Preview() { freePreviewBuffers(&globals); }

    // The distance from one pixel to the next: RGB with transparency takes 3 + 1 = 4 bytes, with
    // the transparency at k = 3.
    int32_t previewBytes() const { return record.planes + globals.hasTransparency; }
    uint8_t pixel(int32_t row, int32_t column, int32_t k = 0) const {
        return globals.previewPixels[(size_t(row) * frameColumns + column) * previewBytes() + k];
    }
    // The mask has one byte per frame pixel whatever the mode, so previewBytes plays no part in
    // its index.
    uint8_t maskAt(int32_t row, int32_t column) const {
        return globals.previewMask[size_t(row) * frameColumns + column];
    }
    // The image is a parameter because input and output share one layout. With 8-bit samples the
    // wrap at 255 keeps each value storable.
    void fillPattern(std::vector<uint8_t>& image) {
        for (int y = 0; y < record.imageSize.v; ++y)
            for (int x = 0; x < record.imageSize.h; ++x)
                for (int k = 0; k < record.planes; ++k) setSample(image, y, x, k, (y * 7 + x * 13 + k * 50) & 255);
    }
};

// The image position that frame position i shows on one axis, or -1 for a
// margin, straight from the zoom's definition.
int32_t shownPosition(int32_t i, int32_t frameExtent, int32_t windowFirst, int32_t windowLast, int32_t imageExtent,
                      int16_t level) {
    // Image pixels per frame pixel. Levels from 1 up reduce by that factor, levels from 0 down
    // enlarge by 2 - level: level 2 gives 2, level 0 gives 1/2 and level -10 gives 1/12.
    const double scale = level >= 1 ? level : 1.0 / (2 - level);
    int32_t offset = 0, count = frameExtent, origin = windowFirst;
    // Centring applies only when the window is larger than the image. With 30 image rows in 50
    // frame rows at level 1, count is 30 and offset 10, so rows 10 to 39 show the image and the
    // rest is margin.
    if (windowLast - windowFirst > imageExtent) {
        count = int32_t(imageExtent / scale + 0.5);
        offset = (frameExtent - count) / 2;
        origin = 0;
    }
    if (i < offset || i >= offset + count) return -1;
    const int32_t r = i - offset;
    // Reduction picks one sample out of each group, with no averaging; enlargement repeats one, as
    // the integer division gives the same result 2 - level times.
    return origin + (level >= 1 ? r * level : r / (2 - level));
}

// Every byte of the picture against the 8-bit unmasked rule: the source
// sample, mask 255 (opaque) over the image, zeros in the margins.
void expectPictureOf(const Preview& p, const std::vector<uint8_t>& source) {
    Rect window{};
    // The window is computed from the zoom and centre now in the globals, so neither may be
    // changed between the render and this check.
    computeViewWindow(&p.globals, &window);
    int32_t mismatches = 0;
    for (int32_t fy = 0; fy < p.frameRows; ++fy) {
        const int32_t y = shownPosition(fy, p.frameRows, window.top, window.bottom, p.record.imageSize.v,
                                        p.globals.zoomLevel);
        for (int32_t fx = 0; fx < p.frameColumns; ++fx) {
            const int32_t x = shownPosition(fx, p.frameColumns, window.left, window.right, p.record.imageSize.h,
                                            p.globals.zoomLevel);
            // A frame pixel is margin as soon as one of its axes is; the test comes before
            // sampleAt, which must not be given -1.
            const bool inside = y >= 0 && x >= 0;
            for (int32_t k = 0; k < p.record.planes; ++k) {
                const uint32_t expected = inside ? p.sampleAt(source, y, x, k) : 0;
                // The count goes on after the fourth mismatch but the messages stop, which keeps a
                // thoroughly wrong picture readable. Picture and mask share the counter.
                if (p.pixel(fy, fx, k) != expected && ++mismatches < 5) {
                    ADD_FAILURE() << "frame (" << fy << ", " << fx << ") plane " << k << ": "
                                  << int(p.pixel(fy, fx, k)) << " instead of " << expected;
                }
            }
            if (p.maskAt(fy, fx) != (inside ? 255 : 0) && ++mismatches < 5) {
                ADD_FAILURE() << "mask at (" << fy << ", " << fx << ")";
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The cases cover enlargement, full size and reduction. Centres such as (3, 128) or (10, 125)
// would put part of the window beyond the image. At level 40 the 90 × 130 image shrinks to 2 rows
// and 3 columns with wide margins.
TEST(RenderPreview, QuickRenderAtEachZoomShowsTheImagePixelByPixel) {
    const struct {
        int16_t level;
        double centreV, centreH;
    } cases[] = {{-10, 45, 65}, {-1, 3, 128}, {0, 44.5, 64.5}, {1, 45, 65}, {1, 10, 125},
                 {2, 60, 30},   {3, 45, 65},  {40, 45, 65}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        Preview p(plugInModeRGBColor, 3, 90, 130, 41, 61);
        p.fillPattern(p.input);
        p.globals.zoomLevel = c.level;
        p.globals.viewCenterV = c.centreV;
        p.globals.viewCenterH = c.centreH;
        p.result = renderPreview(&p.globals, false, p.result);
        expectPictureOf(p, p.input);
    }
}

TEST(RenderPreview, ImageSmallerThanTheFrameIsCentred) {
    Preview p(plugInModeGrayScale, 1, 30, 60, 50, 100);
    p.fillPattern(p.input);
    // Both buffers start out dirty, so the zeros expected in the margins have to be written by the
    // render itself.
    std::memset(p.globals.previewPixels, 0xAB, 50 * 100);
    std::memset(p.globals.previewMask, 0xAB, 50 * 100);
    p.result = renderPreview(&p.globals, false, p.result);
    expectPictureOf(p, p.input);
    // 20 columns and 10 rows of margin on each side.
    EXPECT_EQ(p.pixel(10, 20), p.sampleAt(p.input, 0, 0, 0));
    EXPECT_EQ(p.pixel(39, 79), p.sampleAt(p.input, 29, 59, 0));
    EXPECT_EQ(p.maskAt(10, 19), 0);
    EXPECT_EQ(p.maskAt(10, 80), 0);
    EXPECT_EQ(p.maskAt(9, 20), 0);
    EXPECT_EQ(p.maskAt(40, 20), 0);
}

TEST(RenderPreview, ReductionWhoseCentringTruncatesToNoOffset) {
    // At level 2 the window spans 200 rows, two more than the image, which fills 99 of the 100
    // frame rows. The offset (100 - 99) / 2 truncates to 0, so the one spare row ends up at the
    // bottom.
    Preview p(plugInModeGrayScale, 1, 198, 10, 100, 5);
    for (int y = 0; y < 198; ++y) p.setSample(p.input, y, 0, 0, y);
    p.globals.zoomLevel = 2;
    p.result = renderPreview(&p.globals, false, p.result);
    // Each sample holds its own row number, so frame row r must read 2 * r, up to 196.
    for (int r = 0; r < 99; ++r) EXPECT_EQ(p.pixel(r, 0), 2 * r) << r;
    EXPECT_EQ(p.maskAt(99, 0), 0);
    expectPictureOf(p, p.input);
}

TEST(RenderPreview, EnlargementRepeatsEachPixel) {
    Preview p(plugInModeGrayScale, 1, 20, 20, 8, 8);
    p.fillPattern(p.input);
    p.globals.zoomLevel = 0;
    // At level 0 the 8 × 8 frame covers 4 × 4 image pixels, and a centre of 10 puts the first of
    // them at 10 - 2 = 8.
    p.globals.viewCenterV = 10;
    p.globals.viewCenterH = 10;
    p.result = renderPreview(&p.globals, false, p.result);
    // The window starts at row 8, column 8: every image pixel is a 2 × 2 block.
    for (int fy = 0; fy < 8; ++fy)
        for (int fx = 0; fx < 8; ++fx) EXPECT_EQ(p.pixel(fy, fx), p.sampleAt(p.input, 8 + fy / 2, 8 + fx / 2, 0));
}

TEST(RenderPreview, ExtremeZoomReadsNothingOutsideTheImage) {
    // The window's 16-bit extent saturates here; frame rows that would fall
    // below the image stay empty instead of reading past it.
    Preview p(plugInModeGrayScale, 1, 32767, 300, 150, 1);
    // Values start at 1, so that a 0 in the picture can only mean an empty row. Image row 32700
    // holds 1 + 109 = 110.
    for (int y = 0; y < 32767; ++y) p.setSample(p.input, y, 0, 0, 1 + y / 300);
    p.globals.zoomLevel = 300;
    p.result = renderPreview(&p.globals, false, p.result);
    for (int r = 0; r < 110; ++r) EXPECT_EQ(p.pixel(r, 0), 1 + r) << r;
    for (int r = 110; r < 150; ++r) {
        EXPECT_EQ(p.pixel(r, 0), 0) << r;
        EXPECT_EQ(p.maskAt(r, 0), 0) << r;
    }
}

TEST(RenderPreview, SixteenBitSamplesAreShownAsEightBit) {
    // The expected bytes are the sample divided by 128, fraction dropped and capped at 255: 255
    // gives 1, 256 gives 2, and 32768 would give 256 but is shown as 255.
    const struct {
        uint16_t sample;
        uint8_t shown;
    } cases[] = {{32768, 255}, {32767, 255}, {40000, 255}, {256, 2}, {255, 1}, {127, 0}};
    const int16_t count = int16_t(sizeof(cases) / sizeof(cases[0]));
    Preview p(plugInModeGray16, 1, 1, count, 1, count);
    for (int x = 0; x < count; ++x) p.setSample(p.input, 0, x, 0, cases[x].sample);
    // Image and frame are equally wide, and centring on column 3 of 6 starts the window at column
    // 0, so frame column x shows sample x.
    p.globals.viewCenterH = count / 2;
    p.result = renderPreview(&p.globals, false, p.result);
    for (int x = 0; x < count; ++x) EXPECT_EQ(p.pixel(0, x), cases[x].shown) << cases[x].sample;
}

// One pixel, input in and output src, under mask byte m: what the preview
// shows for a filtered render whose filter area is empty, so that the output
// is shown as the host holds it.
struct BlendCase {
    int16_t mode;
    bool autoMask;
    // Samples are on the scale of their mode: up to 255 at 8 bits, up to 32768 at 16 bits, where
    // 25600 is shown as 200.
    uint32_t in, src;
    uint8_t mask;
    uint8_t shown;
};

// At 8 and at 16 bits the preview blends only when the host will blend the
// result with the selection (autoMask), so that it shows what OK gives.
TEST(RenderPreview, MaskBlendsInputAndOutputWhereTheHostMasksTheResult) {
    // The mask weights the output and 255 minus the mask weights the input. At 8 bits the sum is
    // truncated: 200 * 127 / 255 = 99.6 gives 99. At 16 bits it is rounded, so 149.80 gives 150.
    // Mask 0 shows the input alone, mask 255 the output alone.
    const BlendCase cases[] = {
        {plugInModeGrayScale, true, 3, 3, 5, 2},           // truncated: can come out one lower
        {plugInModeGrayScale, true, 0, 200, 255, 200},
        {plugInModeGrayScale, true, 0, 200, 0, 0},
        {plugInModeGrayScale, true, 0, 200, 128, 100},
        {plugInModeGrayScale, true, 200, 0, 128, 99},
        {plugInModeGrayScale, false, 0, 200, 0, 200},      // no autoMask: the output as it is
        {plugInModeGray16, true, 32768, 32768, 77, 255},   // 256 clamped
        {plugInModeGray16, true, 0, 25600, 128, 100},      // 200 × 128/255 = 100.39, rounded
        {plugInModeGray16, true, 0, 25600, 129, 101},      // 101.18
        {plugInModeGray16, true, 0, 25600, 191, 150},      // 149.80, rounded up
        {plugInModeGray16, true, 32768, 0, 0, 255},
        {plugInModeGray16, true, 0, 25600, 255, 200},
        {plugInModeGray16, false, 0, 25600, 128, 200},     // no autoMask: the output as it is
        {plugInModeGray16, false, 32768, 0, 0, 0},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << ": " << c.in << " / " << c.src << " under " << int(c.mask)
                                        << (c.autoMask ? ", autoMask" : ""));
        Preview p(c.mode, 1, 1, 1, 1, 1);
        p.record.haveMask = 1;
        p.record.autoMask = c.autoMask;
        // With an empty filter rectangle no sample is filtered, and the value set in the output
        // below survives to be blended.
        p.record.filterRect = Rect{0, 0, 0, 0};
        p.setSample(p.input, 0, 0, 0, c.in);
        p.setSample(p.output, 0, 0, 0, c.src);
        p.mask[0] = c.mask;
        p.result = renderPreview(&p.globals, true, p.result);
        EXPECT_EQ(p.result, noErr);
        EXPECT_EQ(p.pixel(0, 0, 0), c.shown);
        // The mask byte is passed on even without autoMask; that flag decides about the blending,
        // not about the preview mask.
        EXPECT_EQ(p.maskAt(0, 0), c.mask);
    }
}

TEST(RenderPreview, TransparencyFollowsEachShownPixel) {
    Preview p(plugInModeRGBColor, 3, 6, 4, 10, 8, true);
    ASSERT_NE(p.globals.transparencyPlane, nullptr);
    // One byte per image pixel, row by row, each different: image pixel (5, 3) holds 100 + 5 * 4 +
    // 3 = 123 and must turn up at frame pixel (7, 5).
    for (int i = 0; i < 24; ++i) p.globals.transparencyPlane[i] = uint8_t(100 + i);
    p.fillPattern(p.input);
    p.result = renderPreview(&p.globals, false, p.result);
    // A 6 × 4 image in a 10 × 8 frame: 2 rows and 2 columns of margin.
    for (int fy = 0; fy < 10; ++fy) {
        for (int fx = 0; fx < 8; ++fx) {
            const bool inside = fy >= 2 && fy < 8 && fx >= 2 && fx < 6;
            const int expected = inside ? 100 + (fy - 2) * 4 + (fx - 2) : 0;
            // Outside the image the transparency byte is 0, so the margins are fully transparent,
            // not black picture.
            EXPECT_EQ(p.pixel(fy, fx, 3), expected) << fy << ", " << fx;
            if (inside) {
                // A colour plane is checked as well, since a wrong pixel step would mix colours
                // and transparency.
                EXPECT_EQ(p.pixel(fy, fx, 1), p.sampleAt(p.input, fy - 2, fx - 2, 1));
            }
        }
    }
}

// The kernel over the visible area alone, as the pass would compute it.
std::vector<uint8_t> filteredArea(const Preview& p, const Rect& area, const FilterParameters& parameters) {
    const int32_t width = area.right - area.left, height = area.bottom - area.top;
    // The same settings that the parameters yield for the kernel also size the scratch space,
    // which is reused from one sample to the next.
    const KernelSettings k = kernelSettings(parameters);
    std::vector<uint8_t> result(size_t(width) * height * p.record.planes);
    std::vector<float> plane(size_t(width) * height), scratch(size_t(k.centreCopies) + k.windowSize * k.windowSize + 1);
    // Each plane is copied out and scaled to 0..1 before any of it is filtered, so the kernel
    // reads unfiltered neighbours throughout.
    for (int32_t plane_k = 0; plane_k < p.record.planes; ++plane_k) {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                plane[size_t(y) * width + x] =
                    float(p.sampleAt(p.input, area.top + y, area.left + x, plane_k) * (1.0 / 255.0));
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                // The kernel is told the area's width and height, so neighbours beyond the filter
                // rectangle are not available to it.
                const float f = weightedMiddleRank(plane.data(), width, height, x, y, scratch.data(), k.windowSize,
                                                   k.centreCopies, k.thresholdLevel);
                // Adding 0.5 before the cut rounds to the nearest byte; plain truncation could
                // turn an unchanged sample into the value below.
                result[(size_t(y) * width + x) * p.record.planes + plane_k] = uint8_t(int32_t(f * 255.0 + 0.5));
            }
        }
    }
    return result;
}

// Every sample a filtered render shows is the filtering run's sample: the
// pass covers the visible part of the filter rectangle and the neighbours of
// its samples, up to the rectangle's edges, at every zoom level and Amount.
TEST(RenderPreview, FilteredRenderShowsWhatTheFilteringRunGives) {
    // 40 rows by 25 columns, smaller than the image on all sides. The views look at its middle,
    // across its edges and, at level -10, closely at two opposite corners.
    const Rect filterRect{10, 30, 50, 55};
    const struct {
        int16_t level;
        double centreV;
        double centreH;
    } views[] = {{1, 20, 40}, {1, 40, 60}, {-10, 30, 42}, {-10, 11, 31}, {-10, 49, 54}, {-3, 12, 50}, {0, 45, 33},
                 {2, 30, 40}, {3, 30, 40}};
    for (int16_t amount = 1; amount <= 3; ++amount) {
        Preview p(plugInModeRGBColor, 3, 60, 80, 20, 30);
        // The product wraps at 32 bits and its top byte is used, which scatters the values. A
        // smooth pattern would give the filter little to change.
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x)
                for (int k = 0; k < 3; ++k)
                    p.setSample(p.input, y, x, k, (y * 37 + x * 91 + k * 53) * 2654435761u >> 24);
        p.parameters = FilterParameters{amount, 10, 200};
        p.record.filterRect = filterRect;
        // The expected image is the input with the filter rectangle replaced, so samples outside
        // it must appear unfiltered.
        std::vector<uint8_t> finalImage = p.input;
        const std::vector<uint8_t> filtered = filteredArea(p, filterRect, p.parameters);
        // The reference is indexed from the rectangle's corner, with 25 samples per row: image
        // pixel (11, 30) begins at entry 25 * 3 = 75.
        for (int y = filterRect.top; y < filterRect.bottom; ++y)
            for (int x = filterRect.left; x < filterRect.right; ++x)
                for (int k = 0; k < 3; ++k)
                    p.setSample(finalImage, y, x, k,
                                filtered[(size_t(y - filterRect.top) * 25 + (x - filterRect.left)) * 3 + k]);
        int32_t changed = 0;
        for (const auto& v : views) {
            SCOPED_TRACE(testing::Message() << "Amount " << amount << ", level " << v.level << " at " << v.centreV
                                            << ", " << v.centreH);
            // The output starts afresh for each view, so samples filtered for an earlier view
            // cannot hide a gap in the present pass.
            p.output = p.input;
            p.globals.zoomLevel = v.level;
            p.globals.viewCenterV = v.centreV;
            p.globals.viewCenterH = v.centreH;
            p.result = renderPreview(&p.globals, true, p.result);
            EXPECT_EQ(p.result, noErr);
            expectPictureOf(p, finalImage);
            // The changes are added up over the nine views of one Amount, and the check after the
            // loop keeps the comparison from passing merely because the filter altered nothing.
            for (size_t i = 0; i < p.input.size(); ++i) changed += p.output[i] != p.input[i];
        }
        EXPECT_GT(changed, 1000) << "the parameters should change most of the area";
    }
}

// The area filtered is the visible part grown by Amount, within the filter
// rectangle: here the window is rows 10..30, columns 25..55.
TEST(RenderPreview, FilteredAreaIsTheVisiblePartGrownByTheRadiusWithinTheFilterRectangle) {
    Preview p(plugInModeGrayScale, 1, 60, 80, 20, 30);
    // With Amount 2, the visible part of the rectangle, rows 10..30 and columns 30..55, grows to
    // 8..32 and 28..57. Clipping to the rectangle leaves 10..32 and 30..55, so only the bottom
    // edge really moves.
    p.parameters = FilterParameters{2, 0, 255};
    p.record.filterRect = Rect{10, 30, 50, 55};
    p.globals.viewCenterV = 20;
    p.globals.viewCenterH = 40;
    p.result = renderPreview(&p.globals, true, p.result);
    const Rect& area = p.globals.filterArea;
    EXPECT_EQ(area.top, 10);
    EXPECT_EQ(area.left, 30);
    EXPECT_EQ(area.bottom, 32);
    EXPECT_EQ(area.right, 55);
}

TEST(RenderPreview, InterruptedPassShowsTheInput) {
    Preview p(plugInModeGrayScale, 1, 12, 12, 12, 12);
    p.fillPattern(p.input);
    // The filler makes it visible if any output sample is shown or overwritten.
    p.output.assign(p.output.size(), 0xEE);
    previewState = previewBusy;
    // The very first poll reports the interruption, so the pass ends before it has written its
    // first sample.
    stopInterruptPollAtCall(1);
    p.result = renderPreview(&p.globals, true, p.result);
    // This is a global that other tests see too, so it is put back before any check.
    previewState = previewIdle;
    // The cancellation is returned to the caller, yet the picture is still drawn, from the input.
    EXPECT_EQ(p.result, userCanceledErr);
    expectPictureOf(p, p.input);
    EXPECT_EQ(p.output[0], 0xEE);
}

TEST(RenderPreview, MissingBufferOrDataIsNeverTouched) {
    {
        SCOPED_TRACE("no preview pixels: nothing happens, no pass runs");
        Preview p(plugInModeGrayScale, 1, 8, 8, 4, 4);
        freePreviewBuffers(&p.globals);
        std::vector<uint8_t> mask(16, 0xAB);
        // A buffer of the test's own stands in after the real ones are freed, to show that the
        // render leaves the mask alone when the pixels are missing.
        p.globals.previewMask = mask.data();
        p.result = renderPreview(&p.globals, true, p.result);
        EXPECT_EQ(mask[0], 0xAB);
        EXPECT_EQ(interruptPollCalls(), 0);
        // The vector owns this memory, so the pointer must be cleared before the destructor hands
        // it to freePreviewBuffers.
        p.globals.previewMask = nullptr;
    }
    {
        SCOPED_TRACE("no input: the picture is cleared");
        Preview p(plugInModeGrayScale, 1, 8, 8, 4, 4);
        // Dirty buffers prove that a render without input clears the frame instead of leaving the
        // previous picture.
        std::memset(p.globals.previewPixels, 0xAB, 16);
        std::memset(p.globals.previewMask, 0xAB, 16);
        p.record.inData = nullptr;
        p.result = renderPreview(&p.globals, true, p.result);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(p.globals.previewPixels[i], 0);
            EXPECT_EQ(p.globals.previewMask[i], 0);
        }
        EXPECT_EQ(interruptPollCalls(), 0);
    }
    {
        SCOPED_TRACE("no output: a quick render instead, the slot untouched");
        Preview p(plugInModeGrayScale, 1, 8, 8, 4, 4);
        p.fillPattern(p.input);
        p.record.outData = nullptr;
        // An arbitrary result that must come back unchanged: no pass runs, so there is nothing new
        // to report, and the filtered render falls back to showing the input.
        p.result = 7;
        p.result = renderPreview(&p.globals, true, p.result);
        EXPECT_EQ(p.result, 7);
        expectPictureOf(p, p.input);
    }
    {
        SCOPED_TRACE("a mask flag without mask data: no mask");
        Preview p(plugInModeGrayScale, 1, 8, 8, 4, 4);
        p.fillPattern(p.input);
        p.record.haveMask = 1;
        p.record.autoMask = 1;
        // Both flags promise a mask; with no data behind them the preview mask has to be 255 over
        // the image, which expectPictureOf checks.
        p.record.maskData = nullptr;
        p.result = renderPreview(&p.globals, false, p.result);
        expectPictureOf(p, p.input);
    }
    {
        SCOPED_TRACE("no transparency copy: shown opaque");
        Preview p(plugInModeGrayScale, 1, 2, 2, 2, 2, true);
        releaseWork(p.globals.transparencyPlane);
        // Cleared after the release so that the destructor does not release the block a second
        // time. hasTransparency stays set, so pixels keep their second byte.
        p.globals.transparencyPlane = nullptr;
        p.result = renderPreview(&p.globals, false, p.result);
        // Gray takes byte 0 and transparency byte 1 of each pair, hence the odd indexes.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(p.globals.previewPixels[i * 2 + 1], 255);
    }
}

}  // namespace
