/*
 * Tests the filter's arithmetic without a host: how dialog parameters become kernel settings, how
 * two samples compare, and which sample weightedMiddleRank picks. The data flows in that order:
 * kernelSettings gives window size, copy count and threshold level, and these go into
 * weightedMiddleRank together with a plane of floats and a scratch buffer supplied by the caller.
 * Results are compared for exact equality, because the kernel returns samples unchanged and does
 * not compute new ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "filter/kernel.h"

namespace {

std::vector<float> eightBitPlane(const std::vector<int>& values) {
    std::vector<float> plane;
    // Multiplies in double and narrows once. Expected values take the same path as the input, so
    // equal integers give equal floats.
    for (int v : values) plane.push_back(float(double(v) * (1.0 / 255.0)));
    return plane;
}

bool admitted(float level, float sample) { return level >= sample; }

TEST(KernelSettings, CentreCopiesAreTheIntegerQuotientOverTheDialogRanges) {
    for (int16_t amount = 1; amount <= 3; ++amount) {
        const int32_t windowSize = 2 * amount + 1;
        for (int16_t weight = 0; weight <= 100; ++weight) {
            const KernelSettings s = kernelSettings(FilterParameters{amount, weight, 128});
            EXPECT_EQ(s.windowSize, windowSize);
            // The integer quotient is the reference. Weights whose product is a multiple of 100
            // are the delicate ones: 100 * 9 must give 9 copies, and a product landing just below
            // 9 would be cut to 8.
            EXPECT_EQ(s.centreCopies, weight * windowSize * windowSize / 100)
                << "amount " << amount << " weight " << weight;
        }
    }
    struct Case {
        int16_t amount, weight;
        int32_t copies;
    };
    // Around the first copy at amount 1: weight 11 gives 99 / 100 = 0 and weight 12 gives 108 /
    // 100 = 1.
    const Case cases[] = {{1, 50, 4}, {1, 11, 0}, {1, 12, 1}, {1, 100, 9}, {3, 100, 49}};
    for (const Case& c : cases)
        EXPECT_EQ(kernelSettings(FilterParameters{c.amount, c.weight, 0}).centreCopies, c.copies);
}

TEST(KernelSettings, EightBitSampleIsAdmittedExactlyAtOrBelowThreshold) {
    for (int16_t threshold = 0; threshold <= 255; ++threshold) {
        const float level = kernelSettings(FilterParameters{1, 0, threshold}).thresholdLevel;
        for (int v = 0; v <= 255; ++v) {
            // The case v == threshold needs both sides to give the very same float. One rounding
            // step of difference would exclude the threshold value itself.
            ASSERT_EQ(admitted(level, eightBitPlane({v})[0]), v <= threshold)
                << "value " << v << " threshold " << threshold;
        }
    }
}

TEST(KernelSettings, SixteenBitSampleIsAdmittedWhenValueTimes255IsAtMostThresholdTimes32768) {
    const float level128 = kernelSettings(FilterParameters{1, 0, 128}).thresholdLevel;
    // 128 * 32768 / 255 is about 16448.25, so 16448 is the last sample admitted and 16449 the
    // first one left out.
    EXPECT_TRUE(admitted(level128, 16448.0f / 32768.0f));
    EXPECT_FALSE(admitted(level128, 16449.0f / 32768.0f));
    EXPECT_TRUE(admitted(kernelSettings(FilterParameters{1, 0, 255}).thresholdLevel, 1.0f));
    EXPECT_FALSE(admitted(kernelSettings(FilterParameters{1, 0, 254}).thresholdLevel, 1.0f));

    for (int16_t threshold = 0; threshold <= 255; ++threshold) {
        const float level = kernelSettings(FilterParameters{1, 0, threshold}).thresholdLevel;
        for (int32_t v = 0; v <= 32768; ++v) {
            // Cross-multiplying keeps the expected side in integers, free of rounding. As 255 and
            // 32768 have no common factor, both sides are equal only at value 0 with threshold 0
            // and at 32768 with 255; elsewhere float rounding must not carry a sample across the
            // limit.
            ASSERT_EQ(admitted(level, float(v) * (1.0f / 32768.0f)),
                      int64_t(v) * 255 <= int64_t(threshold) * 32768)
                << "value " << v << " threshold " << threshold;
        }
    }
}

TEST(KernelSettings, OutOfRangeParametersAreDerivedWithoutOverflow) {
    struct Case {
        FilterParameters parameters;
        int32_t windowSize, centreCopies;
    };
    // Amounts of 0 or less give a window of 1, and negative weights give 0 copies. At amount 32767
    // the window has 65535 * 65535 = 4294836225 samples, more than 32 bits signed can hold: weight
    // 1 still gives 42948362 copies, while weight 32767 would give about 1.4e12 and stops at the
    // int32_t maximum.
    const Case cases[] = {
        {{7, 30, 128}, 15, 67},
        {{0, 100, 128}, 1, 1},
        {{-1, 100, 128}, 1, 1},
        {{-32768, 32767, 128}, 1, 327},
        {{1, -1, 128}, 3, 0},
        {{3, -32768, 128}, 7, 0},
        {{32767, 0, 128}, 65535, 0},
        {{32767, 1, 128}, 65535, 42948362},
        {{32767, 32767, 128}, 65535, std::numeric_limits<int32_t>::max()},
    };
    for (const Case& c : cases) {
        const KernelSettings s = kernelSettings(c.parameters);
        EXPECT_EQ(s.windowSize, c.windowSize) << "amount " << c.parameters.amount;
        EXPECT_EQ(s.centreCopies, c.centreCopies)
            << "amount " << c.parameters.amount << " weight " << c.parameters.weight;
    }
    // The level is not limited to the range 0 to 1. A negative one admits no valid sample, and 510
    // gives 510 / 255 = 2.
    EXPECT_LT(kernelSettings(FilterParameters{1, 0, -1}).thresholdLevel, 0.0f);
    EXPECT_FLOAT_EQ(kernelSettings(FilterParameters{1, 0, 510}).thresholdLevel, 2.0f);
}

TEST(CompareSamples, OrdersByTheSignOfTheDifference) {
    struct Case {
        float a, b;
        int expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A NaN makes the difference NaN, which is neither above nor below zero, so the result is 0;
    // inf minus inf ends the same way. The denormal row expects 1, so tiny differences must not be
    // flushed to zero.
    const Case cases[] = {
        {0.25f, 0.5f, -1},
        {0.5f, 0.25f, 1},
        {0.5f, 0.5f, 0},
        {0.0f, -0.0f, 0},
        {std::numeric_limits<float>::denorm_min(), 0.0f, 1},
        {-inf, inf, -1},
        {inf, inf, 0},
        {nan, 0.5f, 0},
        {0.5f, nan, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(compareSamples(&c.a, &c.b), c.expected) << c.a << " vs " << c.b;
}

// The 3 × 3 plane 10 20 30 / 40 50 60 / 70 80 90 with Amount 1.
TEST(WeightedMiddleRank, SmallPlaneTable) {
    const std::vector<int> ramp = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    const std::vector<int> rampWithZero = {0, 20, 30, 40, 50, 60, 70, 80, 90};
    struct Case {
        // Points to one of the two vectors above, which must outlive the table.
        const std::vector<int>* input;
        int16_t weight, threshold;
        std::vector<int> expected;
    };
    // Weight 11 repeats the results of weight 0 because it is cut to no copies. At weight 50 the
    // centre 50 has 4 copies above the admitted 10 20 30 40, so rank 8 / 2 = 4 is its first copy.
    // In the last row only the 0 is admitted: the four windows that contain it give 0, and the
    // others keep their centre.
    const Case cases[] = {
        {&ramp, 0, 255, {40, 40, 50, 50, 50, 60, 70, 70, 80}},
        {&ramp, 0, 45, {20, 30, 30, 20, 30, 30, 40, 40, 90}},
        {&ramp, 11, 45, {20, 30, 30, 20, 30, 30, 40, 40, 90}},
        {&ramp, 30, 45, {10, 20, 30, 40, 40, 60, 70, 80, 90}},
        {&ramp, 50, 45, ramp},
        {&ramp, 100, 255, ramp},
        {&ramp, 100, 0, ramp},
        {&ramp, 0, 0, ramp},
        {&rampWithZero, 0, 0, {0, 0, 30, 0, 0, 60, 70, 80, 90}},
    };
    for (const Case& c : cases) {
        const std::vector<float> plane = eightBitPlane(*c.input);
        const KernelSettings s = kernelSettings(FilterParameters{1, c.weight, c.threshold});
        // Room for the worst case, in which the whole window is admitted and the copies are added.
        std::vector<float> scratch(size_t(s.centreCopies + s.windowSize * s.windowSize));
        const std::vector<float> expected = eightBitPlane(c.expected);
        for (int32_t y = 0; y < 3; ++y) {
            for (int32_t x = 0; x < 3; ++x) {
                EXPECT_EQ(weightedMiddleRank(plane.data(), 3, 3, x, y, scratch.data(), s.windowSize,
                                             s.centreCopies, s.thresholdLevel),
                          expected[size_t(y * 3 + x)])
                    << "weight " << c.weight << " threshold " << c.threshold << " at " << x << "," << y;
            }
        }
    }
}

TEST(WeightedMiddleRank, SingleSamplePlaneKeepsItsSample) {
    const float sample = 0.5f;
    for (int32_t windowSize : {1, 3, 7, 15}) {
        for (int32_t copies : {0, 1, 5}) {
            // The first three levels exclude the sample 0.5. With 0 copies the kernel then has
            // nothing to rank and must return the centre.
            for (float level : {-1.0f, 0.0f, 0.25f, 1.0f}) {
                std::vector<float> scratch(size_t(copies + windowSize * windowSize));
                EXPECT_EQ(weightedMiddleRank(&sample, 1, 1, 0, 0, scratch.data(), windowSize, copies, level),
                          sample);
            }
        }
    }
}

// Whatever the settings, the result is the centre or an admitted sample of
// the clipped window; and with more copies than admitted samples it is the
// centre, which is what lets the pass bound the copy count.
TEST(WeightedMiddleRank, ResultIsAWindowSampleAndEnoughCopiesGiveTheCentre) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(0, 12);
    const int32_t width = 6, height = 5;
    std::vector<float> plane(size_t(width * height));
    for (int round = 0; round < 5; ++round) {
        // Only 13 different values for 30 samples, so ties with the centre are frequent.
        for (float& s : plane) s = float(value(random)) / 12.0f;
        for (int32_t windowSize : {3, 5}) {
            for (float level : {0.3f, 0.6f, 1.0f}) {
                for (int32_t y = 0; y < height; ++y) {
                    for (int32_t x = 0; x < width; ++x) {
                        const int32_t r = windowSize / 2;
                        std::vector<float> window;
                        for (int32_t wy = std::max(0, y - r); wy <= std::min(height - 1, y + r); ++wy) {
                            for (int32_t wx = std::max(0, x - r); wx <= std::min(width - 1, x + r); ++wx) {
                                const float s = plane[size_t(wy * width + wx)];
                                if (s <= level) window.push_back(s);
                            }
                        }
                        const float centre = plane[size_t(y * width + x)];
                        const int32_t admittedCount = int32_t(window.size());
                        // Runs to twice the window's sample count, well past the point where the
                        // copies outnumber the admitted samples.
                        for (int32_t copies = 0; copies <= 2 * windowSize * windowSize; ++copies) {
                            std::vector<float> scratch(size_t(copies + windowSize * windowSize));
                            const float result = weightedMiddleRank(plane.data(), width, height, x, y,
                                                                    scratch.data(), windowSize, copies, level);
                            if (copies > admittedCount) {
                                // With 4 admitted samples and 5 copies the rank is 9 / 2 = 4. The
                                // copies fill ranks 4 to 8 if the centre is the largest and 0 to 4
                                // if it is the smallest, so rank 4 is the centre either way.
                                ASSERT_EQ(result, centre)
                                    << "copies " << copies << " admitted " << admittedCount;
                            } else {
                                // The window list is built with the same s <= level rule, so a
                                // sample above the level may come back only if it is the centre.
                                ASSERT_TRUE(result == centre ||
                                            std::count(window.begin(), window.end(), result) > 0);
                            }
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
