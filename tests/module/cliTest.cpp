// soblen-host's own parts: the 16-bit sample mapping, PNG files written and
// read back, the command line, device names, the batch's texts, and the
// apply command on the real module.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tools/soblen-host/applyCommand.h"
#include "tools/soblen-host/batchProgress.h"
#include "tools/soblen-host/cliOptions.h"
#include "tools/soblen-host/fileNames.h"
#include "tools/soblen-host/pngDocument.h"
#include "png/pngFiles.h"
#include "tests/module/moduleFixture.h"
#include "tests/module/noisePng.h"
#include "tests/module/referenceFilter.h"

namespace {

// The host counts 0 to 32768 and the file 0 to 65535, so about two file values share each host
// value. Host to file to host must therefore be exact, while file to host to file may move a
// sample by one. Asserts rather than expects stop at the first bad value instead of printing
// thousands.
TEST(SixteenBitMapping, KeepsEveryHostValueAndComesWithinOneOfEveryFileValue) {
    for (uint32_t v16 = 0; v16 <= 32768; ++v16) {
        ASSERT_EQ(hostSampleOfPng16(png16SampleOfHost(uint16_t(v16))), v16) << v16;
    }
    // The counter is 32 bits wide because a uint16_t could never pass 65535, and the loop would
    // not end.
    for (uint32_t v = 0; v <= 65535; ++v) {
        // The result is held as a signed 32-bit number so that a value one below v gives a
        // difference of -1.
        const int32_t back = png16SampleOfHost(hostSampleOfPng16(uint16_t(v)));
        ASSERT_LE(std::abs(back - int32_t(v)), 1) << v;
        // Neighbouring file values must never swap order in the host. Zero is left out because v -
        // 1 would wrap to 65535, which maps to 32768.
        if (v > 0) {
            ASSERT_GE(hostSampleOfPng16(uint16_t(v)), hostSampleOfPng16(uint16_t(v - 1))) << v;
        }
    }
    EXPECT_EQ(hostSampleOfPng16(65535), 32768);
    EXPECT_EQ(png16SampleOfHost(32768), 65535);
    EXPECT_EQ(png16SampleOfHost(40000), 65535) << "above full scale is full scale";
}

TEST(PngCrc, MatchesTheStandardCheckValues) {
    // Spelled as single characters because a string literal would add a terminating zero, and
    // sizeof would then count ten bytes instead of nine.
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(pngCrc(digits, sizeof digits), 0xCBF43926u);
    // A PNG chunk's CRC covers its type and its data but not its length. IEND has no data, so
    // these four bytes are the whole input.
    const uint8_t iend[] = {'I', 'E', 'N', 'D'};
    EXPECT_EQ(pngCrc(iend, sizeof iend), 0xAE426082u);
}

class PngRoundTrip : public testing::TestWithParam<std::tuple<int32_t, int32_t>> {};

TEST_P(PngRoundTrip, ReadsBackWhatWasWritten) {
    const auto [channels, bitDepth] = GetParam();
    // 13 rows by 7 columns: the two differ, so a swap of rows and columns cannot pass. The seed
    // differs for each layout, for example 316 for three channels at 16 bits.
    const PngImage written = noisePng(13, 7, channels, bitDepth, uint32_t(channels * 100 + bitDepth));
    // Each layout gets its own file, such as roundTrip-3-16.png, so cases running at the same time
    // do not overwrite each other.
    const std::string path = "roundTrip-" + std::to_string(channels) + "-" + std::to_string(bitDepth) + ".png";
    std::string error;
    ASSERT_TRUE(writePng(path, written, &error)) << error;
    PngImage read;
    ASSERT_TRUE(readPng(path, &read, &error)) << error;
    EXPECT_EQ(read.rows, written.rows);
    EXPECT_EQ(read.columns, written.columns);
    EXPECT_EQ(read.channels, written.channels);
    EXPECT_EQ(read.bitDepth, written.bitDepth);
    EXPECT_EQ(read.samples, written.samples);
}

// Four channel counts times two depths gives eight cases.
INSTANTIATE_TEST_SUITE_P(Layouts, PngRoundTrip, testing::Combine(testing::Values(1, 2, 3, 4), testing::Values(8, 16)));

struct OptionsCase {
    std::vector<std::string> arguments;
    bool accepted;
    // Compared only when the line is accepted; refused cases leave it as {}.
    ApplyOptions expected;
    // For a refusal, what its message must say: the real problem, whatever
    // else is on the line.
    const char* message = "";
};

TEST(CommandLine, AcceptsOnlyWhatTheDialogCouldSet) {
    // Taken from the type's own initial values, so the first case checks that parsing leaves
    // unmentioned settings alone, not what their numbers are.
    ApplyOptions defaults;
    defaults.input = "in.png";
    defaults.output = "out.png";
    ApplyOptions full = defaults;
    // These values sit on the edges of the accepted ranges: amount 3 passes while 0 and 4 are
    // refused, weight 100 passes while 101 is refused, and threshold 0 passes while 256 is
    // refused.
    full.amount = 3;
    full.weight = 100;
    full.threshold = 0;
    // The order is top, left, bottom, right, the same as in the text "1,2,30,40".
    full.rect = Rect{1, 2, 30, 40};
    full.plugin = "x.8bf";
    const OptionsCase cases[] = {
        {{"in.png", "out.png"}, true, defaults},
        {{"--amount", "3", "--weight", "100", "--threshold", "0", "--rect", "1,2,30,40", "--plugin", "x.8bf", "in.png",
          "out.png"},
         true,
         full},
        {{"--amount", "0", "in.png", "out.png"}, false, {}},
        {{"--amount", "4", "in.png", "out.png"}, false, {}},
        {{"--weight", "101", "in.png", "out.png"}, false, {}},
        {{"--threshold", "256", "in.png", "out.png"}, false, {}},
        {{"--threshold", "12x", "in.png", "out.png"}, false, {}},
        {{"--rect", "1,2,30", "in.png", "out.png"}, false, {}},
        {{"--colour", "red", "in.png", "out.png"}, false, {}},
        {{"in.png", "out.png", "--amount"}, false, {}},
        {{"in.png"}, false, {}},
        {{"in.png", ""}, false, {}},
        {{"", "out.png"}, false, {}},
        {{"--record", "", "in.png", "out.png"}, false, {}},
        {{"--plugin", "", "in.png", "out.png"}, false, {}},
        {{"-v", "in.png", "out.png"}, false, {}, "unknown option -v (options start with --"},
        {{"in.png", "out.png", "--verbose"}, false, {}, "unknown option --verbose"},
        {{"--verbose", "in.png", "out.png"}, false, {}, "unknown option --verbose"},
        {{"--replay", "r.txt", "--amount", "2", "in.png", "out.png"}, false, {}, "--replay takes Amount, Weight and Threshold from its file; leave out --amount"},
        {{"--threshold", "9", "--replay", "r.txt", "in.png", "out.png"}, false, {}, "leave out --threshold"},
        {{"--rect", "-1,2,30,40", "in.png", "out.png"}, false, {}, "not the negative -1"},
        {{"--rect", "1,2,-30,40", "in.png", "out.png"}, false, {}, "not the negative -30"},
        {{"--rect", "1,2,30,40,50", "in.png", "out.png"}, false, {}, "four numbers"},
        {{"--rect", "5,2,5,40", "in.png", "out.png"}, false, {}, "top < bottom"},
        {{"a.png", "b.png", "c.png"}, false, {}, "apply got 3 files; for more than one input give --out-dir DIR"},
        {{"a.png", "--recursive", "b.png"}, false, {}, "--recursive needs --out-dir"},
        {{"--out-dir", "out"}, false, {}, "needs one or more input files or folders"},
        {{"--dialog", "a.png", "--out-dir", "out"}, false, {}, "--dialog works on one file"},
        {{"--record", "r.txt", "a.png", "--out-dir", "out"}, false, {}, "--record works on one file"},
        {{"--jobs", "0", "a.png", "--out-dir", "out"}, false, {}, "--jobs takes a whole number from 1 to 64"},
        {{"--jobs", "65", "a.png", "--out-dir", "out"}, false, {}, "--jobs takes a whole number from 1 to 64"},
    };
    for (const OptionsCase& c : cases) {
        std::string joined;
        for (const std::string& a : c.arguments) joined += a + " ";
        SCOPED_TRACE(joined);
        // Made anew for each case so that no setting from an earlier line carries over.
        ApplyOptions options;
        std::string error;
        ASSERT_EQ(parseApplyOptions(c.arguments, &options, &error), c.accepted) << error;
        if (!c.accepted) {
            EXPECT_FALSE(error.empty());
            // The text may stand anywhere in the message, so the cases quote only the part that
            // matters, such as "four numbers".
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(options.amount, c.expected.amount);
        EXPECT_EQ(options.weight, c.expected.weight);
        EXPECT_EQ(options.threshold, c.expected.threshold);
        // This must be an assert: the next lines dereference both optionals, which is only valid
        // when they agree on having a value.
        ASSERT_EQ(options.rect.has_value(), c.expected.rect.has_value());
        if (options.rect) {
            EXPECT_TRUE(sameRect(*options.rect, *c.expected.rect));
        }
        EXPECT_EQ(options.plugin, c.expected.plugin);
        EXPECT_EQ(options.input, c.expected.input);
        EXPECT_EQ(options.output, c.expected.output);
    }
}

// Options and inputs may be mixed in any order. "./-v.png" names a file whose bare name would be
// taken for an option, as the refused "-v" above shows.
TEST(CommandLine, ManyInputsGoToTheOutputFolder) {
    ApplyOptions options;
    std::string error;
    ASSERT_TRUE(parseApplyOptions({"a.png", "--out-dir", "out", "photos", "--recursive", "--stop-on-error", "--quiet",
                                   "--jobs", "3", "./-v.png"},
                                  &options, &error))
        << error;
    // The inputs keep the order of the command line, with the options and their values taken out.
    EXPECT_EQ(options.inputs, (std::vector<std::string>{"a.png", "photos", "./-v.png"}));
    EXPECT_EQ(options.outDir, "out");
    EXPECT_TRUE(options.recursive && options.stopOnError && options.quiet);
    EXPECT_EQ(options.jobs, 3);
    EXPECT_TRUE(options.input.empty() && options.output.empty());
    // With --out-dir even a single file goes to the list of inputs, not to the input and output
    // pair.
    ApplyOptions one;
    ASSERT_TRUE(parseApplyOptions({"--out-dir", "out", "a.png"}, &one, &error)) << error;
    EXPECT_EQ(one.inputs, std::vector<std::string>{"a.png"});
    // Zero can only mean that --jobs was not given, since the parser refuses "--jobs 0".
    EXPECT_EQ(one.jobs, 0) << "the host chooses";
}

// Only the last part of the path counts, after either kind of slash, cut at its first dot, with
// spaces before the dot dropped and case ignored. "Prn.tar.gz" gives PRN, while a folder called
// con or a longer name such as CONSOLE does not match.
TEST(FileNames, DeviceNamesAreKnownInAnyForm) {
    const struct {
        const char* path;
        const char* device;
    } cases[] = {
        {"CON.png", "CON"},      {"aux.png", "AUX"},         {"nul", "NUL"},          {"C:\\x\\Prn.tar.gz", "PRN"},
        {"folder/com1.png", "COM1"}, {"LPT9", "LPT9"},        {"con .png", "CON"},     {"COM0.png", ""},
        {"CONSOLE.png", ""},     {"photo.png", ""},          {"con\\photo.png", ""}, {"xnul.png", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(deviceNameOf(c.path), c.device) << c.path;
    }
}

TEST(BatchTexts, SayWhereTheRunIsAndHowItEnded) {
    BatchProgress progress;
    progress.total = 200;
    progress.ended = 2;
    progress.currentName = "photo.png";
    progress.currentFraction = 0.5;
    progress.elapsedSeconds = 5;
    // Two files ended and half of the third make 2.5 files in 5 seconds, or 2 seconds a file. The
    // 197.5 files left need 395 seconds, which is 6:35. The file shown is the number ended plus
    // one.
    EXPECT_EQ(progressLineText(progress), "file 3 of 200, photo.png 50 %, 0:05 elapsed, about 6:35 left");
    // With no work done there is no pace to divide by, so the estimate is left out; the cleared
    // name takes the percentage with it.
    progress.ended = 0;
    progress.currentFraction = 0;
    progress.currentName.clear();
    EXPECT_EQ(progressLineText(progress), "file 1 of 200, 0:05 elapsed") << "no pace yet, no time left";
    // 3725 seconds are 3600 + 120 + 5; hours appear only when needed, and the fraction is not
    // shown.
    EXPECT_EQ(durationText(3725.4), "1:02:05");
    // The total is the sum of the three counts: 197 + 2 + 1 = 200.
    EXPECT_EQ(summaryText(197, 2, 1, 14.2), "200 files: 197 done, 2 failed, 1 skipped in 0:14");
    EXPECT_EQ(summaryText(1, 0, 0, 0.3), "1 file: 1 done, 0 failed, 0 skipped in 0:00");
}

struct ApplyCase {
    // Becomes part of the test's name and of its file names, so it must be unique and hold only
    // letters, digits and underscores.
    const char* name;
    int32_t channels;
    int32_t bitDepth;
    // No value means the whole image.
    std::optional<Rect> rect;
    FilterParameters parameters;
};

class ApplyCommand : public testing::TestWithParam<ApplyCase> {};

// The file's samples through the document mapping, the reference filter over
// every plane (the alpha plane included) and back.
TEST_P(ApplyCommand, WritesTheFilteredFile) {
    const ApplyCase& c = GetParam();
    const PngImage input = noisePng(21, 17, c.channels, c.bitDepth, 77);
    ApplyOptions options;
    options.input = std::string("apply-") + c.name + "-in.png";
    options.output = std::string("apply-") + c.name + "-out.png";
    options.amount = c.parameters.amount;
    options.weight = c.parameters.weight;
    options.threshold = c.parameters.threshold;
    options.rect = c.rect;
    std::string error, summary;
    ASSERT_TRUE(writePng(options.input, input, &error)) << error;
    ASSERT_TRUE(applyToFile(options, modulePath(), &summary, &error)) << error;
    // The summary must name the file that was written.
    EXPECT_NE(summary.find(options.output), std::string::npos) << summary;

    PngImage output;
    ASSERT_TRUE(readPng(options.output, &output, &error)) << error;
    const HostImage document = documentOfPng(input);
    // Bottom and right lie one past the last row and column, so 0,0,21,17 covers all 21 rows and
    // 17 columns.
    const Rect area = c.rect.value_or(Rect{0, 0, 21, 17});
    const PngImage expected = pngOfDocument(filteredByReferenceKernel(document, area, c.parameters));
    EXPECT_EQ(output.channels, input.channels);
    EXPECT_EQ(output.bitDepth, input.bitDepth);
    EXPECT_EQ(output.samples, expected.samples);
}

// Between them the cases take every channel count from 1 to 4, both depths, all three amounts, and
// whole images as well as parts. The parameters are amount, weight and threshold in that order.
INSTANTIATE_TEST_SUITE_P(Files, ApplyCommand,
                         testing::Values(ApplyCase{"Gray8", 1, 8, std::nullopt, {1, 0, 128}},
                                         ApplyCase{"RGBA16Rect", 4, 16, Rect{2, 3, 19, 15}, {2, 20, 230}},
                                         ApplyCase{"GrayAlpha8Rect", 2, 8, Rect{0, 0, 21, 9}, {3, 0, 255}},
                                         ApplyCase{"RGB16", 3, 16, std::nullopt, {1, 50, 100}}),
                         [](const testing::TestParamInfo<ApplyCase>& info) { return info.param.name; });

TEST(ApplyCommand, ReportsFilesAndModulesItCannotUse) {
    const PngImage input = noisePng(5, 6, 1, 8, 3);
    std::string error;
    // The small image must exist first, so that the rectangle and module cases fail for their own
    // reason and not for a missing input.
    ASSERT_TRUE(writePng("apply-small.png", input, &error)) << error;
    struct FailureCase {
        const char* input;
        // These rectangles are well formed, so only a comparison with the image's size can refuse
        // them: one is a row too tall, the other a column too wide.
        std::optional<Rect> rect;
        std::string plugin;
        // The start of the message.
        std::string message;
    };
    // The image is 6 wide and 5 high, named as the summary line names sizes.
    const FailureCase cases[] = {
        {"apply-missing.png", std::nullopt, modulePath(), "apply-missing.png: no such file"},
        {"apply-small.png", Rect{0, 0, 6, 6}, modulePath(),
         "apply-small.png: --rect 0,0,6,6 is not inside the 6 x 5 image (top,left,bottom,right: bottom at most 5, "
         "right at most 6)"},
        {"apply-small.png", Rect{0, 0, 5, 7}, modulePath(), "apply-small.png: --rect 0,0,5,7 is not inside the 6 x 5"},
        {"apply-small.png", std::nullopt, "no-such-module.8bf", "cannot load no-such-module.8bf"},
    };
    for (const FailureCase& c : cases) {
        // The std::string in the middle makes this a joining of texts; two plain char pointers
        // cannot be added.
        SCOPED_TRACE(c.input + std::string(" ") + c.plugin);
        ApplyOptions options;
        options.input = c.input;
        options.output = "apply-failure-out.png";
        options.rect = c.rect;
        std::string summary;
        // The string is shared by all the cases, so it is emptied to make sure the message comes
        // from this call.
        error.clear();
        EXPECT_FALSE(applyToFile(options, c.plugin, &summary, &error));
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

}  // namespace
