#include <gtest/gtest.h>

#include "ui/zoomSteps.h"

namespace {

// A frame of 104 rows by 96 columns, as the dialog's preview is under Wine.
constexpr Rect usualFrame{0, 0, 104, 96};
// Larger than any frame shows at 1 %.
constexpr Rect hugePicture{0, 0, 30000, 30000};

struct Zoom {
    FilterRecord record{};
    Globals globals{};

    Zoom(int16_t level, Rect frame, Rect filterRect) {
        record.filterRect = filterRect;
        globals.filterRecord = &record;
        globals.previewRect = frame;
        globals.zoomLevel = level;
    }
};

TEST(ZoomLabel, ShowsTheMagnificationToTheNearestPercent) {
    const struct {
        int16_t level;
        int32_t percent;
    } cases[] = {{-10, 1200}, {-2, 400}, {-1, 300}, {0, 200}, {1, 100}, {2, 50},
                 {3, 33},     {4, 25},   {6, 17},   {8, 13}, {199, 1}, {200, 1}};
    for (const auto& c : cases) {
        Zoom zoom(c.level, usualFrame, hugePicture);
        EXPECT_EQ(zoomPercent(&zoom.globals), c.percent) << "level " << c.level;
    }
}

TEST(ZoomSteps, MoveOneLevelAndStopAtBothEnds) {
    const struct {
        const char* name;
        int16_t level;
        int32_t step;
        Rect frame;
        int16_t expected;
    } cases[] = {
        {"plus from 1", 1, -1, usualFrame, 0},
        {"minus from 1", 1, +1, usualFrame, 2},
        {"plus from -9", -9, -1, usualFrame, -10},
        {"plus at 1200 %", -10, -1, usualFrame, -10},
        {"minus from -10", -10, +1, usualFrame, -9},
        {"minus up to 200", 199, +1, usualFrame, 200},
        // Beyond 200 the label would read 0 %.
        {"minus at 200", 200, +1, usualFrame, 200},
        // 32767 / 300 = 109: the window's 16-bit extent bounds the level first.
        {"minus at the window's limit", 109, +1, Rect{0, 0, 300, 150}, 109},
        {"minus below the window's limit", 108, +1, Rect{0, 0, 300, 150}, 109},
    };
    for (const auto& c : cases) {
        Zoom zoom(c.level, c.frame, hugePicture);
        EXPECT_EQ(steppedZoomLevel(&zoom.globals, c.step), c.expected) << c.name;
    }
}

// Zooming out ends at the first level at which the frame shows the whole
// filter rectangle (rows = frame rows × level, columns likewise), and "-"
// there changes nothing; a picture the frame shows whole at 100 % stays
// there.
TEST(ZoomSteps, ZoomingOutStopsWhereTheWholePictureIsInView) {
    const struct {
        const char* name;
        Rect frame;
        Rect filterRect;
        int16_t largest;
    } cases[] = {
        {"1 x 1", usualFrame, Rect{0, 0, 1, 1}, 1},
        {"96 x 104, the frame's own size", usualFrame, Rect{0, 0, 104, 96}, 1},
        {"400 x 300", usualFrame, Rect{0, 0, 300, 400}, 5},
        {"4000 x 3000", usualFrame, Rect{0, 0, 3000, 4000}, 42},
        {"tall, 300 x 4000", usualFrame, Rect{0, 0, 4000, 300}, 39},
        {"wide, 8000 x 50", usualFrame, Rect{0, 0, 50, 8000}, 84},
        {"3 frames wide", usualFrame, Rect{0, 0, 104, 288}, 3},
        {"a column more than 3 frames", usualFrame, Rect{0, 0, 104, 289}, 4},
        {"a selection of 2000 x 500 in 4000 x 3000", usualFrame, Rect{1000, 500, 1500, 2500}, 21},
        {"an empty rectangle", usualFrame, Rect{10, 10, 10, 10}, 1},
        // 30000 / 300 = 100, 30000 / 200 = 150, but 32767 / 300 = 109.
        {"huge, bounded by 16 bits", Rect{0, 0, 300, 200}, hugePicture, 109},
        // 30000 / 96 = 313: at 1 % the frame shows 19200 columns.
        {"huge, bounded by the label", usualFrame, hugePicture, 200},
        {"no frame", Rect{0, 0, 0, 0}, Rect{0, 0, 300, 400}, 200},
    };
    for (const auto& c : cases) {
        Zoom zoom(1, c.frame, c.filterRect);
        const int16_t largest = largestZoomLevel(&zoom.globals);
        EXPECT_EQ(largest, c.largest) << c.name;
        zoom.globals.zoomLevel = largest;
        EXPECT_EQ(steppedZoomLevel(&zoom.globals, +1), largest) << c.name << ": minus at the last level";
        EXPECT_EQ(steppedZoomLevel(&zoom.globals, -1), largest - 1) << c.name << ": plus from the last level";
        const int32_t side = std::max<int32_t>({c.frame.bottom - c.frame.top, c.frame.right - c.frame.left, 1});
        EXPECT_LE(int32_t(largest) * side, 32767) << c.name;
    }
}

}  // namespace
