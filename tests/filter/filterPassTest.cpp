/*
 * Runs the filter pass against a fake host and compares its output with fixed tables or with a
 * slow, direct evaluation of the same rule. A typical test sets up an image, writes input samples,
 * sets the parameters, calls the pass and reads the output back sample by sample. Areas, callbacks
 * and column bytes are changed after the image is set up and before the pass runs. The tests also
 * share global state: the preview state, the host's call log and the scripted interrupt poll,
 * whose counts show where a pass checked for a stop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "filter/filterPass.h"
#include "ui/previewState.h"
#include "tests/filter/fakeFilterHost.h"
#include "tests/support/scriptedInterruptPoll.h"

namespace {

class FilterPass : public ::testing::Test {
protected:
    // The preview state and the poll script are globals that outlive the fixture, so a busy state
    // or a call count left by one test would otherwise reach the next.
    void SetUp() override {
        previewState = previewIdle;
        resetScriptedInterruptPoll();
    }
    void TearDown() override { previewState = previewIdle; }

    FakeFilterHost host;
};

// Covers record.planes planes, so padding samples beyond them are not set here. The seed makes a
// run repeatable, but the standard does not fix how the distribution maps the generator's numbers,
// so expected results must be computed and not written down as tables.
void fillRandom(FakeFilterHost& host, uint32_t seed, uint32_t maxValue) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<uint32_t> value(0, maxValue);
    for (int32_t y = 0; y < host.height; ++y) {
        for (int32_t x = 0; x < host.width; ++x) {
            for (int32_t p = 0; p < host.record.planes; ++p) setInput(host, x, y, p, value(random));
        }
    }
}

// Dividing by 32768 is exact in float. The 8-bit conversion must stay the same expression as the
// threshold's in referenceSample: then a sample of 45 and a threshold of 45 round to the same
// float and compare equal.
float sampleToFloat(const FakeFilterHost& host, uint32_t v) {
    return host.bytesPerSample == 2 ? float(v) / 32768.0f : float(double(v) * (1.0 / 255.0));
}

// The filter rule evaluated straight from the parameters, for any radius and
// any number of centre copies: the window clipped to filterArea is gathered
// as integers, and the copies are counted instead of listed. x and y are area
// coordinates.
uint32_t referenceSample(const FakeFilterHost& host, const FilterParameters& parameters, int32_t x, int32_t y,
                         int32_t plane) {
    const Rect& area = host.globals.filterArea;
    const int64_t width = area.right - area.left;
    const int64_t height = area.bottom - area.top;
    // 64-bit arithmetic keeps extreme amounts from overflowing: 32767 gives a window of 65535,
    // whose square no longer fits 32 bits. A negative amount gives a negative size; -4 gives -7
    // and, by truncation, a radius of -3, so the loops below gather nothing.
    const int64_t windowSize = 2 * int64_t(parameters.amount) + 1;
    const int64_t radius = windowSize / 2;
    // The weight is a percentage of the full, unclipped window, cut down to a whole number: amount
    // 1 and weight 30 give 270 * 0.01 = 2.7, so 2 copies. A negative weight counts as 0.
    const int64_t copies =
        std::max<int64_t>(int64_t(double(parameters.weight * windowSize * windowSize) * 0.01), 0);
    const float level = float(double(parameters.threshold) * (1.0 / 255.0));
    auto sampleAt = [&](int64_t ax, int64_t ay) {
        return inputSample(host, int32_t(area.left + ax), int32_t(area.top + ay), plane);
    };

    std::vector<uint32_t> admitted;
    // Clipping to the area makes edge windows smaller instead of repeating edge samples: with
    // radius 1 the corner of a 3 × 3 plane gathers 4 samples, not 9.
    for (int64_t wy = std::max<int64_t>(y - radius, 0); wy <= std::min(y + radius, height - 1); ++wy) {
        for (int64_t wx = std::max<int64_t>(x - radius, 0); wx <= std::min(x + radius, width - 1); ++wx) {
            const uint32_t v = sampleAt(wx, wy);
            // A sample equal to the threshold is admitted. The centre is tested like its
            // neighbours and may be left out here, yet its copies still count below.
            if (level >= sampleToFloat(host, v)) admitted.push_back(v);
        }
    }
    const uint32_t centre = sampleAt(x, y);
    uint32_t result = centre;
    const int64_t count = int64_t(admitted.size()) + copies;
    // With no admitted sample and no copies there is no middle to take, and the centre stays as it
    // is.
    if (count > 0) {
        std::sort(admitted.begin(), admitted.end());
        // In the imagined sorted list the copies sit next to the admitted samples equal to the
        // centre, so the positions from below up to, but not including, notAbove + copies all hold
        // the centre's value.
        const int64_t below = std::lower_bound(admitted.begin(), admitted.end(), centre) - admitted.begin();
        const int64_t notAbove = std::upper_bound(admitted.begin(), admitted.end(), centre) - admitted.begin();
        // An even count takes the upper of the two middle entries. For centre 50 of the 10 to 90
        // plane with threshold 45 and weight 30, the admitted samples are 10 20 30 40, count is 4
        // + 2 = 6 and k is 3; below is 4, so the result is 40. At weight 50 there are 4 copies, k
        // is 4, and the centre's own 50 is the result.
        const int64_t k = count / 2;
        if (k < below) {
            result = admitted[size_t(k)];
        } else if (k >= notAbove + copies) {
            // Past the centre's run the index is too high by the number of copies, which the
            // admitted list does not contain.
            result = admitted[size_t(k - copies)];
        }
    }
    // The window works on the raw 16-bit values; the limit applies to the result alone, as a
    // stored sample does not exceed 32768.
    return host.bytesPerSample == 2 ? std::min<uint32_t>(result, 32768) : result;
}

// x and y count from the area's corner for the reference but need the area's offset for the
// output. ASSERT_EQ leaves this helper at the first mismatch but not the test that called it, so
// the caller goes on with its next statement.
void expectAreaMatchesReference(const FakeFilterHost& host, const FilterParameters& parameters, int32_t planes,
                                const char* what) {
    const Rect& area = host.globals.filterArea;
    for (int32_t y = 0; y < area.bottom - area.top; ++y) {
        for (int32_t x = 0; x < area.right - area.left; ++x) {
            for (int32_t p = 0; p < planes; ++p) {
                ASSERT_EQ(outputSample(host, area.left + x, area.top + y, p),
                          referenceSample(host, parameters, x, y, p))
                    << what << " at " << x << "," << y << " plane " << p;
            }
        }
    }
}

// The 3 × 3 plane 10 20 30 / 40 50 60 / 70 80 90 through the host's buffers,
// at both depths (16-bit values scaled by 128 fall on the same side of every
// threshold used here).
TEST_F(FilterPass, SmallPlaneTableAtBothDepths) {
    const uint32_t ramp[9] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    struct Case {
        int16_t weight, threshold;
        uint32_t expected[9];
    };
    // Expected values run row by row, so entry i is column i % 3, row i / 3. In the second case
    // the last sample's window is 50 60 80 90, which lies wholly above the threshold of 45, so 90
    // is kept.
    const Case cases[] = {
        {0, 255, {40, 40, 50, 50, 50, 60, 70, 70, 80}},
        {0, 45, {20, 30, 30, 20, 30, 30, 40, 40, 90}},
        {30, 45, {10, 20, 30, 40, 40, 60, 70, 80, 90}},
        {50, 45, {10, 20, 30, 40, 50, 60, 70, 80, 90}},
    };
    for (int16_t mode : {plugInModeGrayScale, plugInModeGray16}) {
        const uint32_t scale = mode == plugInModeGray16 ? 128 : 1;
        for (const Case& c : cases) {
            setUpImage(host, mode, 1, 3, 3);
            for (int32_t i = 0; i < 9; ++i) setInput(host, i % 3, i / 3, 0, ramp[i] * scale);
            host.parameters = FilterParameters{1, c.weight, c.threshold};
            host.result = runFilterPass(&host.globals, host.result);
            EXPECT_EQ(host.result, noErr);
            for (int32_t i = 0; i < 9; ++i) {
                EXPECT_EQ(outputSample(host, i % 3, i / 3, 0), c.expected[i] * scale)
                    << "mode " << mode << " weight " << c.weight << " threshold " << c.threshold << " sample "
                    << i;
            }
        }
    }
}

// At weight 100 and radius 1 there are 9 copies against at most 9 admitted samples, so the middle
// entry is always the centre, whether or not the threshold admits it. The output must therefore
// equal the input, which also proves that the conversions lose nothing.
TEST_F(FilterPass, WeightHundredRestoresEveryValue) {
    struct Case {
        int16_t mode, planes;
        int32_t width, height;
        uint32_t valueCount;
    };
    // The sizes are chosen so that a plane holds each possible value at least once: 16 * 16 = 256
    // for 8 bits, and 182 * 181 = 32942, just over the 32769 values from 0 to 32768.
    const Case cases[] = {
        {plugInModeRGBColor, 3, 16, 16, 256},
        {plugInModeGray16, 1, 182, 181, 32769},
    };
    for (const Case& c : cases) {
        setUpImage(host, c.mode, c.planes, c.width, c.height);
        for (int32_t i = 0; i < c.width * c.height; ++i) {
            // The step of 85 gives the planes different values at the same pixel, so a mix-up of
            // planes shows.
            for (int32_t p = 0; p < c.planes; ++p)
                setInput(host, i % c.width, i / c.width, p, uint32_t(i + 85 * p) % c.valueCount);
        }
        host.parameters = FilterParameters{1, 100, 128};
        host.result = runFilterPass(&host.globals, host.result);
        EXPECT_EQ(host.result, noErr);
        for (int32_t i = 0; i < c.width * c.height; ++i) {
            for (int32_t p = 0; p < c.planes; ++p) {
                ASSERT_EQ(outputSample(host, i % c.width, i / c.width, p),
                          inputSample(host, i % c.width, i / c.width, p))
                    << "mode " << c.mode << " pixel " << i << " plane " << p;
            }
        }
    }
}

TEST_F(FilterPass, SixteenBitValuesAbove32768AreWrittenAs32768) {
    const uint32_t values[] = {32767, 32768, 32769, 40000, 65535};
    setUpImage(host, plugInModeGray16, 1, 5, 1);
    for (int32_t x = 0; x < 5; ++x) setInput(host, x, 0, 0, values[x]);
    // Threshold 255 is level 1.0, so inputs above 32768 are not admitted to a window; the 9 copies
    // still make them the result, and the limit is applied on the way out.
    host.parameters = FilterParameters{1, 100, 255};
    host.result = runFilterPass(&host.globals, host.result);
    EXPECT_EQ(host.result, noErr);
    const uint32_t expected[] = {32767, 32768, 32768, 32768, 32768};
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(outputSample(host, x, 0, 0), expected[x]) << "sample " << x;
}

// The kernel only ever returns input samples, so a pass cannot show how the
// store rounds; the stage itself can.
TEST_F(FilterPass, StoreRoundsHalfAwayFromZeroAndClamps) {
    struct Case {
        int16_t mode;
        float level;
        uint32_t expected;
    };
    // Exact halves are tested at 16 bits, where division by 32768 is exact; the 8-bit levels stay
    // clear of the half because a division by 255 is rounded. -0.5 would round away from zero to
    // -1 and is then clamped to 0.
    const Case cases[] = {
        {plugInModeGrayScale, 10.45f / 255.0f, 10},     {plugInModeGrayScale, 10.55f / 255.0f, 11},
        {plugInModeGrayScale, -0.49f / 255.0f, 0},      {plugInModeGrayScale, -3.0f, 0},
        {plugInModeGrayScale, 254.6f / 255.0f, 255},    {plugInModeGrayScale, 1.5f, 255},
        {plugInModeGray16, 0.5f / 32768.0f, 1},         {plugInModeGray16, 1000.4f / 32768.0f, 1000},
        {plugInModeGray16, 32767.5f / 32768.0f, 32768}, {plugInModeGray16, 2.0f, 32768},
        {plugInModeGray16, -0.5f / 32768.0f, 0},        {plugInModeGray16, -1.0f, 0},
    };
    for (const Case& c : cases) {
        setUpImage(host, c.mode, 1, 1, 1);
        float sample = c.level;
        float* planes[] = {&sample};
        storePlanes(&host.globals, host.bytesPerSample, 1, planes);
        EXPECT_EQ(outputSample(host, 0, 0, 0), c.expected) << "mode " << c.mode << " level " << c.level;
    }
}

// The total is 2 planes * 450 rows = 900. Each plane reports once at its start and again at its
// rows 0, 200 and 400, hence the repeated 0 and 450, and a last report follows both planes: 2 * 4
// + 1 = 9 checks.
TEST_F(FilterPass, ReportsProgressAtEachPlaneAndEvery200Rows) {
    setUpImage(host, plugInModeGrayScale, 2, 2, 450);
    host.result = runFilterPass(&host.globals, host.result);
    EXPECT_EQ(host.result, noErr);
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {0, 900}, {0, 900}, {200, 900}, {400, 900}, {450, 900}, {450, 900}, {650, 900}, {850, 900}, {900, 900},
    };
    EXPECT_EQ(hostLog.progress, expected);
    EXPECT_EQ(hostLog.abortCalls, 9);
    EXPECT_EQ(interruptPollCalls(), 9);
}

// Checks of a 2-plane, 450-row pass in order: 1 plane 1 start, 2-4 its rows
// 0, 200, 400, 5 plane 2 start, 6-8 its rows, 9 after the last plane.
TEST_F(FilterPass, StopAtAnyCheckLeavesOutputUntouched) {
    struct Case {
        bool byPoll;
        int32_t check;
    };
    const Case cases[] = {{false, 1}, {false, 7}, {false, 9}, {true, 1}, {true, 7}, {true, 9}};
    for (const Case& c : cases) {
        setUpImage(host, plugInModeGrayScale, 2, 3, 450);
        fillRandom(host, 11, 255);
        const std::vector<uint8_t> before = host.out;
        // The counts expected below are those of a single pass, so the script has to start afresh
        // for each case.
        resetScriptedInterruptPoll();
        if (c.byPoll) {
            previewState = previewBusy;
            stopInterruptPollAtCall(c.check);
        } else {
            hostLog.abortAtCall = c.check;
        }
        host.result = runFilterPass(&host.globals, host.result);
        previewState = previewIdle;

        const char* source = c.byPoll ? "poll" : "abort";
        EXPECT_EQ(host.result, userCanceledErr) << source << " at check " << c.check;
        // Check 9 comes after the last plane has been filtered, so this holds only if results are
        // kept aside until the final check has passed.
        EXPECT_TRUE(host.out == before) << source << " at check " << c.check;
        // Every check before the stop reported progress; the stopping one did not.
        EXPECT_EQ(hostLog.progress.size(), size_t(c.check - 1)) << source << " at check " << c.check;
        // The two counts fix the order within a check: a stop by the poll comes before the host's
        // abort callback is asked, while a stop by the host has already polled.
        EXPECT_EQ(hostLog.abortCalls, c.byPoll ? c.check - 1 : c.check) << source << " at check " << c.check;
        EXPECT_EQ(interruptPollCalls(), c.check) << source << " at check " << c.check;
    }
}

TEST_F(FilterPass, HostWithoutAbortOrProgressCallbacksIsFiltered) {
    setUpImage(host, plugInModeRGBColor, 3, 9, 7);
    fillRandom(host, 3, 255);
    // Both callbacks are optional; the pass has to run to its end and give the same samples
    // without them.
    host.record.abortProc = nullptr;
    host.record.progressProc = nullptr;
    host.parameters = FilterParameters{2, 20, 200};
    host.result = runFilterPass(&host.globals, host.result);
    EXPECT_EQ(host.result, noErr);
    expectAreaMatchesReference(host, host.parameters, 3, "no callbacks");
}

TEST_F(FilterPass, FiltersTheFirstEightOfTenPlanes) {
    setUpImage(host, plugInModeMultichannel, 10, 7, 5);
    // No input value equals untouchedByte, so a written sample always shows.
    fillRandom(host, 5, 160);
    host.parameters = FilterParameters{1, 0, 255};
    host.result = runFilterPass(&host.globals, host.result);
    EXPECT_EQ(host.result, noErr);
    expectAreaMatchesReference(host, host.parameters, 8, "ten planes");
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 7; ++x) {
            EXPECT_FALSE(outputTouched(host, x, y, 8)) << x << "," << y;
            EXPECT_FALSE(outputTouched(host, x, y, 9)) << x << "," << y;
        }
    }
    // The total counts the planes the host reports.
    ASSERT_FALSE(hostLog.progress.empty());
    // 10 planes * 5 rows = 50, although eight planes are filtered; counting those alone would give
    // 40.
    EXPECT_EQ(hostLog.progress.back(), std::make_pair(50, 50));
}

TEST_F(FilterPass, FillsMissingColumnBytes) {
    struct Case {
        int16_t mode, planes;
        int32_t given, expected;
    };
    // A column step of zero or less is replaced by planes times bytes per sample, so 4 planes of
    // 16 bits give 8. A positive step is kept even where it is wider than the pixel, as 5 is for
    // three 8-bit planes.
    const Case cases[] = {
        {plugInModeRGBColor, 3, 0, 3}, {plugInModeRGB48, 4, 0, 8},    {plugInModeGray16, 1, -2, 2},
        {plugInModeRGBColor, 3, 3, 3}, {plugInModeRGBColor, 3, 5, 5},
    };
    for (const Case& c : cases) {
        setUpImage(host, c.mode, c.planes, 1, 1);
        host.record.inColumnBytes = c.given;
        host.record.outColumnBytes = c.given;
        host.result = runFilterPass(&host.globals, host.result);
        EXPECT_EQ(host.result, noErr);
        EXPECT_EQ(host.record.inColumnBytes, c.expected) << "mode " << c.mode << " given " << c.given;
        EXPECT_EQ(host.record.outColumnBytes, c.expected) << "mode " << c.mode << " given " << c.given;
    }
}

// A host whose pixels are wider than their samples (RGB in 4 samples): each
// pixel is found its column bytes after the one before, in input and output,
// and the padding sample is neither filtered nor written.
TEST_F(FilterPass, PixelsAreSteppedByTheirColumnBytes) {
    const int16_t modes[] = {plugInModeRGBColor, plugInModeRGB48};
    const FilterParameters parameters{1, 30, 180};
    for (int16_t mode : modes) {
        // Both versions of the pass are held to the same rule, so a step handled wrongly in one of
        // them is told apart by the message.
        for (OSErr (*pass)(Globals*, OSErr) : {runFilterPass, runReferenceFilterPass}) {
            const int32_t sampleSize = isSixteenBitMode(mode) ? 2 : 1;
            setUpImage(host, mode, 3, 21, 13, 4 * sampleSize);
            fillRandom(host, 23, sampleSize == 2 ? 32768 : 255);
            for (int32_t y = 0; y < host.height; ++y) {
                // fillRandom stops at the three filtered planes, so the padding is set here, to a
                // constant that would disturb the results if it were taken for a sample.
                for (int32_t x = 0; x < host.width; ++x) setInput(host, x, y, 3, 77);
            }
            setArea(host, 2, 3, 12, 19);
            host.parameters = parameters;
            host.result = pass(&host.globals, host.result);
            ASSERT_EQ(host.result, noErr);
            EXPECT_EQ(host.record.inColumnBytes, 4 * sampleSize);
            expectAreaMatchesReference(host, parameters, 3, pass == runFilterPass ? "fast" : "reference");
            for (int32_t y = 0; y < host.height; ++y) {
                for (int32_t x = 0; x < host.width; ++x) {
                    ASSERT_FALSE(outputTouched(host, x, y, 3)) << "padding written at " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(FilterPass, EmptyAreaCallsNothingAndKeepsTheResult) {
    // Sides are in the order top, left, bottom, right: no height, no width, bottom above top,
    // right before left. Inverted areas count as empty, too.
    const Rect areas[] = {{2, 1, 2, 4}, {0, 3, 5, 3}, {4, 1, 2, 4}, {0, 4, 5, 1}};
    for (const Rect& a : areas) {
        setUpImage(host, plugInModeGrayScale, 1, 5, 5);
        setArea(host, a.top, a.left, a.bottom, a.right);
        // An arbitrary value that the pass would not produce itself shows that the incoming result
        // is handed back unchanged.
        host.result = 1234;
        const std::vector<uint8_t> before = host.out;
        host.result = runFilterPass(&host.globals, host.result);
        EXPECT_EQ(host.result, 1234);
        EXPECT_TRUE(host.out == before);
        EXPECT_TRUE(hostLog.progress.empty());
        EXPECT_EQ(hostLog.abortCalls, 0);
        EXPECT_EQ(interruptPollCalls(), 0);
    }
}

// A pass over part of the image clips its windows at the part's edges: equal
// to a whole-image pass inside, different near the edges, nothing written
// outside.
TEST_F(FilterPass, SubAreaClipsWindowsAtItsOwnEdges) {
    const int32_t width = 24, height = 20, radius = 2;
    const Rect part{5, 6, 15, 18};
    const FilterParameters parameters{int16_t(radius), 0, 255};

    setUpImage(host, plugInModeGrayScale, 1, width, height);
    fillRandom(host, 17, 255);
    host.parameters = parameters;
    host.result = runFilterPass(&host.globals, host.result);
    ASSERT_EQ(host.result, noErr);
    const std::vector<uint8_t> whole = host.out;

    // The input is still that of the whole-image pass; the output is wiped so that samples written
    // by the first pass are not taken for writes of the second.
    host.out.assign(host.out.size(), untouchedByte);
    setArea(host, part.top, part.left, part.bottom, part.right);
    host.result = runFilterPass(&host.globals, host.result);
    ASSERT_EQ(host.result, noErr);
    expectAreaMatchesReference(host, parameters, 1, "part");

    int32_t edgeDifferences = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const bool inside = y >= part.top && y < part.bottom && x >= part.left && x < part.right;
            // Here a window of radius 2 lies entirely within the part, so its clipping cannot
            // matter: of rows 5 to 14 these are 7 to 12, and of columns 6 to 17 they are 8 to 15.
            const bool interior = y >= part.top + radius && y < part.bottom - radius &&
                                  x >= part.left + radius && x < part.right - radius;
            const size_t offset = sampleOffset(host, x, y, 0);
            if (!inside) {
                EXPECT_EQ(host.out[offset], untouchedByte) << x << "," << y;
            } else if (interior) {
                EXPECT_EQ(host.out[offset], whole[offset]) << x << "," << y;
            } else if (host.out[offset] != whole[offset]) {
                ++edgeDifferences;
            }
        }
    }
    // Without a difference at the edges, a pass that clipped at the image's borders instead of the
    // part's would look just the same.
    EXPECT_GT(edgeDifferences, 0);
}

// Windows of any radius, any weight and any threshold from an unchecked
// script: the same results as the rule evaluated without any bound.
TEST_F(FilterPass, OutOfRangeParametersFollowTheRule) {
    // Order is amount, weight, threshold. Threshold -1 admits nothing, so with weight 0 the image
    // is unchanged.
    const FilterParameters parameterCases[] = {
        {7, 0, 255},     {7, 30, 128},          {0, 0, 255},   {-4, 50, 255}, {-32768, -32768, -32768},
        {32767, 0, 255}, {32767, 32767, 32767}, {100, 5, 200}, {2, -30, 128}, {1, 0, -1},
        {1, 0, 300},     {3, 1000, 90},         {40, 7, 160},  {5, 400, 255},
    };
    struct Area {
        int32_t width, height;
    };
    const Area areas[] = {{1, 1}, {1, 9}, {7, 3}, {20, 18}};
    for (int16_t mode : {plugInModeGrayScale, plugInModeGray16}) {
        for (const Area& a : areas) {
            for (const FilterParameters& p : parameterCases) {
                setUpImage(host, mode, 1, a.width, a.height);
                // 16-bit input goes up to 40000 so that threshold 300, about 38550 on that scale,
                // still shuts some samples out. The seed depends on the area alone, so the
                // parameter sets of one area and depth see the same image.
                fillRandom(host, uint32_t(a.width * 31 + a.height), mode == plugInModeGray16 ? 40000 : 255);
                host.parameters = p;
                host.result = runFilterPass(&host.globals, host.result);
                ASSERT_EQ(host.result, noErr);
                // The helper's messages name just the position, so the trace adds the case to
                // them.
                SCOPED_TRACE(testing::Message()
                             << "mode " << mode << " area " << a.width << "x" << a.height << " amount "
                             << p.amount << " weight " << p.weight << " threshold " << p.threshold);
                expectAreaMatchesReference(host, p, 1, "out of range");
            }
        }
    }
}

TEST(AreaKernelSettings, BoundsRadiusAndCopiesByTheArea) {
    struct Case {
        FilterParameters parameters;
        int32_t width, height;
        int32_t windowSize, centreCopies;
    };
    // On a 4 × 4 area a radius of 4 already reaches the whole area from any pixel, so amount 7 is
    // cut to a window of 9. Its 81 copies are cut to 18: once the copies outnumber the 16 samples,
    // the middle entry is a copy whatever their number, so results do not change.
    const Case cases[] = {
        {{1, 50, 128}, 10, 10, 3, 4},       {{7, 100, 128}, 20, 18, 15, 225},  {{7, 100, 128}, 4, 4, 9, 18},
        {{32767, 32767, 128}, 4, 3, 9, 14}, {{32767, 32767, 128}, 1, 1, 3, 3}, {{-5, 100, 128}, 4, 4, 1, 1},
        {{1, -100, 128}, 4, 4, 3, 0},
    };
    for (const Case& c : cases) {
        const KernelSettings s = areaKernelSettings(c.parameters, c.width, c.height);
        EXPECT_EQ(s.windowSize, c.windowSize)
            << "amount " << c.parameters.amount << " area " << c.width << "x" << c.height;
        EXPECT_EQ(s.centreCopies, c.centreCopies)
            << "weight " << c.parameters.weight << " area " << c.width << "x" << c.height;
    }
}

// On a 32-bit build the buffers of the largest area cannot even be sized, and
// those of a large one cannot all be had (three planes of 900 MB in a 2 GB
// address space); either way nothing is written.
TEST_F(FilterPass, AreaTooLargeForMemoryGivesMemFullErr) {
    if (sizeof(size_t) > 4) GTEST_SKIP() << "every area size fits a 64-bit size_t and may be granted";
    const Rect areas[] = {{-32768, -32768, 32767, 32767}, {0, 0, 30000, 30000}};
    for (const Rect& a : areas) {
        // The buffers hold 4 × 4 pixels while the area is far larger, so the pass must give up
        // before it touches the image at the area's coordinates. The empty progress log shows that
        // it also does so before its first check.
        setUpImage(host, plugInModeRGBColor, 3, 4, 4);
        setArea(host, a.top, a.left, a.bottom, a.right);
        const std::vector<uint8_t> before = host.out;
        host.result = runFilterPass(&host.globals, host.result);
        EXPECT_EQ(host.result, memFullErr);
        EXPECT_TRUE(host.out == before);
        EXPECT_TRUE(hostLog.progress.empty());
    }
}

}  // namespace
