// The whole pass, fast against reference: the same output bytes, results and
// callbacks, for every layout, on parts of the image, and when stopped, on
// 1, 2, 3 threads and the machine's, as the final run (which writes a brief
// pass straight into the host's output) and as a preview render (which
// writes it once complete).
#include <gtest/gtest.h>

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

struct PassOutcome {
    int16_t result;
    std::vector<uint8_t> out;
    std::vector<std::pair<int32_t, int32_t>> progress;
    int32_t abortCalls;
    int32_t pollCalls;
    int32_t inColumnBytes;
    int32_t outColumnBytes;
};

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
    bool stopByPoll;
    bool zeroColumnBytes;
    // Bytes from one pixel to the next when wider than its samples.
    int32_t pixelBytes;
    // The largest input sample (0: the default range), and every how many
    // samples one is the top value instead (0: none).
    uint32_t largest = 0;
    int32_t brightEvery = 0;
    // The host's output is its input.
    bool inPlace = false;
};

void fillRandom(FakeFilterHost& host, const PassCase& c, uint32_t seed) {
    std::mt19937 random(seed);
    // 16-bit samples above 32768 too, and no value the output guard holds.
    const uint32_t top = host.bytesPerSample == 2 ? 65535 : 160;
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

PassOutcome runPass(const PassCase& c, bool asPreview, OSErr (*pass)(Globals*, OSErr)) {
    FakeFilterHost host;
    setUpImage(host, c.mode, c.planes, c.width, c.height, c.pixelBytes);
    fillRandom(host, c, uint32_t(c.width * 7 + c.planes));
    setArea(host, c.area.top, c.area.left, c.area.bottom, c.area.right);
    host.parameters = c.parameters;
    if (!c.zeroColumnBytes && c.pixelBytes == 0) {
        host.record.inColumnBytes = c.planes * host.bytesPerSample;
        host.record.outColumnBytes = c.planes * host.bytesPerSample;
    }
    if (c.inPlace) host.record.outData = host.record.inData;
    resetScriptedInterruptPoll();
    if (asPreview) previewState = previewBusy;
    if (c.stopAt > 0 && c.stopByPoll) {
        previewState = previewBusy;
        stopInterruptPollAtCall(c.stopAt);
    } else if (c.stopAt > 0) {
        hostLog.abortAtCall = c.stopAt;
    }
    host.result = pass(&host.globals, host.result);
    previewState = previewIdle;
    return PassOutcome{host.result,
                       c.inPlace ? host.in : host.out,
                       hostLog.progress,
                       hostLog.abortCalls,
                       interruptPollCalls(),
                       host.record.inColumnBytes,
                       host.record.outColumnBytes};
}

TEST(FastPass, MatchesTheReferencePassInEveryObservableWay) {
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
    };
    for (const auto& [c, asPreview] : [&] {
             std::vector<std::pair<PassCase, bool>> runs;
             for (const PassCase& c : cases) {
                 for (bool asPreview : {false, true}) runs.emplace_back(c, asPreview);
             }
             return runs;
         }()) {
        SCOPED_TRACE(std::string(c.name) + (asPreview ? ", as a preview render" : ", as the final run"));
        const PassOutcome reference = runPass(c, asPreview, runReferenceFilterPass);
        EXPECT_EQ(reference.result, c.stopAt > 0 ? userCanceledErr : noErr);
        // The counts compared, each in stripes down to one row, then the
        // module's own share-out.
        for (int32_t t = 0; t <= comparedThreadCounts; ++t) {
            const bool machine = t == comparedThreadCounts;
            SCOPED_TRACE(machine ? std::string("the machine's share-out")
                                 : std::to_string(comparedThreads(t)) + " threads");
            setPassThreads(machine ? 0 : comparedThreads(t));
            const PassOutcome fast = runPass(c, asPreview, runFilterPass);
            setPassThreads(0);
            EXPECT_EQ(fast.result, reference.result);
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
