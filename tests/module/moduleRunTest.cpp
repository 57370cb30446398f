// The real module through our host: whole runs in every accepted layout,
// compared with independent expectations.
#include <gtest/gtest.h>

#include <tuple>

#include "testhost/hostParameters.h"
#include "testhost/hostRecord.h"
#include "tests/module/moduleFixture.h"
#include "tests/module/referenceFilter.h"

namespace {

// Here each mode occurs with one or three colour planes, and some rows add a transparency plane:
// RGB has 3 planes, RGBWithTransparency 4.
const DocumentLayout layouts[] = {
    {"Gray", plugInModeGrayScale, 1, 0, 0},
    {"RGB", plugInModeRGBColor, 3, 0, 0},
    {"Gray16", plugInModeGray16, 1, 0, 0},
    {"RGB48", plugInModeRGB48, 3, 0, 0},
    {"GrayWithTransparency", plugInModeGrayScale, 2, 1, 1},
    {"RGBWithTransparency", plugInModeRGBColor, 4, 3, 1},
    {"RGB48WithTransparency", plugInModeRGB48, 4, 3, 1},
};

struct ParameterCase {
    const char* name;
    FilterParameters values;
};

// The first is the plain middle rank, checked by brute force.
const ParameterCase parameterCases[] = {
    {"Plain", {2, 0, 255}},
    {"Weighted", {1, 30, 200}},
    {"DarkWide", {3, 12, 90}},
};

// How the host lays out and announces its buffers.
struct BufferCase {
    const char* name;
    int32_t extraRowBytes;
    bool leaveColumnBytesZero;
};

// Seven extra bytes are no whole number of the 2, 3, 4, 6 or 8 byte pixels used here, so code that
// works out the row stride from the width, instead of taking the announced one, lands on wrong
// samples.
const BufferCase bufferCases[] = {
    {"Packed", 0, false},
    {"PaddedRowsNoColumnBytes", 7, true},
};

constexpr int32_t rows = 19;
constexpr int32_t columns = 23;
// In the order top, left, bottom, right: 14 rows by 17 columns, with a margin on all four sides
// where a stray write would show.
const Rect subArea = {3, 4, 17, 21};

using RunCase = std::tuple<DocumentLayout, bool, bool, ParameterCase, BufferCase>;

class ModuleRun : public testing::TestWithParam<RunCase> {};

TEST_P(ModuleRun, FiltersTheFilterRectangleAndNothingElse) {
    const auto& [layout, subRect, withDialog, parameters, buffers] = GetParam();
    HostSession session = noiseSession(layout, rows, columns, 11);
    if (subRect) session.settings.filterRect = subArea;
    session.settings.extraRowBytes = buffers.extraRowBytes;
    session.settings.leaveColumnBytesZero = buffers.leaveColumnBytesZero;
    const FilterParameters& v = parameters.values;
    storeParameters(session, StoredParameters{v.amount, v.weight, v.threshold});
    // Copied before the run, because the filter writes into session.image and both expectations
    // start from the unfiltered samples.
    const HostImage original = session.image;
    const Rect area = announcedFilterRect(session);

    ASSERT_EQ(runFilter(session, withDialog), noErr);

    // Only the Plain set (amount 2, weight 0, threshold 255) can be checked by sorting, without
    // the plug-in's own kernel.
    const HostImage expected = v.threshold == 255 && v.weight == 0 ? plainMedianByBruteForce(original, area, v.amount)
                                                                   : filteredByReferenceKernel(original, area, v);
    ASSERT_NE(expected.bytes, original.bytes) << "the case must change the image";
    EXPECT_EQ(session.image.bytes, expected.bytes);
    EXPECT_EQ(session.inputWrites, 0);
    EXPECT_EQ(session.guardOverwrites, 0);
    // The record as the last call but one left it; at() throws if fewer than two calls were made.
    // The column bytes must be right here even when the host was told to leave them zero: 4 planes
    // of 2 bytes give 8.
    const FilterRecord& afterContinue = session.selectorCalls.at(session.selectorCalls.size() - 2).after;
    const int32_t pixelBytes = layout.planes * original.bytesPerSample;
    EXPECT_EQ(afterContinue.inColumnBytes, pixelBytes);
    EXPECT_EQ(afterContinue.outColumnBytes, pixelBytes);
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique,
// for example Gray_SubRect_Dialog_Plain_Packed.
std::string runCaseName(const testing::TestParamInfo<RunCase>& info) {
    const auto& [layout, subRect, withDialog, parameters, buffers] = info.param;
    return std::string(layout.name) + (subRect ? "_SubRect" : "_Whole") + (withDialog ? "_Dialog" : "_NoDialog") + "_" +
           parameters.name + "_" + buffers.name;
}

// 7 layouts x 2 areas x 2 dialog choices x 3 parameter sets x 2 buffer forms make 168 runs.
INSTANTIATE_TEST_SUITE_P(Layouts, ModuleRun,
                         testing::Combine(testing::ValuesIn(layouts), testing::Bool(), testing::Bool(),
                                          testing::ValuesIn(parameterCases), testing::ValuesIn(bufferCases)),
                         runCaseName);

}  // namespace
