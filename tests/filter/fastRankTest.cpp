// The fast rank methods against the reference kernel, sample by sample.
//
// By default a deterministic sample of the parameter grid is tried for every
// image and area (a few seconds); SOBLEN_FULL_SWEEP=1 in the environment
// tries all of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "filter/fastRank.h"
#include "filter/filterPass.h"
#include "filter/kernel.h"
#include "filter/sampleFloats.h"

namespace {

bool fullSweep() {
    const char* value = std::getenv("SOBLEN_FULL_SWEEP");
    return value != nullptr && std::string(value) == "1";
}

float floatOf(uint32_t v, int32_t bytesPerSample) {
    return bytesPerSample == 2 ? sixteenBitSampleFloat(v) : eightBitSampleFloat(v);
}

TEST(AdmissionBound, AdmitsExactlyTheValuesTheFloatComparisonAdmits) {
    std::vector<int16_t> thresholds;
    for (int16_t t = 0; t <= 255; ++t) thresholds.push_back(t);
    for (int16_t t : {-32768, -255, -1, 256, 300, 509, 510, 511, 32767}) thresholds.push_back(t);
    for (int32_t bytesPerSample : {1, 2}) {
        const uint32_t levels = bytesPerSample == 2 ? 65536 : 256;
        for (int16_t threshold : thresholds) {
            const float level = kernelSettings(FilterParameters{1, 0, threshold}).thresholdLevel;
            const int32_t bound = admissionBound(level, bytesPerSample);
            for (uint32_t v = 0; v < levels; ++v) {
                ASSERT_EQ(int64_t(v) <= bound, level >= floatOf(v, bytesPerSample))
                    << "threshold " << threshold << " value " << v << " bytes " << bytesPerSample;
            }
        }
    }
    EXPECT_EQ(admissionBound(kernelSettings(FilterParameters{1, 0, 128}).thresholdLevel, 2), 16448);
    EXPECT_EQ(admissionBound(kernelSettings(FilterParameters{1, 0, 255}).thresholdLevel, 2), 32768);
    EXPECT_EQ(admissionBound(kernelSettings(FilterParameters{1, 0, 255}).thresholdLevel, 1), 255);
    EXPECT_EQ(admissionBound(kernelSettings(FilterParameters{1, 0, -1}).thresholdLevel, 1), -1);
}

std::vector<RankInstructionSet> availableInstructionSets() {
    std::vector<RankInstructionSet> sets;
    for (RankInstructionSet s : everyRankInstructionSet) {
        if (rankInstructionSetAvailable(s)) sets.push_back(s);
    }
    return sets;
}

TEST(RankInstructionSets, BestIsAvailableAndScalarAlwaysIs) {
    EXPECT_TRUE(rankInstructionSetAvailable(rankScalar));
    EXPECT_TRUE(rankInstructionSetAvailable(bestRankInstructionSet()));
#if defined(__SSE2__)
    EXPECT_TRUE(rankInstructionSetAvailable(rankSse2));
#endif
}

struct Image {
    std::string name;
    int32_t bytesPerSample;
    std::vector<uint32_t> samples;
};

// Images that stress the ranks: wide random values (16-bit above 32768
// too), few values with many ties, constant and two-valued planes, values
// around the admission bounds, and planes none of whose samples are admitted
// at low thresholds.
std::vector<Image> testImages(int32_t bytesPerSample, int32_t count, uint32_t seed) {
    std::mt19937 random(seed);
    const bool sixteen = bytesPerSample == 2;
    auto make = [&](const std::string& name, auto sample) {
        Image image{name, bytesPerSample, std::vector<uint32_t>(size_t(count))};
        for (int32_t i = 0; i < count; ++i) image.samples[size_t(i)] = sample(i);
        return image;
    };
    auto uniform = [&](uint32_t low, uint32_t high) {
        return [&random, low, high](int32_t) { return std::uniform_int_distribution<uint32_t>(low, high)(random); };
    };
    std::vector<Image> images;
    images.push_back(make("random", uniform(0, sixteen ? 65535 : 255)));
    images.push_back(make("few values", [&](int32_t) {
        return uint32_t(std::uniform_int_distribution<uint32_t>(0, 3)(random) * (sixteen ? 16448 : 85));
    }));
    images.push_back(make("constant", [&](int32_t) { return sixteen ? 32768u : 255u; }));
    images.push_back(make("two values", [&](int32_t) {
        return std::uniform_int_distribution<uint32_t>(0, 1)(random) != 0 ? (sixteen ? 40000u : 200u)
                                                                          : (sixteen ? 5000u : 40u);
    }));
    images.push_back(make("above most thresholds", uniform(sixteen ? 40000 : 250, sixteen ? 65535 : 255)));
    // Dark samples with a bright one now and then: rows whose samples are all
    // admitted next to rows with one that is not.
    images.push_back(make("bright now and then", [&](int32_t i) {
        return i % 211 == 0 ? (sixteen ? 65535u : 255u)
                            : std::uniform_int_distribution<uint32_t>(0, sixteen ? 16000 : 120)(random);
    }));
    // Whole rows of dark samples between rows with runs of bright ones:
    // windows all admitted and with some left out in neighbouring rows and in
    // the lanes of one vector.
    const int32_t bandWidth = 300;
    images.push_back(make("bright rows", [&](int32_t i) {
        const int32_t x = i % bandWidth;
        const bool bright = (i / bandWidth) % 5 == 2 && (x / 7) % 3 != 0;
        return bright ? uniform(sixteen ? 40000 : 200, sixteen ? 65535 : 255)(i)
                      : uniform(0, sixteen ? 16000 : 120)(i);
    }));
    // Bright runs down the columns, of a length that changes from column to
    // column: window columns with every number of left-out samples, odd and
    // even, side by side.
    images.push_back(make("bright runs down columns", [&](int32_t i) {
        const int32_t x = i % bandWidth;
        const int32_t y = i / bandWidth;
        const bool bright = (y + x / 3) % 9 < x % 8;
        return bright ? uniform(sixteen ? 40000 : 200, sixteen ? 65535 : 255)(i)
                      : uniform(0, sixteen ? 16000 : 120)(i);
    }));
    if (sixteen) {
        images.push_back(make("random up to full scale", uniform(0, 32768)));
        images.push_back(make("around full scale", uniform(32760, 32776)));
        // Now and then one above full scale, which Threshold 255 leaves out:
        // rows with one and rows without, on planes 300 wide at the rows' ends.
        images.push_back(make("above full scale now and then", [&](int32_t i) {
            return i % 1500 == 0 || i % 1500 == 1499 ? 40000u
                                                     : std::uniform_int_distribution<uint32_t>(0, 32768)(random);
        }));
        images.push_back(make("around the Threshold 128 bound", uniform(16440, 16456)));
    } else {
        images.push_back(make("around Threshold 128", uniform(124, 132)));
    }
    return images;
}

struct Area {
    int32_t width;
    int32_t height;
};

// One sample, one row, one column, smaller than the windows, and wider than
// two AVX2 vectors with interior rows at every radius.
const Area areas[] = {{1, 1}, {13, 1}, {1, 13}, {2, 3}, {5, 4}, {33, 9}, {70, 12}};

std::vector<FilterParameters> parameterGrid() {
    std::vector<FilterParameters> grid;
    for (int16_t amount : {-1, 0, 1, 2, 3, 4, 7, 40}) {
        for (int16_t weight : {-5, 0, 1, 11, 12, 30, 50, 99, 100, 150, 32767}) {
            for (int16_t threshold : {-1, 0, 1, 45, 127, 128, 200, 254, 255, 256, 510, 32767}) {
                grid.push_back(FilterParameters{amount, weight, threshold});
            }
        }
    }
    return grid;
}

// The samples the reference kernel gives for the plane and settings.
std::vector<uint32_t> referenceResult(const Image& image, const Area& area, const KernelSettings& s) {
    std::vector<float> plane(image.samples.size());
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = floatOf(image.samples[i], image.bytesPerSample);
    std::vector<float> scratch(size_t(windowSampleLimit(s.windowSize, area.width, area.height) + s.centreCopies + 1));
    const double scale = image.bytesPerSample == 2 ? 32768.0 : 255.0;
    std::vector<uint32_t> result(plane.size());
    for (int32_t y = 0; y < area.height; ++y) {
        for (int32_t x = 0; x < area.width; ++x) {
            const float f = weightedMiddleRank(plane.data(), area.width, area.height, x, y, scratch.data(),
                                               s.windowSize, s.centreCopies, s.thresholdLevel);
            result[size_t(y * area.width + x)] = uint32_t(double(f) * scale + 0.5);
        }
    }
    return result;
}

// Where the plane lies among the host's interleaved samples: the samples of
// a pixel, padding bytes after them, which one is the plane's; and whether
// the output rows are aligned and streamed.
struct Layout {
    int32_t pixelSamples;
    int32_t padding;
    int32_t plane;
    int32_t rowPadding;
    bool streamed;
};

const Layout layouts[] = {{1, 0, 0, 0, false}, {3, 0, 1, 5, true},  {4, 0, 3, 0, false}, {2, 0, 0, 3, true},
                          {3, 1, 2, 0, false}, {5, 0, 4, 1, false}, {1, 2, 0, 2, true}};

// The fast result, the plane read from interleaved pixels whose other
// samples hold noise, the buffer ending with the last pixel's last sample;
// its rows asked for in blocks of growing size, as the pass continues a
// stripe, every third block starting a stripe of its own as another thread
// would.
template <class Sample>
std::vector<uint32_t> fastResultOf(const Image& image, const Area& area, const Layout& layout,
                                   const RankSettings& settings, RankInstructionSet instructions, RankMethod* method) {
    const int32_t bytes = int32_t(sizeof(Sample));
    const int32_t pixelBytes = layout.pixelSamples * bytes + layout.padding * bytes;
    const int64_t rowBytes = int64_t(area.width) * pixelBytes + layout.rowPadding;
    const int64_t lastPixelEnd =
        (area.height - 1) * rowBytes + int64_t(area.width - 1) * pixelBytes + layout.pixelSamples * bytes;
    std::vector<uint8_t> pixels(size_t(lastPixelEnd), 0x5A);
    for (int32_t y = 0; y < area.height; ++y) {
        for (int32_t x = 0; x < area.width; ++x) {
            const Sample v = Sample(image.samples[size_t(y * area.width + x)]);
            std::memcpy(&pixels[size_t(y * rowBytes + int64_t(x) * pixelBytes + layout.plane * bytes)], &v,
                        sizeof(v));
        }
    }
    const size_t count = image.samples.size();
    // Streamed rows start aligned for the widest vectors, with a gap after
    // each; samples after the plane and in the gaps that nothing may write.
    const int32_t vectorSamples = 32 / bytes;
    const int32_t stride =
        layout.streamed ? (area.width + vectorSamples - 1) / vectorSamples * vectorSamples + vectorSamples : area.width;
    const size_t guard = 64;
    const size_t outputCount = size_t(stride) * size_t(area.height);
    std::vector<Sample> outputBlock(outputCount + guard + size_t(vectorSamples), Sample(12345));
    Sample* output = outputBlock.data();
    while (reinterpret_cast<uintptr_t>(output) % 32 != 0) ++output;
    size_t workBytes = 0;
    EXPECT_TRUE(rankWorkBytes(&workBytes, settings, area.width, image.bytesPerSample));
    std::vector<uint8_t> work(workBytes + 1);
    RankPlaneJob job{};
    job.bytesPerSample = image.bytesPerSample;
    job.pixels = pixels.data();
    job.rowBytes = rowBytes;
    job.pixelBytes = pixelBytes;
    job.plane = layout.plane;
    job.output = output;
    job.outputStride = stride;
    job.streamed = layout.streamed;
    job.width = area.width;
    job.height = area.height;
    job.settings = settings;
    job.instructions = instructions;
    job.work = work.data();
    *method = startRankPlane(&job);
    int32_t block = 1;
    for (int32_t y = 0; y < area.height; y += block, ++block) {
        if (block % 3 == 0) startRankRows(&job, y);
        filterRankRows(&job, y, std::min(y + block, area.height));
    }
    std::vector<uint32_t> result;
    size_t untouched = size_t(std::count(output + outputCount, output + outputCount + guard, Sample(12345)));
    for (int32_t y = 0; y < area.height; ++y) {
        const Sample* row = output + int64_t(y) * stride;
        result.insert(result.end(), row, row + area.width);
        untouched += size_t(std::count(row + area.width, row + stride, Sample(12345)));
    }
    EXPECT_EQ(untouched, guard + outputCount - count) << "written past the plane's rows";
    return result;
}

std::vector<uint32_t> fastResult(const Image& image, const Area& area, const Layout& layout,
                                 const RankSettings& settings, RankInstructionSet instructions, RankMethod* method) {
    if (image.bytesPerSample == 2) return fastResultOf<uint16_t>(image, area, layout, settings, instructions, method);
    return fastResultOf<uint8_t>(image, area, layout, settings, instructions, method);
}

const char* instructionName(RankInstructionSet s) {
    switch (s) {
        case rankAvx2:
            return "AVX2";
        case rankSse2:
            return "SSE2";
        case rankSse2FineBuckets:
            return "SSE2 with fine buckets";
        default:
            return "scalar";
    }
}

// Where the settings say every sample stays, the reference kernel keeps
// every test image; everywhere else it changes the image that should break
// them: a window of the most samples the area lets one hold, around a centre
// just above the bound among admitted zeros, or, where every value is
// admitted, a centre of 0 among ones.
TEST(RankLeavesUnchanged, HoldsExactlyWhereTheReferenceKernelChangesNothing) {
    const Area sizes[] = {{1, 1}, {1, 5}, {2, 3}, {4, 4}, {9, 8}};
    int32_t unchanged = 0;
    int32_t changed = 0;
    for (int32_t bytesPerSample : {1, 2}) {
        const uint32_t largest = bytesPerSample == 2 ? 65535 : 255;
        for (const Area& area : sizes) {
            const std::vector<Image> images =
                testImages(bytesPerSample, area.width * area.height, uint32_t(area.width + 3 * area.height));
            for (int16_t amount : {-1, 0, 1, 2, 3, 4}) {
                for (int16_t weight : {0, 50, 87, 88, 89, 95, 96, 97, 98, 99, 100, 150}) {
                    for (int16_t threshold : {-1, 0, 45, 128, 254, 255, 510}) {
                        const FilterParameters p{amount, weight, threshold};
                        const KernelSettings kernel = areaKernelSettings(p, area.width, area.height);
                        const RankSettings settings = rankSettings(kernel, bytesPerSample);
                        SCOPED_TRACE(std::to_string(8 * bytesPerSample) + "-bit, area " + std::to_string(area.width) +
                                     "x" + std::to_string(area.height) + ", amount " + std::to_string(amount) +
                                     " weight " + std::to_string(weight) + " threshold " + std::to_string(threshold));
                        if (rankLeavesUnchanged(settings, area.width, area.height)) {
                            ++unchanged;
                            for (const Image& image : images) {
                                ASSERT_TRUE(referenceResult(image, area, kernel) == image.samples) << image.name;
                            }
                            continue;
                        }
                        ++changed;
                        const int32_t radius = settings.radius;
                        const int32_t x = std::min(radius, (area.width - 1) / 2);
                        const int32_t y = std::min(radius, (area.height - 1) / 2);
                        const bool everyAdmitted = uint32_t(settings.bound) >= largest;
                        Image image{"breaking", bytesPerSample,
                                    std::vector<uint32_t>(size_t(area.width * area.height), everyAdmitted ? 1 : 0)};
                        image.samples[size_t(y * area.width + x)] = everyAdmitted ? 0 : uint32_t(settings.bound + 1);
                        ASSERT_FALSE(referenceResult(image, area, kernel) == image.samples);
                    }
                }
            }
        }
    }
    EXPECT_GT(unchanged, 0);
    EXPECT_GT(changed, 0);
}

TEST(FastRank, EverySampleEqualsTheReferenceKernel) {
    const std::vector<FilterParameters> grid = parameterGrid();
    const std::vector<RankInstructionSet> instructionSets = availableInstructionSets();
    // Out of the full grid, every stride-th combination, from a different
    // start for each image and area.
    const size_t stride = fullSweep() ? 1 : 53;
    size_t start = 0;
    int32_t methodsSeen[3] = {};
    for (int32_t bytesPerSample : {1, 2}) {
        for (const Area& area : areas) {
            for (const Image& image : testImages(bytesPerSample, area.width * area.height, uint32_t(area.width))) {
                start = (start + 7) % stride;
                const Layout& layout = layouts[start % std::size(layouts)];
                for (size_t g = start; g < grid.size(); g += stride) {
                    const FilterParameters& p = grid[g];
                    const KernelSettings kernel = areaKernelSettings(p, area.width, area.height);
                    const RankSettings settings = rankSettings(kernel, bytesPerSample);
                    const std::vector<uint32_t> expected = referenceResult(image, area, kernel);
                    for (RankInstructionSet instructions : instructionSets) {
                        RankMethod method = rankUnchanged;
                        const std::vector<uint32_t> actual =
                            fastResult(image, area, layout, settings, instructions, &method);
                        ++methodsSeen[method];
                        for (size_t i = 0; i < expected.size(); ++i) {
                            ASSERT_EQ(actual[i], expected[i])
                                << image.name << " " << 8 * bytesPerSample << "-bit, area " << area.width << "x"
                                << area.height << ", amount " << p.amount << " weight " << p.weight << " threshold "
                                << p.threshold << ", " << instructionName(instructions) << " method " << method
                                << ", plane " << layout.plane << " of " << layout.pixelSamples << ", sample "
                                << i % size_t(area.width) << "," << i / size_t(area.width);
                        }
                    }
                }
            }
        }
    }
    for (int32_t m = 0; m < 3; ++m) EXPECT_GT(methodsSeen[m], 0) << "method " << m << " never chosen";
}

// Interior rows far from the plane's edges, at every radius with and without
// copies (four of them at 3 × 3 ranked apart), on planes wider than several
// vectors, read from samples side by side and from pixels of several: the
// fixed-rank kernels at every lane. The wider plane holds several of the
// blocks that 3 × 3 windows with left-out samples are taken in, some with a
// left-out sample and some without.
TEST(FastRank, WidePlanesEqualTheReferenceKernel) {
    for (const Area& area : {Area{300, 16}, Area{1100, 5}}) {
        for (int32_t bytesPerSample : {1, 2}) {
            for (const Image& image : testImages(bytesPerSample, area.width * area.height, 99)) {
                if (image.name != "random" && image.name != "few values" && image.name != "random up to full scale" &&
                    image.name != "bright now and then" && image.name != "bright rows" &&
                    image.name != "bright runs down columns" && image.name != "above full scale now and then") {
                    continue;
                }
                for (int16_t amount : {1, 2, 3}) {
                    for (int16_t weight : {0, 30, 50}) {
                        for (int16_t threshold : {255, 128, 1}) {
                            const KernelSettings kernel = areaKernelSettings(
                                FilterParameters{amount, weight, threshold}, area.width, area.height);
                            const std::vector<uint32_t> expected = referenceResult(image, area, kernel);
                            for (RankInstructionSet instructions : availableInstructionSets()) {
                                for (const Layout& layout : {layouts[0], layouts[1]}) {
                                    RankMethod method = rankUnchanged;
                                    const std::vector<uint32_t> actual =
                                        fastResult(image, area, layout, rankSettings(kernel, bytesPerSample),
                                                   instructions, &method);
                                    ASSERT_EQ(actual, expected)
                                        << image.name << " " << 8 * bytesPerSample << "-bit amount " << amount
                                        << " weight " << weight << " threshold " << threshold << " "
                                        << instructionName(instructions) << ", " << layout.pixelSamples
                                        << " samples a pixel, width " << area.width;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

// A job that takes every sample of its pixels as they lie, planes
// interleaved: each plane's result, sample by sample, as the reference gives
// it for that plane alone.
template <class Sample>
std::vector<std::vector<uint32_t>> interleavedResultOf(const std::vector<Image>& planes, const Area& area,
                                                       const RankSettings& settings, RankInstructionSet instructions) {
    const int32_t count = int32_t(planes.size());
    const int32_t rowSamples = area.width * count;
    std::vector<Sample> pixels(size_t(rowSamples) * size_t(area.height));
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = Sample(planes[i % size_t(count)].samples[i / size_t(count)]);
    }
    std::vector<Sample> output(pixels.size(), Sample(12345));
    size_t workBytes = 0;
    EXPECT_TRUE(rankWorkBytes(&workBytes, settings, area.width, int32_t(sizeof(Sample)), count));
    std::vector<uint8_t> work(workBytes + 1);
    RankPlaneJob job{};
    job.bytesPerSample = int32_t(sizeof(Sample));
    job.pixels = reinterpret_cast<const uint8_t*>(pixels.data());
    job.rowBytes = int64_t(rowSamples) * int64_t(sizeof(Sample));
    job.pixelBytes = count * int32_t(sizeof(Sample));
    job.interleaved = count;
    job.output = output.data();
    job.width = area.width;
    job.height = area.height;
    job.settings = settings;
    job.instructions = instructions;
    job.work = work.data();
    startRankPlane(&job);
    filterRankRows(&job, 0, area.height);
    std::vector<std::vector<uint32_t>> results(static_cast<size_t>(count));
    for (size_t i = 0; i < output.size(); ++i) results[i % size_t(count)].push_back(output[i]);
    return results;
}

// Rows of pixels of several samples at 3 × 3, wide enough for the row pairs
// read from the host's rows, with and without copies and left-out samples,
// including pixels of more samples than a vector has lanes.
TEST(FastRank, InterleavedPlanesEqualTheReferenceKernel) {
    const Area area{90, 9};
    for (int32_t bytesPerSample : {1, 2}) {
        const std::vector<Image> images = testImages(bytesPerSample, area.width * area.height, 17);
        for (int32_t planeCount : {3, 4, 10}) {
            std::vector<Image> planes;
            for (int32_t i = 0; i < planeCount; ++i) planes.push_back(images[size_t(i) % images.size()]);
            for (int16_t weight : {0, 50}) {
                for (int16_t threshold : {255, 128}) {
                    const KernelSettings kernel =
                        areaKernelSettings(FilterParameters{1, weight, threshold}, area.width, area.height);
                    const RankSettings settings = rankSettings(kernel, bytesPerSample);
                    if (!rankInterleaves(settings)) continue;
                    for (RankInstructionSet instructions : availableInstructionSets()) {
                        const std::vector<std::vector<uint32_t>> actual =
                            bytesPerSample == 2 ? interleavedResultOf<uint16_t>(planes, area, settings, instructions)
                                                : interleavedResultOf<uint8_t>(planes, area, settings, instructions);
                        for (int32_t i = 0; i < planeCount; ++i) {
                            ASSERT_EQ(actual[size_t(i)], referenceResult(planes[size_t(i)], area, kernel))
                                << planes[size_t(i)].name << ", plane " << i << " of " << planeCount << ", "
                                << 8 * bytesPerSample << "-bit weight " << weight << " threshold " << threshold
                                << " " << instructionName(instructions);
                        }
                    }
                }
            }
        }
    }
}

// Every copy count below the window area at every network radius, with
// every sample admitted and with some left out: each copy count's networks,
// pruned to the ranks that count reads, give the reference's result.
TEST(FastRank, EveryCopyCountEqualsTheReferenceKernel) {
    const Area area{40, 12};
    for (int32_t bytesPerSample : {1, 2}) {
        for (const Image& image : testImages(bytesPerSample, area.width * area.height, 5)) {
            if (image.name != "few values" && image.name != "random up to full scale" && image.name != "random") {
                continue;
            }
            for (int16_t amount : {1, 2, 3}) {
                const int32_t windowSize = 2 * amount + 1;
                for (int32_t copies = 1; copies < windowSize * windowSize; ++copies) {
                    for (int16_t threshold : {255, 128}) {
                        KernelSettings kernel =
                            areaKernelSettings(FilterParameters{amount, 0, threshold}, area.width, area.height);
                        kernel.centreCopies = copies;
                        const std::vector<uint32_t> expected = referenceResult(image, area, kernel);
                        for (RankInstructionSet instructions : availableInstructionSets()) {
                            RankMethod method = rankUnchanged;
                            const std::vector<uint32_t> actual = fastResult(
                                image, area, layouts[0], rankSettings(kernel, bytesPerSample), instructions, &method);
                            ASSERT_EQ(actual, expected)
                                << image.name << " " << 8 * bytesPerSample << "-bit amount " << amount << " copies "
                                << copies << " threshold " << threshold << " " << instructionName(instructions);
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
