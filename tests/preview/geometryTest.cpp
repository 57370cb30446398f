/*
 * Checks how zoom, centre and frame turn into a window of image pixels, how a drag moves the
 * centre, and how rectangles intersect. A View supplies the image and frame sizes; the tests set
 * zoomLevel and the centre in its globals before they call. computeViewWindow returns its result
 * through a Rect, while panView changes the centre in place, so one call builds on the last until
 * a test sets the centre again.
 */
#include <gtest/gtest.h>

#include "preview/geometry.h"

namespace {

struct View {
    FilterRecord record{};
    Globals globals{};

    View(int16_t imageRows, int16_t imageColumns, int16_t frameRows, int16_t frameColumns) {
        record.imageSize = Point{imageRows, imageColumns};
        // globals points into this same View, so a copied View would still read the original's
        // record; the tests build each one in place.
        globals.filterRecord = &record;
        globals.previewRect = Rect{0, 0, frameRows, frameColumns};
        globals.zoomLevel = 1;
    }

    Rect window() const {
        Rect r{};
        computeViewWindow(&globals, &r);
        return r;
    }
};

void expectRect(const Rect& actual, int top, int left, int bottom, int right) {
    EXPECT_EQ(actual.top, top);
    EXPECT_EQ(actual.left, left);
    EXPECT_EQ(actual.bottom, bottom);
    EXPECT_EQ(actual.right, right);
}

TEST(ZoomScale, LevelsAboveZeroReduceAndTheRestEnlarge) {
    const struct {
        // A positive level is the scale itself; otherwise the scale is 1 / (2 - level), so 0 gives
        // 1/2, -1 gives 1/3 and -10 gives 1/12.
        int16_t level;
        double scale;
    } cases[] = {{1, 1.0}, {2, 2.0}, {3, 3.0}, {17, 17.0}, {0, 0.5}, {-1, 1.0 / 3.0}, {-10, 1.0 / 12.0}};
    View view(800, 1000, 150, 200);
    for (const auto& c : cases) {
        view.globals.zoomLevel = c.level;
        EXPECT_EQ(zoomScale(&view.globals), c.scale) << "level " << c.level;
    }
}

TEST(ComputeViewWindow, WindowAtEachZoomAroundTheCentre) {
    // The far edge is the near edge plus a rounded extent, not rounded on its own: at level -1,
    // 200 / 3 columns make 67, and 467 + 67 = 534, where 533.3 would round to 533.
    const struct {
        int16_t level;
        int top, left, bottom, right;
    } cases[] = {
        {1, 325, 400, 475, 600},  {0, 363, 450, 438, 550}, {-1, 375, 467, 425, 534},
        {-10, 394, 492, 407, 509}, {2, 250, 300, 550, 700}, {3, 175, 200, 625, 800},
    };
    View view(800, 1000, 150, 200);
    view.globals.viewCenterV = 400;
    view.globals.viewCenterH = 500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        view.globals.zoomLevel = c.level;
        expectRect(view.window(), c.top, c.left, c.bottom, c.right);
    }
}

TEST(ComputeViewWindow, HalvesRoundAwayFromZero) {
    View view(800, 1000, 150, 200);
    view.globals.viewCenterV = 400.3;
    view.globals.viewCenterH = 500.5;
    // 500.5 - 100 = 400.5 becomes 401; rounding halves to the even neighbour would give 400.
    expectRect(view.window(), 325, 401, 475, 601);
    view.globals.viewCenterV = 400.5;
    view.globals.viewCenterH = 499.5;
    expectRect(view.window(), 326, 400, 476, 600);
}

TEST(ComputeViewWindow, WindowIsPushedBackInsideTheImage) {
    View view(800, 1000, 150, 200);
    view.globals.viewCenterV = 5;
    view.globals.viewCenterH = 990;
    // The top would be 5 - 75 = -70 and the right 990 + 100 = 1090; the window moves to 0 and 1000
    // and keeps its 150 x 200 extent.
    expectRect(view.window(), 0, 800, 150, 1000);
}

TEST(ComputeViewWindow, SmallImageSitsInTheMiddleOfALargerWindow) {
    View view(100, 120, 150, 200);
    view.globals.viewCenterV = 50;
    view.globals.viewCenterH = 60;
    expectRect(view.window(), -25, -40, 125, 160);
    // An odd difference leaves the extra row below the image.
    View odd(101, 120, 150, 200);
    // 101 - 150 = -49 is halved towards zero to -24. This View's centre is still 0, so the centre
    // plays no part when the image is smaller than the window.
    expectRect(odd.window(), -24, -40, 126, 160);
}

TEST(ComputeViewWindow, LastRowsOfTheTallestImageStayInside) {
    // Centre + half the window passes 32767 here; the window must still be
    // clamped to the image instead of wrapping round.
    View view(32767, 32767, 150, 200);
    view.globals.viewCenterV = 32700;
    view.globals.viewCenterH = 32760;
    expectRect(view.window(), 32617, 32567, 32767, 32767);
}

TEST(ComputeViewWindow, ExtentBeyondSixteenBitsSaturates) {
    // 300 × 150 rows does not fit in 16 bits; the window then spans the most
    // that does, inside the image, rather than a wrapped, negative extent.
    View view(32767, 1000, 150, 200);
    view.globals.zoomLevel = 300;
    view.globals.viewCenterV = 16383;
    view.globals.viewCenterH = 500;
    const Rect w = view.window();
    // 300 * 200 columns saturate at 32767 as well; (1000 - 32767) / 2 gives the left edge -15883,
    // and -15883 + 32767 = 16884.
    expectRect(w, 0, -15883, 32767, 16884);
}

TEST(PanView, CentreMovesAgainstTheMouse) {
    View view(800, 1000, 150, 200);
    view.globals.viewCenterV = 400;
    view.globals.viewCenterH = 500;
    panView(&view.globals, 10, -20);
    EXPECT_EQ(view.globals.viewCenterV, 420);
    EXPECT_EQ(view.globals.viewCenterH, 490);
    // At 300 % a drag of 9 preview pixels moves three image pixels.
    view.globals.zoomLevel = -1;
    panView(&view.globals, 9, 0);
    EXPECT_DOUBLE_EQ(view.globals.viewCenterH, 487);
}

TEST(PanView, CentreStopsAtTheBounds) {
    View view(800, 1000, 150, 200);
    view.globals.viewCenterV = 80;
    view.globals.viewCenterH = 105;
    // The centre stays half a window from the image's edges, 75..725 down and 100..900 across: 80
    // - 30 = 50 is raised to 75.
    panView(&view.globals, 30, 30);
    EXPECT_EQ(view.globals.viewCenterV, 75);
    EXPECT_EQ(view.globals.viewCenterH, 100);
    view.globals.viewCenterV = 700;
    view.globals.viewCenterH = 900;
    panView(&view.globals, -100, -100);
    EXPECT_EQ(view.globals.viewCenterV, 725);
    EXPECT_EQ(view.globals.viewCenterH, 900);
}

TEST(PanView, ImageSmallerThanTheWindowKeepsItsMiddle) {
    View view(101, 120, 150, 200);
    for (int32_t drag : {0, 7, -300}) {
        view.globals.viewCenterV = 3;
        view.globals.viewCenterH = 99;
        panView(&view.globals, drag, -drag);
        EXPECT_EQ(view.globals.viewCenterV, 50);
        EXPECT_EQ(view.globals.viewCenterH, 60);
    }
}

TEST(IntersectRect, AxesAreIntersectedOnTheirOwn) {
    // An axis without overlap becomes 0, 0 while the other keeps its result, and edges that merely
    // touch, 10..20 and 20..30, do not overlap. Swapped edges act as the span between them: {100,
    // 100, 0, 0} gives what {0, 0, 100, 100} would.
    const struct {
        Rect a, b;
        int top, left, bottom, right;
    } cases[] = {
        {{0, 0, 100, 100}, {50, 150, 80, 200}, 50, 0, 80, 0},
        {{100, 100, 0, 0}, {20, 30, 40, 50}, 20, 30, 40, 50},
        {{0, 0, 100, 100}, {-25, -40, 125, 160}, 0, 0, 100, 100},
        {{10, 10, 20, 20}, {20, 0, 30, 15}, 0, 10, 0, 15},
        {{0, 0, 10, 10}, {10, 10, 0, 0}, 0, 0, 10, 10},
    };
    for (const auto& c : cases) {
        Rect out{};
        intersectRect(&out, &c.a, &c.b);
        expectRect(out, c.top, c.left, c.bottom, c.right);
    }
}

TEST(IntersectRect, ResultMayOverwriteAnInput) {
    Rect a{100, 100, 0, 0};
    const Rect b{20, 30, 40, 50};
    intersectRect(&a, &a, &b);
    expectRect(a, 20, 30, 40, 50);
}

}  // namespace
