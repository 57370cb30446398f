/*
 * Checks the preview's buffers and the requests that fill them against a PreviewHost, which plays
 * the host and records its calls. allocatePreviewBuffers sizes the buffers from the frame and the
 * image; setupPreview then requests the image, after a first request with one more plane when
 * there is a transparency buffer to fill; freePreviewBuffers releases them. The order matters,
 * since setupPreview asks for transparency only if the allocation came before it.
 */
#include <gtest/gtest.h>

#include "preview/previewBuffers.h"
#include "tests/preview/previewHost.h"

namespace {

// The record's pointers sit at 4-byte offsets on 64-bit: read them by value.
const void* pointer(const void* p) { return p; }

TEST(SetupPreview, RequestsTheWholeImageAndCentresOnTheFilterRectangle) {
    PreviewHost host(plugInModeRGBColor, 3, 40, 30);
    host.record.filterRect = Rect{0, 10, 5, 13};
    // A stale rate and zoom are planted so that the test sees them reset, the rate to 0x10000,
    // which is 1.0 in 16.16 fixed point, and the zoom to 1.
    host.record.inputRate = 7;
    host.globals.zoomLevel = -4;
    host.result = setupPreview(&host.globals);

    const FilterRecord& r = host.record;
    // The middle of rows 0..5 and of columns 10..13 is taken in whole numbers: 5 / 2 = 2 and 23 /
    // 2 = 11.
    EXPECT_EQ(host.globals.viewCenterV, 2.0);
    EXPECT_EQ(host.globals.viewCenterH, 11.0);
    EXPECT_EQ(host.globals.zoomLevel, 1);
    for (const Rect* rect : {&r.inRect, &r.outRect, &r.maskRect}) {
        EXPECT_EQ(rect->top, 0);
        EXPECT_EQ(rect->left, 0);
        EXPECT_EQ(rect->bottom, 40);
        EXPECT_EQ(rect->right, 30);
    }
    EXPECT_EQ(r.inputRate, 0x10000);
    EXPECT_EQ(r.maskRate, 0x10000);
    EXPECT_EQ(r.inLoPlane, 0);
    EXPECT_EQ(r.outLoPlane, 0);
    EXPECT_EQ(r.inHiPlane, 2);
    EXPECT_EQ(r.outHiPlane, 2);
    EXPECT_EQ(r.inputPadding, 255);
    EXPECT_EQ(r.outputPadding, 255);
    EXPECT_EQ(r.maskPadding, 255);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].planes, 3);
    EXPECT_EQ(host.calls[0].inRect.bottom, 40);
    EXPECT_EQ(pointer(r.inData), host.input.data());
    EXPECT_EQ(host.result, noErr);
}

TEST(PreviewBuffers, SizesFollowTheFrameAndTheTransparency) {
    PreviewHost host(plugInModeGrayScale, 1, 20, 30);
    // The frame does not start at 0, so the sizes must come from differences: 57 - 7 = 50 rows and
    // 105 - 5 = 100 columns.
    host.globals.previewRect = Rect{7, 5, 57, 105};
    allocatePreviewBuffers(&host.globals);
    ASSERT_NE(host.globals.previewPixels, nullptr);
    ASSERT_NE(host.globals.previewMask, nullptr);
    EXPECT_EQ(host.globals.transparencyPlane, nullptr);
    // Every byte of each buffer is writable (checked by the sanitizers).
    std::memset(host.globals.previewPixels, 1, 2 * 100 * 50);
    std::memset(host.globals.previewMask, 1, 100 * 50);

    host.result = setupPreview(&host.globals);
    EXPECT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.globals.transparencyPlane, nullptr);
    freePreviewBuffers(&host.globals);
}

TEST(PreviewBuffers, SecondAllocationKeepsTheBuffersAndFreeClearsThem) {
    PreviewHost host(plugInModeRGBColor, 3, 8, 8);
    host.giveTransparency();
    host.globals.previewRect = Rect{0, 0, 4, 4};
    allocatePreviewBuffers(&host.globals);
    uint8_t* const pixels = host.globals.previewPixels;
    uint8_t* const mask = host.globals.previewMask;
    uint8_t* const transparency = host.globals.transparencyPlane;
    ASSERT_NE(transparency, nullptr);
    // 64 bytes are the 8 x 8 image, not the 4 x 4 frame: transparency is kept per image pixel.
    std::memset(transparency, 9, 64);
    allocatePreviewBuffers(&host.globals);
    EXPECT_EQ(host.globals.previewPixels, pixels);
    EXPECT_EQ(host.globals.previewMask, mask);
    EXPECT_EQ(host.globals.transparencyPlane, transparency);

    freePreviewBuffers(&host.globals);
    EXPECT_EQ(host.globals.previewPixels, nullptr);
    EXPECT_EQ(host.globals.previewMask, nullptr);
    EXPECT_EQ(host.globals.transparencyPlane, nullptr);
    // The first call left null pointers, so freeing again has to do nothing.
    freePreviewBuffers(&host.globals);
    EXPECT_EQ(host.globals.previewPixels, nullptr);
}

TEST(SetupPreview, TransparencyIsTakenWithOneMorePlaneThenThePlanesAreRestored) {
    PreviewHost host(plugInModeRGBColor, 3, 2, 3);
    host.giveTransparency();
    // Plane 3 holds small numbers, 1..3 in row 0 and 41..43 in row 1, while the colour planes hold
    // 200 to 202, so a copy from the wrong plane shows.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int p = 0; p < 4; ++p) host.setLayered(y, x, p, p == 3 ? 40 * y + x + 1 : 200 + p);
    host.globals.previewRect = Rect{0, 0, 4, 4};
    allocatePreviewBuffers(&host.globals);
    host.result = setupPreview(&host.globals);

    // The plain request comes last, so that inData ends up with the image's own three planes and
    // not the layered data.
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].planes, 4);
    EXPECT_EQ(host.calls[0].inHiPlane, 3);
    EXPECT_EQ(host.calls[1].planes, 3);
    EXPECT_EQ(host.calls[1].inHiPlane, 2);
    EXPECT_EQ(host.record.planes, 3);
    EXPECT_EQ(host.record.inHiPlane, 2);
    const uint8_t expected[] = {1, 2, 3, 41, 42, 43};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(host.globals.transparencyPlane[i], expected[i]) << i;
    EXPECT_EQ(pointer(host.record.inData), host.input.data());
    freePreviewBuffers(&host.globals);
}

TEST(SetupPreview, SixteenBitTransparencyBecomesEightBit) {
    const struct {
        // The expected value is the sample divided by 128, rounded down and capped at 255: 127
        // gives 0, 256 gives 2, and 32768 gives 256, which is capped.
        uint16_t sample;
        uint8_t shown;
    } cases[] = {{32768, 255}, {32767, 255}, {65535, 255}, {256, 2}, {128, 1}, {127, 0}, {0, 0}};
    const int16_t count = int16_t(sizeof(cases) / sizeof(cases[0]));
    PreviewHost host(plugInModeGray16, 1, 1, count);
    host.giveTransparency();
    for (int x = 0; x < count; ++x) {
        host.setLayered(0, x, 0, 1000);
        host.setLayered(0, x, 1, cases[x].sample);
    }
    host.globals.previewRect = Rect{0, 0, 2, 2};
    allocatePreviewBuffers(&host.globals);
    host.result = setupPreview(&host.globals);
    for (int x = 0; x < count; ++x) EXPECT_EQ(host.globals.transparencyPlane[x], cases[x].shown) << cases[x].sample;
    freePreviewBuffers(&host.globals);
}

TEST(SetupPreview, FailedDeliveryLeavesNoDataToRead) {
    PreviewHost host(plugInModeGrayScale, 1, 4, 4);
    // The pointers start out valid, so nulls afterwards show that a failed request clears them.
    host.record.inData = host.input.data();
    host.record.outData = host.output.data();
    host.record.maskData = host.mask.data();
    host.advanceResult = memFullErr;
    host.result = setupPreview(&host.globals);
    EXPECT_EQ(host.result, memFullErr);
    EXPECT_EQ(pointer(host.record.inData), nullptr);
    EXPECT_EQ(pointer(host.record.outData), nullptr);
    EXPECT_EQ(pointer(host.record.maskData), nullptr);
}

TEST(SetupPreview, TransparencyTheHostCannotDeliverShowsOpaque) {
    PreviewHost host(plugInModeGrayScale, 1, 3, 3);
    host.giveTransparency();
    // Only the request with the extra plane is made to fail. The plane count must still go back to
    // 1 before the second request, and the 9 pixels are filled with 255.
    host.transparencyAdvanceResult = memFullErr;
    host.globals.previewRect = Rect{0, 0, 2, 2};
    allocatePreviewBuffers(&host.globals);
    host.result = setupPreview(&host.globals);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.record.planes, 1);
    EXPECT_EQ(host.record.inHiPlane, 0);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(host.globals.transparencyPlane[i], 255);
    // The second call delivered the image and its status is the one kept.
    EXPECT_EQ(host.result, noErr);
    EXPECT_EQ(pointer(host.record.inData), host.input.data());
    freePreviewBuffers(&host.globals);
}

TEST(SetupPreview, WithoutATransparencyBufferNoTransparencyIsRequested) {
    PreviewHost host(plugInModeGrayScale, 1, 3, 3);
    host.giveTransparency();
    // allocatePreviewBuffers was not called, so there is nowhere to put the transparency and the
    // extra request is skipped although the host has it to give.
    host.result = setupPreview(&host.globals);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].planes, 1);
}

TEST(PreviewBuffers, SizesThatOverflowAllocateNothing) {
    if (sizeof(size_t) > 4) GTEST_SKIP() << "these sizes only overflow a 32-bit address space";
    PreviewHost host(plugInModeGrayScale, 1, 1, 1);
    host.record.planes = 32767;
    // 65535 x 65535 is 4294836225, just below 2^32, so even two bytes a pixel overflow a 32-bit
    // size.
    host.globals.previewRect = Rect{-32768, -32768, 32767, 32767};
    allocatePreviewBuffers(&host.globals);
    EXPECT_EQ(host.globals.previewPixels, nullptr);
    EXPECT_EQ(host.globals.previewMask, nullptr);
    freePreviewBuffers(&host.globals);
}

}  // namespace
