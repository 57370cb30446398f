#include <gtest/gtest.h>

#include "ui/zoomSteps.h"

namespace {

struct Zoom {
    FilterRecord record{};
    Globals globals{};

    Zoom(int16_t level, int16_t frameRows, int16_t frameColumns) {
        globals.filterRecord = &record;
        globals.previewRect = Rect{0, 0, frameRows, frameColumns};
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
        Zoom zoom(c.level, 104, 96);
        EXPECT_EQ(zoomPercent(&zoom.globals), c.percent) << "level " << c.level;
    }
}

TEST(ZoomSteps, MoveOneLevelAndStopAtBothEnds) {
    const struct {
        const char* name;
        int16_t level;
        int32_t step;
        int16_t frameSide;
        int16_t expected;
    } cases[] = {
        {"plus from 1", 1, -1, 100, 0},
        {"minus from 1", 1, +1, 100, 2},
        {"plus from -9", -9, -1, 100, -10},
        {"plus at 1200 %", -10, -1, 100, -10},
        {"minus from -10", -10, +1, 100, -9},
        {"minus up to 200", 199, +1, 100, 200},
        // Beyond 200 the label would read 0 %.
        {"minus at 200", 200, +1, 100, 200},
        // 32767 / 300 = 109: the window's 16-bit extent bounds the level first.
        {"minus at the window's limit", 109, +1, 300, 109},
        {"minus below the window's limit", 108, +1, 300, 109},
    };
    for (const auto& c : cases) {
        Zoom zoom(c.level, c.frameSide, c.frameSide / 2);
        EXPECT_EQ(steppedZoomLevel(&zoom.globals, c.step), c.expected) << c.name;
    }
}

TEST(ZoomSteps, LargestLevelKeepsTheWindowWithin16Bits) {
    const struct {
        int16_t rows;
        int16_t columns;
        int16_t largest;
    } cases[] = {{104, 96, 200}, {300, 200, 109}, {200, 1000, 32}, {0, 0, 200}, {32767, 10, 1}};
    for (const auto& c : cases) {
        Zoom zoom(1, c.rows, c.columns);
        const int16_t largest = largestZoomLevel(&zoom.globals);
        EXPECT_EQ(largest, c.largest) << c.rows << " x " << c.columns;
        EXPECT_LE(int32_t(largest) * std::max<int32_t>({c.rows, c.columns, 1}), 32767);
    }
}

}  // namespace
