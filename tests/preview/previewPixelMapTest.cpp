/*
 * Checks how describePreview turns the record and the globals into the pixel map and optional mask
 * that are handed to the host. Painting ties a record, globals and two buffers together; a test
 * changes the fields that matter, calls describe and reads the two output structures. Nothing is
 * rendered, so the results are sizes, strides and addresses within the buffers. The mask comes
 * from the preview mask for a floating selection, from the last byte of each pixel for a layer,
 * and is otherwise absent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "preview/previewPixelMap.h"

namespace {

// The globals point into this object's own record and vectors, so a copy would still refer to the
// original. Four bytes per pixel are reserved, enough for the widest case used here.
struct Painting {
    FilterRecord record{};
    Globals globals{};
    std::vector<uint8_t> pixels = std::vector<uint8_t>(4 * 30 * 20);
    std::vector<uint8_t> mask = std::vector<uint8_t>(30 * 20);
    PSPixelMap map{};
    PSPixelMask pixelMask{};

    Painting(int16_t mode, int16_t planes) {
        record.imageMode = mode;
        record.planes = planes;
        globals.filterRecord = &record;
        // The rectangle starts away from the origin on purpose: map bounds of 0, 0, 20, 30 can
        // come only from its extent, 27 - 7 and 35 - 5.
        globals.previewRect = Rect{7, 5, 27, 35};  // 30 wide, 20 high
        globals.previewPixels = pixels.data();
        globals.previewMask = mask.data();
    }
    bool describe() { return describePreview(&globals, &map, &pixelMask); }
};

TEST(DescribePreview, PixelMapCoversTheWholeFrame) {
    // A 16-bit mode is described as its 8-bit counterpart, and previewBytes is the planes plus one
    // for transparency: RGB with transparency gives 4 bytes and rows of 120.
    const struct {
        int16_t mode, planes, transparency;
        int32_t shownMode, previewBytes;
    } cases[] = {
        {plugInModeGrayScale, 1, 0, plugInModeGrayScale, 1}, {plugInModeGray16, 1, 0, plugInModeGrayScale, 1},
        {plugInModeRGBColor, 3, 0, plugInModeRGBColor, 3},   {plugInModeRGB48, 3, 0, plugInModeRGBColor, 3},
        {plugInModeRGBColor, 3, 1, plugInModeRGBColor, 4},   {plugInModeGray16, 1, 1, plugInModeGrayScale, 2},
        {plugInModeCMYKColor, 4, 0, plugInModeCMYKColor, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " transparency " << c.transparency);
        Painting p(c.mode, c.planes);
        p.globals.hasTransparency = c.transparency;
        // The garbage makes a field that describePreview forgets to set fail its check instead of
        // passing as zero.
        std::memset(&p.map, 0xCD, sizeof(p.map));
        EXPECT_TRUE(p.describe());
        EXPECT_EQ(p.map.version, 1);
        EXPECT_EQ(p.map.bounds.top, 0);
        EXPECT_EQ(p.map.bounds.left, 0);
        EXPECT_EQ(p.map.bounds.bottom, 20);
        EXPECT_EQ(p.map.bounds.right, 30);
        EXPECT_EQ(p.map.imageMode, c.shownMode);
        EXPECT_EQ(p.map.rowBytes, c.previewBytes * 30);
        EXPECT_EQ(p.map.colBytes, c.previewBytes);
        EXPECT_EQ(p.map.planeBytes, 1);
        EXPECT_EQ(p.map.baseAddr, p.pixels.data());
        EXPECT_EQ(p.map.mat, nullptr);
        // This holds even where hasTransparency is 1, because the record's layer fields are still
        // zero: they decide about the mask, not the extra byte.
        EXPECT_EQ(p.map.masks, nullptr);
        EXPECT_EQ(p.map.maskPhaseRow, 0);
        EXPECT_EQ(p.map.maskPhaseCol, 0);
    }
}

TEST(DescribePreview, LayerTransparencyIsTheLastByteOfEachPixel) {
    Painting p(plugInModeRGBColor, 3);
    p.globals.hasTransparency = 1;
    p.record.inLayerPlanes = 3;
    p.record.inTransparencyMask = 1;
    ASSERT_TRUE(p.describe());
    ASSERT_EQ(p.map.masks, &p.pixelMask);
    EXPECT_EQ(p.pixelMask.next, nullptr);
    EXPECT_EQ(p.pixelMask.maskData, p.pixels.data() + 3);
    EXPECT_EQ(p.pixelMask.rowBytes, 4 * 30);
    EXPECT_EQ(p.pixelMask.colBytes, 4);
    EXPECT_EQ(p.pixelMask.maskDescription, kSimplePSMask);
    EXPECT_EQ(p.map.rowBytes, 4 * 30);
}

TEST(DescribePreview, TransparencyAmongThePlanesIsTheHostsLastPlane) {
    // Gray with its transparency handed over as a second plane.
    Painting p(plugInModeGrayScale, 2);
    // hasTransparency stays 0, so the pixel is the two planes the host delivers and the mask
    // starts at byte 1.
    p.record.inLayerPlanes = 1;
    p.record.inTransparencyMask = 1;
    ASSERT_TRUE(p.describe());
    ASSERT_EQ(p.map.masks, &p.pixelMask);
    EXPECT_EQ(p.pixelMask.maskData, p.pixels.data() + 1);
    EXPECT_EQ(p.pixelMask.colBytes, 2);
}

TEST(DescribePreview, FloatingSelectionUsesThePreviewMaskOnly) {
    Painting p(plugInModeRGBColor, 3);
    p.record.isFloating = 1;
    p.record.inLayerPlanes = 3;
    p.record.inTransparencyMask = 1;
    // Both kinds of mask are on offer and the floating one wins. The transparency byte still
    // widens the picture's rows to 120, while the mask advances by one byte.
    p.globals.hasTransparency = 1;
    ASSERT_TRUE(p.describe());
    ASSERT_EQ(p.map.masks, &p.pixelMask);
    EXPECT_EQ(p.pixelMask.next, nullptr);
    EXPECT_EQ(p.pixelMask.maskData, p.mask.data());
    EXPECT_EQ(p.pixelMask.rowBytes, 30);
    EXPECT_EQ(p.pixelMask.colBytes, 1);
    EXPECT_EQ(p.pixelMask.maskDescription, kSimplePSMask);
    EXPECT_EQ(p.map.rowBytes, 4 * 30);

    Painting plain(plugInModeRGBColor, 3);
    plain.record.isFloating = 1;
    ASSERT_TRUE(plain.describe());
    EXPECT_EQ(plain.pixelMask.maskData, plain.mask.data());
    EXPECT_EQ(plain.map.rowBytes, 3 * 30);
}

TEST(DescribePreview, NeitherFloatingNorLayeredHasNoMask) {
    const struct {
        // Layer planes without a transparency mask, or the reverse, are not enough; the mask needs
        // both.
        int16_t layerPlanes, transparencyMask;
    } cases[] = {{0, 0}, {1, 0}, {0, 1}};
    for (const auto& c : cases) {
        Painting p(plugInModeGrayScale, 1);
        p.record.inLayerPlanes = c.layerPlanes;
        p.record.inTransparencyMask = c.transparencyMask;
        ASSERT_TRUE(p.describe());
        EXPECT_EQ(p.map.masks, nullptr);
        EXPECT_EQ(p.map.rowBytes, 30);
        EXPECT_EQ(p.map.colBytes, 1);
    }
}

TEST(DescribePreview, MissingBuffersLeaveNothingToHandOver) {
    Painting p(plugInModeGrayScale, 1);
    p.globals.previewPixels = nullptr;
    // A layer mask would be due here, so a null maskData shows that the mask was not filled in
    // before the missing pixels were noticed.
    p.record.inLayerPlanes = 1;
    p.record.inTransparencyMask = 1;
    EXPECT_FALSE(p.describe());
    EXPECT_EQ(p.pixelMask.maskData, nullptr);
    Painting noMask(plugInModeGrayScale, 1);
    // The preview mask is required even though this picture is not floating and would not hand it
    // over.
    noMask.globals.previewMask = nullptr;
    EXPECT_FALSE(noMask.describe());
}

}  // namespace
