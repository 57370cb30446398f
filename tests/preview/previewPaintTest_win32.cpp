// The preview rendered and painted into a real window under Windows, through
// our host's displayPixels: what the host was handed and what the frame shows.
#include <gtest/gtest.h>

#include <cstdio>

#include "preview/previewBuffers.h"
#include "preview/previewPaint.h"
#include "testhost/displayPixels.h"
#include "testhost/previewHarness.h"
#include "tests/preview/previewHost.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace {

constexpr int16_t frameWidth = 48;
constexpr int16_t frameHeight = 36;

// The dialog's order: locate the frame, allocate, ask for the image; then
// render and paint with the host's displayPixels copying what it is handed.
struct PaintedPreview {
    // The host is held by reference, so it has to be declared before this object and outlive it:
    // the destructor still reaches the buffers through host.globals.
    PreviewHost& host;
    PreviewHarness harness;
    DisplayedPixels displayed;

    // previewRect must be filled in before the buffers are allocated, because their size follows
    // from the frame. Recording starts after the set-up, so displayed holds what later paints hand
    // over and nothing from the preparation.
    explicit PaintedPreview(PreviewHost& h) : host(h) {
        host.record.displayPixels = &hostDisplayPixels;
        EXPECT_TRUE(openPreviewHarness(&harness, &host.globals, frameWidth, frameHeight));
        locatePreviewFrame(harness.window, previewHarnessFrameId, &host.globals.previewRect);
        allocatePreviewBuffers(&host.globals);
        host.result = setupPreview(&host.globals);
        recordDisplayedPixels(&displayed);
    }
    // Recording is switched off first, so that a paint during the window's closing cannot write
    // into displayed. The buffers go last, once no window is left that could paint from them.
    ~PaintedPreview() {
        recordDisplayedPixels(nullptr);
        closePreviewHarness(&harness);
        freePreviewBuffers(&host.globals);
    }

    // The frame on the screen against the host's own picture of the map.
    void expectScreenShowsThePicture() {
        // A failed ASSERT leaves this method alone; the calling test carries on with its own
        // checks.
        ASSERT_GE(displayed.calls, 1);
        const std::vector<uint8_t> shown = captureFrame(&harness);
        // The mask record the plug-in handed over lived only for its paint.
        PSPixelMap map = displayed.map;
        // The saved copy takes its place. The addresses in the map and the mask still lead into
        // the preview buffers, so this comparison has to run before those are freed.
        map.masks = displayed.hasMask ? &displayed.mask : nullptr;
        const std::vector<uint8_t> drawn = composeDisplayedPicture(map, displayed.srcRect);
        ASSERT_EQ(shown.size(), drawn.size());
        int32_t wrong = 0;
        // Differing bytes are summed up so that a wrong picture gives one failure with a count,
        // not one failure for each of the 5184 bytes.
        for (size_t i = 0; i < shown.size(); ++i) wrong += shown[i] != drawn[i];
        EXPECT_EQ(wrong, 0);
    }
    const uint8_t* screenPixel(const std::vector<uint8_t>& shown, int32_t row, int32_t column) const {
        // A captured frame has three bytes per pixel and no padding between rows: row 3, column 4
        // starts at byte (3 * 48 + 4) * 3 = 444.
        return &shown[(size_t(row) * frameWidth + column) * 3];
    }
};

void fillPattern(PreviewHost& host) {
    // The factors make neighbours differ along each axis, so a shifted or transposed picture shows
    // up. Sample (29, 39) of plane 0 is 261 + 195 = 456, which wraps to 200.
    for (int y = 0; y < host.record.imageSize.v; ++y)
        for (int x = 0; x < host.record.imageSize.h; ++x)
            for (int k = 0; k < host.record.planes; ++k) host.setSample(host.input, y, x, k, (y * 9 + x * 5 + k * 80) & 255);
}

TEST(PreviewPaint, FrameIsLocatedInTheDialogsClientArea) {
    PreviewHost host(plugInModeGrayScale, 1, 4, 4);
    PaintedPreview p(host);
    // The rectangle is in client coordinates with exclusive bottom and right edges, so these are
    // the margin plus the full extent. The size of the 4 × 4 image has no influence.
    const Rect& r = host.globals.previewRect;
    EXPECT_EQ(r.top, previewHarnessMargin);
    EXPECT_EQ(r.left, previewHarnessMargin);
    EXPECT_EQ(r.bottom, previewHarnessMargin + frameHeight);
    EXPECT_EQ(r.right, previewHarnessMargin + frameWidth);
}

TEST(PreviewPaint, GrayPictureReachesTheHostAndTheScreen) {
    PreviewHost host(plugInModeGrayScale, 1, 30, 40);
    fillPattern(host);
    PaintedPreview p(host);
    renderAndPaint(&p.harness, false, noErr);

    const DisplayedPixels& d = p.displayed;
    ASSERT_EQ(d.calls, 1);
    EXPECT_EQ(d.result, noErr);
    EXPECT_EQ(d.map.version, 1);
    EXPECT_EQ(d.map.bounds.top, 0);
    EXPECT_EQ(d.map.bounds.left, 0);
    EXPECT_EQ(d.map.bounds.bottom, frameHeight);
    EXPECT_EQ(d.map.bounds.right, frameWidth);
    EXPECT_EQ(d.map.imageMode, plugInModeGrayScale);
    EXPECT_EQ(d.map.rowBytes, frameWidth);
    EXPECT_EQ(d.map.colBytes, 1);
    EXPECT_EQ(d.map.planeBytes, 1);
    EXPECT_EQ(d.map.baseAddr, host.globals.previewPixels);
    EXPECT_EQ(d.map.masks, nullptr);
    EXPECT_FALSE(d.hasMask);
    // The source rectangle is the whole map, in the same coordinates, so the host is asked for the
    // full frame and not for a part of it.
    EXPECT_EQ(std::memcmp(&d.srcRect, &d.map.bounds, sizeof(VRect)), 0);
    EXPECT_EQ(d.dstRow, 0);
    EXPECT_EQ(d.dstCol, 0);
    EXPECT_NE(d.platformContext, nullptr);
    ASSERT_EQ(d.pixels.size(), size_t(frameWidth) * frameHeight);
    // The recorded bytes are a copy taken during the paint; they still match the buffer, which
    // stays allocated until p goes out of scope.
    EXPECT_EQ(std::memcmp(d.pixels.data(), host.globals.previewPixels, d.pixels.size()), 0);

    p.expectScreenShowsThePicture();
    // The 40 × 30 image sits in the middle of the 48 × 36 frame.
    const std::vector<uint8_t> shown = captureFrame(&p.harness);
    // The margins are (36 - 30) / 2 = 3 rows and (48 - 40) / 2 = 4 columns. Frame pixel (3, 4) is
    // therefore image pixel (0, 0), (32, 43) is (29, 39), and (2, 4) lies in the black margin
    // above. A gray sample appears in all three screen channels, so any channel can be compared.
    EXPECT_EQ(p.screenPixel(shown, 3, 4)[0], host.sampleAt(host.input, 0, 0, 0));
    EXPECT_EQ(p.screenPixel(shown, 32, 43)[1], host.sampleAt(host.input, 29, 39, 0));
    EXPECT_EQ(p.screenPixel(shown, 2, 4)[2], 0);

    const std::string path = "previewHarness-gray.png";
    ASSERT_TRUE(saveFramePng(&p.harness, path));
    int width = 0, height = 0, channels = 0;
    // Asking for three channels makes the decoded layout equal to that of captureFrame. PNG is
    // lossless, so the bytes can be compared exactly.
    stbi_uc* saved = stbi_load(path.c_str(), &width, &height, &channels, 3);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(width, frameWidth);
    EXPECT_EQ(height, frameHeight);
    EXPECT_EQ(std::memcmp(saved, shown.data(), shown.size()), 0);
    stbi_image_free(saved);
}

TEST(PreviewPaint, LayerTransparencyIsShownOverTheCheckerboard) {
    PreviewHost host(plugInModeRGBColor, 3, 36, 48);
    host.giveTransparency();
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 48; ++x)
            for (int k = 0; k < 4; ++k) {
                // The colour is constant, 10, 50 and 90, while the fourth sample splits the
                // picture into bands of 16 columns: opaque, transparent and half transparent. The
                // image is as large as the frame, so columns agree on both sides.
                const uint32_t value = k < 3 ? 40 * k + 10 : (x < 16 ? 255 : x < 32 ? 0 : 128);
                host.setLayered(y, x, k, value);
                if (k < 3) host.setSample(host.input, y, x, k, value);
            }
    PaintedPreview p(host);
    renderAndPaint(&p.harness, false, noErr);

    const DisplayedPixels& d = p.displayed;
    ASSERT_EQ(d.calls, 1);
    EXPECT_EQ(d.map.imageMode, plugInModeRGBColor);
    EXPECT_EQ(d.map.rowBytes, 4 * frameWidth);
    EXPECT_EQ(d.map.colBytes, 4);
    ASSERT_TRUE(d.hasMask);
    // Transparency is interleaved with the colours: the mask starts at the fourth byte and steps
    // four bytes per pixel, through the same rows as the picture.
    EXPECT_EQ(d.mask.maskData, host.globals.previewPixels + 3);
    EXPECT_EQ(d.mask.rowBytes, 4 * frameWidth);
    EXPECT_EQ(d.mask.colBytes, 4);
    EXPECT_EQ(d.mask.maskDescription, kSimplePSMask);
    ASSERT_EQ(d.maskBytes.size(), size_t(frameWidth) * frameHeight);
    // Indexes 0, 20 and 40 of the first row fall one into each band.
    EXPECT_EQ(d.maskBytes[0], 255);
    EXPECT_EQ(d.maskBytes[20], 0);
    EXPECT_EQ(d.maskBytes[40], 128);

    p.expectScreenShowsThePicture();
    const std::vector<uint8_t> shown = captureFrame(&p.harness);
    // Under mask 255 the colours come through unmixed.
    const uint8_t* opaque = p.screenPixel(shown, 0, 0);
    EXPECT_EQ(opaque[0], 10);
    EXPECT_EQ(opaque[1], 50);
    EXPECT_EQ(opaque[2], 90);
    // Transparent: the light square at (0, 16), the dark one at (0, 24).
    EXPECT_EQ(p.screenPixel(shown, 0, 16)[0], checkerLight);
    EXPECT_EQ(p.screenPixel(shown, 0, 24)[0], checkerDark);
    saveFramePng(&p.harness, "previewHarness-transparency.png");
}

TEST(PreviewPaint, FloatingSixteenBitSelectionIsHandedOverAsEightBitWithItsMask) {
    PreviewHost host(plugInModeRGB48, 3, 36, 48);
    fillPattern(host);
    for (auto& m : host.mask) m = 200;
    // The flags have to be set before PaintedPreview is built, because its constructor already
    // runs the set-up.
    host.record.isFloating = 1;
    host.record.haveMask = 1;
    PaintedPreview p(host);
    renderAndPaint(&p.harness, false, noErr);

    const DisplayedPixels& d = p.displayed;
    ASSERT_EQ(d.calls, 1);
    EXPECT_EQ(d.map.imageMode, plugInModeRGBColor);
    // One byte per sample, although the host's samples take two. The mask has a buffer of its own
    // here, with one byte per pixel, instead of sitting between the colours.
    EXPECT_EQ(d.map.rowBytes, 3 * frameWidth);
    ASSERT_TRUE(d.hasMask);
    EXPECT_EQ(d.mask.maskData, host.globals.previewMask);
    EXPECT_EQ(d.mask.rowBytes, frameWidth);
    EXPECT_EQ(d.mask.colBytes, 1);
    ASSERT_FALSE(d.maskBytes.empty());
    EXPECT_EQ(d.maskBytes[0], 200);
    p.expectScreenShowsThePicture();
}

// A floating selection whose host hands over no selection mask is shown as
// it is, not faded into the checkerboard.
TEST(PreviewPaint, FloatingSelectionWithoutAMaskIsShownOpaque) {
    PreviewHost host(plugInModeRGBColor, 3, 36, 48);
    fillPattern(host);
    host.record.isFloating = 1;
    PaintedPreview p(host);
    renderAndPaint(&p.harness, false, noErr);

    const DisplayedPixels& d = p.displayed;
    ASSERT_EQ(d.calls, 1);
    // A mask is still handed over, filled with 255, since a floating selection is described
    // through the preview mask.
    ASSERT_TRUE(d.hasMask);
    ASSERT_EQ(d.maskBytes.size(), size_t(frameWidth) * frameHeight);
    for (uint8_t m : d.maskBytes) ASSERT_EQ(m, 255);
    p.expectScreenShowsThePicture();
    const std::vector<uint8_t> shown = captureFrame(&p.harness);
    // The first, an inner and the last column of a row; a mask fading or shifting the picture
    // would alter them.
    for (int32_t x : {0, 17, 47}) {
        for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(p.screenPixel(shown, 5, x)[k], host.sampleAt(host.input, 5, x, k));
    }
    saveFramePng(&p.harness, "previewHarness-floating.png");
}

TEST(PreviewPaint, WithoutDisplayPixelsOrAPictureTheFrameStaysEmpty) {
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    for (bool withCallback : {false, true}) {
        SCOPED_TRACE(withCallback ? "no preview buffers" : "no displayPixels");
        PreviewHost host(plugInModeGrayScale, 1, 36, 48);
        for (auto& s : host.input) s = 77;
        PaintedPreview p(host);
        if (withCallback) {
            // The destructor of p frees the buffers again, so freePreviewBuffers has to accept a
            // second call.
            freePreviewBuffers(&host.globals);
        } else {
            host.record.displayPixels = nullptr;
        }
        renderAndPaint(&p.harness, false, noErr);
        EXPECT_EQ(p.displayed.calls, 0);
        const std::vector<uint8_t> shown = captureFrame(&p.harness);
        // Pixel (10, 10) is well within the frame's black outline and must have the dialog's face
        // colour, not the 77 of the image.
        const uint8_t* inside = p.screenPixel(shown, 10, 10);
        EXPECT_EQ(inside[0], GetRValue(face));
        EXPECT_EQ(inside[1], GetGValue(face));
        EXPECT_EQ(inside[2], GetBValue(face));
        const uint8_t* border = p.screenPixel(shown, 0, 0);
        EXPECT_EQ(border[0] + border[1] + border[2], 0);
    }
}

}  // namespace
