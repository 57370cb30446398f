// The whole pass, fast against reference: the same output bytes, results and
// callbacks, for every layout, on parts of the image, and when stopped, on
// 1, 2, 3 threads and the machine's, as the final run (which writes a brief
// pass straight into the host's output) and as a preview render (which
// writes it once complete).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "filter/filterPass.h"
#include "ui/previewState.h"
#include "tests/filter/fakeFilterHost.h"
#include "tests/support/scriptedInterruptPoll.h"
#include "tests/support/scriptedPassThreads.h"

namespace {

// What a caller can observe of one pass, kept so that two runs can be compared after their hosts
// are gone. The column bytes are read back from the record after the pass, so a change the pass
// makes to them is compared too.
struct PassOutcome {
    int16_t result;
    std::vector<uint8_t> out;
    std::vector<std::pair<int32_t, int32_t>> progress;
    int32_t abortCalls;
    int32_t pollCalls;
    int32_t inColumnBytes;
    int32_t outColumnBytes;
};

// The cases fill this by position, so a new field belongs at the end with a default; anywhere else
// it would shift the values of the rows below.
struct PassCase {
    const char* name;
    int16_t mode;
    int16_t planes;
    int32_t width, height;
    Rect area;
    FilterParameters parameters;
    // The stop: 0 none, else the check (1-based) at which the abort or the
    // poll says stop.
    int32_t stopAt;
    // Chooses what stopAt counts, calls of the interrupt poll or calls of the host's abort check.
    // It has no effect while stopAt is 0.
    bool stopByPoll;
    // Leaves the column bytes at the 0 setUpImage gives them. With pixelBytes set this has no
    // effect, since setUpImage has then filled them in.
    bool zeroColumnBytes;
    // Bytes from one pixel to the next when wider than its samples.
    int32_t pixelBytes;
    // The largest input sample (0: the default range), and every how many
    // samples one is the top value instead (0: none).
    uint32_t largest = 0;
    // Counted over samples in fill order, across planes and rows. The intervals used, such as 997
    // on rows of 450 samples, do not divide evenly by the row, so the bright samples move from
    // column to column.
    int32_t brightEvery = 0;
    // The host's output is its input.
    bool inPlace = false;
};

// The same seed gives the same pixels. The comparison rests on this, because the reference run and
// each fast run build their own image.
void fillRandom(FakeFilterHost& host, const PassCase& c, uint32_t seed) {
    std::mt19937 random(seed);
    // 16-bit samples above 32768 too, and no value the output guard holds.
    const uint32_t top = host.bytesPerSample == 2 ? 65535 : 160;
    // The 8-bit top of 160 stays below untouchedByte, which is 165. A case's largest narrows only
    // the random samples: with largest 120 and brightEvery 997 they lie in 0 to 120, while the
    // first sample and each 997th after it are 160.
    std::uniform_int_distribution<uint32_t> value(0, c.largest > 0 ? c.largest : top);
    int64_t i = 0;
    for (int32_t y = 0; y < host.height; ++y) {
        for (int32_t x = 0; x < host.width; ++x) {
            for (int32_t p = 0; p < host.record.planes; ++p, ++i) {
                const bool bright = c.brightEvery > 0 && i % c.brightEvery == 0;
                setInput(host, x, y, p, bright ? top : value(random));
            }
        }
    }
}

// Builds a fresh host for the case, runs the given pass once and returns what it left. Both passes
// go through here, so their input and settings are the same. The seed depends on width and planes
// alone, 40 by 7 plus 1, or 281, for the first case, and not on the pass or the thread count.
PassOutcome runPass(const PassCase& c, bool asPreview, OSErr (*pass)(Globals*, OSErr)) {
    FakeFilterHost host;
    setUpImage(host, c.mode, c.planes, c.width, c.height, c.pixelBytes);
    fillRandom(host, c, uint32_t(c.width * 7 + c.planes));
    setArea(host, c.area.top, c.area.left, c.area.bottom, c.area.right);
    host.parameters = c.parameters;
    // Pixels of tightly packed samples get their true distance here, for example 3 planes of 2
    // bytes, 6. With pixelBytes given, the wider distance from setUpImage must stay.
    if (!c.zeroColumnBytes && c.pixelBytes == 0) {
        host.record.inColumnBytes = c.planes * host.bytesPerSample;
        host.record.outColumnBytes = c.planes * host.bytesPerSample;
    }
    // Output and input are now one buffer, so the pass overwrites what it reads, and the result is
    // taken from host.in below instead of host.out.
    if (c.inPlace) host.record.outData = host.record.inData;
    // The poll's count outlives a run and has to be reset here, whereas setUpImage has already
    // cleared the host log. The stop is therefore set after both.
    resetScriptedInterruptPoll();
    if (asPreview) previewState = previewBusy;
    if (c.stopAt > 0 && c.stopByPoll) {
        // A case stopped by the poll runs in the busy state even when asPreview is false.
        previewState = previewBusy;
        stopInterruptPollAtCall(c.stopAt);
    } else if (c.stopAt > 0) {
        hostLog.abortAtCall = c.stopAt;
    }
    host.result = pass(&host.globals, host.result);
    // previewState is shared by all runs; left busy, it would make the next final run start as a
    // preview render.
    previewState = previewIdle;
    return PassOutcome{host.result,
                       c.inPlace ? host.in : host.out,
                       hostLog.progress,
                       hostLog.abortCalls,
                       interruptPollCalls(),
                       host.record.inColumnBytes,
                       host.record.outColumnBytes};
}

// Each case runs once through the reference pass and then through the fast pass at each thread
// count, and every field of the outcomes must agree. The reference result is the standard, so no
// expected pixels are written down.
TEST(FastPass, MatchesTheReferencePassInEveryObservableWay) {
    // Areas are top, left, bottom, right, although width comes before height. After the parameters
    // come stopAt, stopByPoll, zeroColumnBytes and pixelBytes. The in-place cases spell out zeros
    // for largest and brightEvery only to reach the last field.
    const PassCase cases[] = {
        {"gray 8", plugInModeGrayScale, 1, 40, 30, {0, 0, 30, 40}, {1, 0, 128}, 0, false, false, 0},
        {"RGB 8", plugInModeRGBColor, 3, 37, 21, {0, 0, 21, 37}, {2, 30, 200}, 0, false, true, 0},
        {"RGB 8 and transparency", plugInModeRGBColor, 4, 35, 20, {0, 0, 20, 35}, {3, 0, 255}, 0, false, true, 0},
        {"two planes", plugInModeGrayScale, 2, 20, 17, {0, 0, 17, 20}, {1, 50, 255}, 0, false, false, 0},
        {"gray 16", plugInModeGray16, 1, 38, 25, {0, 0, 25, 38}, {2, 0, 255}, 0, false, true, 0},
        {"RGB 48", plugInModeRGB48, 3, 33, 19, {0, 0, 19, 33}, {1, 12, 128}, 0, false, true, 0},
        {"RGB 48 and transparency", plugInModeRGB48, 4, 19, 12, {0, 0, 12, 19}, {3, 40, 254}, 0, false, false, 0},
        {"ten planes", plugInModeMultichannel, 10, 18, 9, {0, 0, 9, 18}, {1, 0, 255}, 0, false, true, 0},
        {"sub-area", plugInModeRGBColor, 3, 50, 40, {7, 5, 31, 44}, {2, 0, 255}, 0, false, false, 0},
        {"sub-area 16", plugInModeRGB48, 3, 50, 40, {3, 9, 38, 30}, {3, 20, 200}, 0, false, false, 0},
        {"one row", plugInModeRGBColor, 3, 30, 10, {4, 0, 5, 30}, {2, 0, 255}, 0, false, false, 0},
        {"one column", plugInModeGray16, 1, 10, 30, {0, 6, 30, 7}, {1, 0, 255}, 0, false, false, 0},
        {"large radius", plugInModeGrayScale, 1, 25, 22, {0, 0, 22, 25}, {9, 10, 200}, 0, false, false, 0},
        {"unchanged", plugInModeRGBColor, 3, 20, 20, {0, 0, 20, 20}, {2, 100, 128}, 0, false, false, 0},
        {"unchanged, large radius", plugInModeGray16, 2, 20, 20, {0, 0, 20, 20}, {9, 100, 128}, 0, false, false, 0},
        {"abort at a row check", plugInModeRGBColor, 3, 12, 450, {0, 0, 450, 12}, {1, 0, 255}, 7, false, false, 0},
        {"abort after the last plane", plugInModeGray16, 1, 9, 401, {0, 0, 401, 9}, {2, 0, 128}, 4, false, false, 0},
        {"poll at a plane start", plugInModeRGB48, 3, 10, 220, {0, 0, 220, 10}, {1, 0, 255}, 3, true, false, 0},
        {"poll after the last plane", plugInModeGrayScale, 2, 10, 210, {0, 0, 210, 10}, {3, 0, 255}, 7, true, false, 0},
        {"RGB 8 in 4-byte pixels", plugInModeRGBColor, 3, 41, 23, {2, 3, 21, 40}, {1, 30, 200}, 0, false, false, 4},
        {"RGB 48 in 8-byte pixels", plugInModeRGB48, 3, 29, 26, {0, 0, 26, 29}, {2, 0, 255}, 0, false, false, 8},
        {"gray 8 in 3-byte pixels", plugInModeGrayScale, 1, 35, 20, {1, 0, 20, 35}, {3, 20, 128}, 0, false, false, 3},
        {"many stripes", plugInModeRGBColor, 3, 64, 640, {0, 0, 640, 64}, {2, 10, 230}, 0, false, false, 0},
        {"abort among stripes", plugInModeRGB48, 3, 30, 630, {0, 0, 630, 30}, {3, 0, 255}, 6, false, false, 0},
        {"poll among stripes", plugInModeGray16, 1, 50, 900, {0, 0, 900, 50}, {1, 0, 255}, 4, true, false, 0},
        // 3 × 3 on rows wide enough to be read where they lie, some of them
        // with a sample the threshold leaves out.
        {"3 × 3 RGB 8, wide", plugInModeRGBColor, 3, 150, 41, {0, 0, 41, 150}, {1, 0, 128}, 0, false, false, 0, 120,
         997},
        {"3 × 3 RGB 48 with copies, wide", plugInModeRGB48, 3, 140, 37, {0, 0, 37, 140}, {1, 50, 255}, 0, false,
         false, 0, 32768, 1201},
        {"3 × 3 gray 8, wide sub-area", plugInModeGrayScale, 1, 300, 30, {3, 5, 28, 290}, {1, 0, 255}, 0, false,
         false, 0},
        {"3 × 3 gray 16 with copies, wide", plugInModeGray16, 1, 290, 33, {0, 0, 33, 290}, {1, 30, 255}, 0, false,
         false, 0, 32768, 1499},
        {"3 × 3 RGB 8 in place", plugInModeRGBColor, 3, 150, 41, {0, 0, 41, 150}, {1, 0, 255}, 0, false, false, 0,
         0, 0, true},
        {"gray 16 in place, sub-area", plugInModeGray16, 1, 60, 50, {4, 3, 47, 58}, {2, 20, 200}, 0, false, false,
         0, 0, 0, true},
        // Settings that change nothing: copied, or left where they lie, 16-bit
        // samples above full scale capped as any result is.
        {"unchanged at one copy fewer than the window", plugInModeGrayScale, 1, 40, 30, {2, 1, 29, 38}, {1, 89, 200},
         0, false, false, 0},
        {"unchanged, nothing admitted", plugInModeRGB48, 3, 30, 20, {0, 0, 20, 30}, {3, 0, -1}, 0, false, true, 0},
        {"unchanged RGB 48 in place", plugInModeRGB48, 3, 50, 40, {3, 2, 37, 49}, {2, 100, 255}, 0, false, false, 0,
         0, 0, true},
        {"unchanged gray 8 in place", plugInModeGrayScale, 1, 50, 40, {0, 0, 40, 50}, {1, 100, 0}, 0, false, false, 0,
         0, 0, true},
        {"unchanged in place, abort at a row check", plugInModeGray16, 1, 20, 450, {0, 0, 450, 20}, {3, 98, 255}, 3,
         false, false, 0, 0, 0, true},
        {"unchanged, poll at a row check", plugInModeRGBColor, 3, 20, 410, {0, 0, 410, 20}, {1, 100, 255}, 10,
         true, false, 0},
        {"unchanged in 4-byte pixels", plugInModeRGBColor, 3, 30, 20, {1, 2, 19, 28}, {2, 96, 128}, 0, false, false, 4},
        {"unchanged, ten planes", plugInModeMultichannel, 10, 18, 9, {0, 0, 9, 18}, {0, 0, 255}, 0, false, true, 0},
    };
    // The lambda doubles the list, each case as the final run and then as a preview render. The
    // loop holds the returned vector until it ends, so the references c and asPreview stay valid.
    for (const auto& [c, asPreview] : [&] {
             std::vector<std::pair<PassCase, bool>> runs;
             for (const PassCase& c : cases) {
                 for (bool asPreview : {false, true}) runs.emplace_back(c, asPreview);
             }
             return runs;
         }()) {
        SCOPED_TRACE(std::string(c.name) + (asPreview ? ", as a preview render" : ", as the final run"));
        const PassOutcome reference = runPass(c, asPreview, runReferenceFilterPass);
        // Checks that the stop really happens. Otherwise a stopAt beyond the last check would let
        // both passes finish and still agree.
        EXPECT_EQ(reference.result, c.stopAt > 0 ? userCanceledErr : noErr);
        // The counts compared, each in stripes down to one row, then the
        // module's own share-out.
        for (int32_t t = 0; t <= comparedThreadCounts; ++t) {
            // The round after the last compared count is the one with the module's own choice,
            // which setPassThreads takes as 0.
            const bool machine = t == comparedThreadCounts;
            SCOPED_TRACE(machine ? std::string("the machine's share-out")
                                 : std::to_string(comparedThreads(t)) + " threads");
            setPassThreads(machine ? 0 : comparedThreads(t));
            const PassOutcome fast = runPass(c, asPreview, runFilterPass);
            // The thread count is a setting that outlives the call, so it goes back to the default
            // before anything else runs.
            setPassThreads(0);
            EXPECT_EQ(fast.result, reference.result);
            // Compared as a plain truth value, so that a failure does not print whole pixel
            // buffers.
            EXPECT_TRUE(fast.out == reference.out);
            EXPECT_EQ(fast.progress, reference.progress);
            EXPECT_EQ(fast.abortCalls, reference.abortCalls);
            EXPECT_EQ(fast.pollCalls, reference.pollCalls);
            EXPECT_EQ(fast.inColumnBytes, reference.inColumnBytes);
            EXPECT_EQ(fast.outColumnBytes, reference.outColumnBytes);
        }
    }
}

}  // namespace

// The checks of a pass over an area `rows` high of `planes` planes: one at
// each plane's start and every 200 rows, one after the last plane.
std::vector<std::pair<int32_t, int32_t>> progressOfRows(int32_t planes, int32_t rows) {
    // With 3 planes of 41 rows the total is 123 and the reports are 0, 0, 41, 41, 82, 82 and 123.
    std::vector<std::pair<int32_t, int32_t>> calls;
    const int32_t total = planes * rows;
    for (int32_t p = 0; p < planes; ++p) {
        calls.emplace_back(p * rows, total);
        // Row 0 counts as a row check too, so each plane's starting value appears twice in a row.
        // A plane of 450 rows adds its start and rows 0, 200 and 400, four calls.
        for (int32_t y = 0; y < rows; y += 200) calls.emplace_back(p * rows + y, total);
    }
    calls.emplace_back(total, total);
    return calls;
}

// A pass on some rows of the area: each of them what the whole pass writes
// there, every other byte untouched, the checks those of the whole pass, and
// nothing written when stopped.
TEST(FastPass, OnSomeRowsWritesThoseOfTheWholePassAlone) {
    // The second group of each case is the first row, counted from the top of the area, the step
    // between rows and the largest number of rows.
    const struct {
        PassCase pass;
        PassRows rows;
    } cases[] = {
        {{"every 2nd, 3 x 3", plugInModeRGBColor, 3, 70, 41, {0, 0, 41, 70}, {1, 0, 255}, 0, false, false, 0},
         {0, 2, 21}},
        {{"every 3rd of a sub-area, 7 x 7", plugInModeRGB48, 3, 50, 60, {4, 3, 57, 45},
         {3, 20, 200}, 0, false, false, 0},
         {2, 3, 100}},
        {{"every 40th, 5 x 5 near the edges", plugInModeGray16, 1, 90, 130, {0, 0, 130, 90},
         {2, 0, 255}, 0, false, false, 0},
         {1, 40, 4}},
        {{"every 5th, 3 x 3 with copies", plugInModeGrayScale, 1, 300, 52, {0, 0, 52, 300},
         {1, 50, 128}, 0, false, false, 0},
         {4, 5, 10}},
        {{"one row", plugInModeRGBColor, 4, 40, 30, {0, 0, 30, 40}, {3, 0, 255}, 0, false, false, 0},
         {29, 1, 1}},
        {{"a run of rows", plugInModeGrayScale, 2, 33, 40, {0, 0, 40, 33}, {2, 10, 230}, 0, false, false, 0},
         {7, 1, 9}},
        {{"the window beyond the area", plugInModeGrayScale, 1, 25, 22, {0, 0, 22, 25},
         {9, 10, 200}, 0, false, false, 0},
         {3, 4, 5}},
        {{"changing nothing", plugInModeRGB48, 3, 30, 40, {0, 0, 40, 30}, {2, 100, 255}, 0, false, false, 0},
         {1, 6, 7}},
        {{"many rows, stopped", plugInModeRGBColor, 3, 20, 900, {0, 0, 900, 20}, {1, 0, 255}, 4, false, false, 0},
         {0, 2, 450}},
        {{"stopped after the last plane", plugInModeGray16, 1, 20, 90, {0, 0, 90, 20}, {2, 0, 255}, 3, false, false, 0},
         {5, 8, 20}},
    };
    for (const auto& [c, someRows] : cases) {
        SCOPED_TRACE(c.name);
        FakeFilterHost whole;
        setUpImage(whole, c.mode, c.planes, c.width, c.height);
        fillRandom(whole, c, uint32_t(c.width * 5 + c.planes));
        setArea(whole, c.area.top, c.area.left, c.area.bottom, c.area.right);
        whole.parameters = c.parameters;
        // The reference covers the whole area and is not given stopAt, so it must succeed even for
        // the cases whose partial pass is stopped.
        whole.result = runReferenceFilterPass(&whole.globals, whole.result);
        ASSERT_EQ(whole.result, noErr);
        const int32_t areaHeight = c.area.bottom - c.area.top;
        // The rows that really fall in the area, as a count may ask for more. The sub-area from 4
        // to 57 is 53 rows high; with first 2 and step 3 that gives 50 / 3 + 1 = 17 rows instead
        // of 100, the last one row 50 of the area.
        const int32_t rows = std::min(someRows.count, (areaHeight - 1 - someRows.first) / someRows.step + 1);
        for (int32_t t = 0; t <= comparedThreadCounts; ++t) {
            SCOPED_TRACE(t == comparedThreadCounts ? std::string("the machine's share-out")
                                                   : std::to_string(comparedThreads(t)) + " threads");
            setPassThreads(t == comparedThreadCounts ? 0 : comparedThreads(t));
            FakeFilterHost some;
            setUpImage(some, c.mode, c.planes, c.width, c.height);
            some.in = whole.in;
            // Assigning the vector may move its storage, so the record has to point at the new
            // data.
            some.record.inData = some.in.data();
            setArea(some, c.area.top, c.area.left, c.area.bottom, c.area.right);
            some.parameters = c.parameters;
            // Set after setUpImage, which clears the log. A stopAt of 0 means no stop, as the log
            // defines it.
            hostLog.abortAtCall = c.stopAt;
            some.result = runFilterPassOnRows(&some.globals, someRows, some.result);
            setPassThreads(0);
            // Built from the full height of the area: filtering every second of 41 rows must still
            // report progress as if all 41 were done.
            const auto expectedCalls = progressOfRows(c.planes, areaHeight);
            if (c.stopAt > 0) {
                EXPECT_EQ(some.result, userCanceledErr);
                // A stopped pass may not leave even one finished row behind. The remaining checks
                // expect a complete result, so they are skipped.
                EXPECT_TRUE(
                    std::all_of(some.out.begin(), some.out.end(), [](uint8_t b) { return b == untouchedByte; }));
                continue;
            }
            EXPECT_EQ(some.result, noErr);
            EXPECT_EQ(hostLog.progress, expectedCalls);
            int32_t mismatches = 0;
            for (int32_t y = 0; y < c.height; ++y) {
                // The distance from the first chosen row, negative above it. With the area's top
                // at 4, first 2 and step 3, image row 9 gives 3 and is the second chosen row,
                // while row 4 gives -2.
                const int32_t r = y - c.area.top - someRows.first;
                // The sign has to be tested too, because a negative distance can also leave
                // remainder 0, as -2 does with step 2. The last test ends the selection: first 7,
                // step 1 and 9 rows take rows 7 to 15, and row 16 is out.
                const bool filtered = r >= 0 && r % someRows.step == 0 && r / someRows.step < rows;
                for (int32_t x = 0; x < c.width; ++x) {
                    const bool inArea = x >= c.area.left && x < c.area.right;
                    for (int32_t p = 0; p < c.planes; ++p) {
                        // Chosen rows must match the whole pass inside the area; every other
                        // sample, including those left and right of the area in a chosen row, must
                        // still hold the guard value.
                        const bool good = filtered && inArea
                                              ? outputSample(some, x, y, p) == outputSample(whole, x, y, p)
                                              : !outputTouched(some, x, y, p);
                        // Every mismatch is counted, but only the first four are described, so a
                        // broken pass does not flood the log.
                        if (!good && ++mismatches < 5) {
                            ADD_FAILURE() << "row " << y << " column " << x << " plane " << p;
                        }
                    }
                }
            }
            EXPECT_EQ(mismatches, 0);
        }
    }
}
