// soblen-host's --record and --replay on the real module.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tools/soblen-host/applyCommand.h"
#include "tools/soblen-host/cliOptions.h"
#include "png/pngFiles.h"
#include "testhost/descriptorSuites.h"
#include "testhost/scriptText.h"
#include "tests/module/moduleFixture.h"

namespace {

// Binary mode keeps the line ends as written. A file that cannot be opened gives an empty string,
// which then fails the callers' check for three items.
std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The temporary stream is destroyed at the end of the statement, so the file is flushed and closed
// before the module's host reads it.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Gives the same picture for the same seed. The state wraps modulo 2^32 and its top byte becomes
// the sample, because the low bits of such a generator repeat quickly. With seed 9 the first state
// is 1028884948, and shifted right by 24 that gives 61.
PngImage grayNoise(uint32_t seed) {
    PngImage png;
    png.rows = 11;
    png.columns = 13;
    png.channels = 1;
    png.bitDepth = 8;
    uint32_t state = seed;
    png.samples.resize(size_t(png.rows) * png.columns);
    for (uint16_t& s : png.samples) {
        state = state * 1664525u + 1013904223u;
        s = uint16_t(state >> 24);
    }
    return png;
}

// The name goes into the output file so that runs do not overwrite each other's pictures. The
// filter's numbers stay at the defaults of ApplyOptions unless a test sets them.
ApplyOptions optionsFor(const std::string& name) {
    ApplyOptions options;
    options.input = "script-in.png";
    options.output = "script-" + name + ".png";
    return options;
}

bool apply(const ApplyOptions& options, std::string* summary, std::string* error) {
    return applyToFile(options, modulePath(), summary, error);
}

class ScriptFiles : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs without
        // its input picture.
        ASSERT_TRUE(writePng("script-in.png", grayNoise(9), &error)) << error;
    }
    // --strict sets the process's descriptor suite the careful way.
    void TearDown() override { resetHostDescriptors(); }
};

TEST_F(ScriptFiles, OptionsNameTheFiles) {
    ApplyOptions options;
    std::string error;
    ASSERT_TRUE(parseApplyOptions({"--replay", "a.txt", "--record", "b.txt", "--strict", "in.png", "out.png"}, &options,
                                  &error))
        << error;
    EXPECT_EQ(options.replay, "a.txt");
    EXPECT_EQ(options.record, "b.txt");
    EXPECT_TRUE(options.strict);
    // Both picture names are present here, so the refusal can only come from --record having no
    // file name after it.
    EXPECT_FALSE(parseApplyOptions({"in.png", "out.png", "--record"}, &options, &error));
}

// Our host as it is and as the careful host, which keeps the recorded
// numbers as doubles and nulls the keys it delivers.
TEST_F(ScriptFiles, RecordedRunReplaysToTheSameFile) {
    for (bool strict : {false, true}) {
        SCOPED_TRACE(strict ? "strict host" : "our host");
        const std::string name = strict ? "strict" : "plain";
        // Only this run is given the three numbers. The replay below leaves its options alone, so
        // the numbers in its summary have to come from the recorded file.
        ApplyOptions recording = optionsFor(name + "-recorded");
        recording.amount = 2;
        recording.weight = 40;
        recording.threshold = 90;
        recording.record = "script-" + name + "-recorded.txt";
        recording.strict = strict;
        std::string summary, error;
        ASSERT_TRUE(apply(recording, &summary, &error)) << error;

        std::vector<DescriptorItem> items;
        ASSERT_TRUE(parseScriptText(fileText(recording.record), &items, &error)) << error;
        ASSERT_EQ(items.size(), 3u);
        const DescriptorKeyID keys[] = {fourCharCode("Amnt"), fourCharCode("Wigt"), fourCharCode("Thsh")};
        const int32_t values[] = {2, 40, 90};
        // The text must carry the type as well as the value: the strict host's 2, 40 and 90 come
        // back as typeFloat and ours as typeInteger.
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(items[i].key, keys[i]) << i;
            EXPECT_EQ(items[i].type, strict ? typeFloat : typeInteger) << i;
            EXPECT_EQ(items[i].value, values[i]) << i;
        }

        ApplyOptions replay = optionsFor(name + "-replayed");
        replay.replay = recording.record;
        replay.strict = strict;
        ASSERT_TRUE(apply(replay, &summary, &error)) << error;
        EXPECT_NE(summary.find("Amount 2, Weight 40, Threshold 90"), std::string::npos) << summary;
        PngImage recorded, replayed, unfiltered;
        ASSERT_TRUE(readPng(recording.output, &recorded, &error)) << error;
        ASSERT_TRUE(readPng(replay.output, &replayed, &error)) << error;
        ASSERT_TRUE(readPng("script-in.png", &unfiltered, &error)) << error;
        EXPECT_EQ(replayed.samples, recorded.samples);
        // Equal pictures alone would also result if neither run had filtered anything, so the
        // replayed one must differ from the input.
        EXPECT_NE(replayed.samples, unfiltered.samples);
    }
}

// Keys the file does not hold keep the values of the options; recording a
// replay writes all three.
TEST_F(ScriptFiles, ReplayOverridesOnlyTheKeysItHolds) {
    // The three numbers have three sources: Weight 50 is from the file, Amount 3 from the options,
    // and Threshold 128 is the default, as neither sets it. The new recording must hold this
    // merged set.
    writeText("script-weight.txt", "# only the weight\nWigt 50\n");
    ApplyOptions options = optionsFor("weight");
    options.amount = 3;
    options.replay = "script-weight.txt";
    options.record = "script-weight-recorded.txt";
    std::string summary, error;
    ASSERT_TRUE(apply(options, &summary, &error)) << error;
    EXPECT_NE(summary.find("Amount 3, Weight 50, Threshold 128"), std::string::npos) << summary;
    std::vector<DescriptorItem> items;
    ASSERT_TRUE(parseScriptText(fileText(options.record), &items, &error)) << error;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].value, 3);
    EXPECT_EQ(items[1].value, 50);
    EXPECT_EQ(items[2].value, 128);
}

// The module applies replayed values as they are; the summary says which
// lie outside what the dialog offers, and only those.
TEST_F(ScriptFiles, TheSummaryMarksValuesOutsideTheDialogsRanges) {
    // Both ends of each range count as inside: Amount 1 and 3, Weight 0 and 100, Threshold 0 and
    // 255 appear without a mark, while 5, -4 and 300 get one.
    const struct {
        const char* text;
        const char* summary;
    } cases[] = {
        {"Amnt 5\nWigt 100\nThsh 300\n",
         "Amount 5 (outside the dialog's 1..3), Weight 100, Threshold 300 (outside the dialog's 0..255)"},
        {"Amnt 1\nWigt -4\nThsh 0\n", "Amount 1, Weight -4 (outside the dialog's 0..100), Threshold 0"},
        {"Amnt 3\nWigt 0\nThsh 255\n", "Amount 3, Weight 0, Threshold 255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeText("script-range.txt", c.text);
        ApplyOptions options = optionsFor("range");
        options.replay = "script-range.txt";
        std::string summary, error;
        ASSERT_TRUE(apply(options, &summary, &error)) << error;
        // Compares from the first "Amount" to the end, so nothing may follow the threshold. Were
        // the word absent, substr would throw and the test would fail.
        EXPECT_EQ(summary.substr(summary.find("Amount")), c.summary);
    }
}

TEST_F(ScriptFiles, UnreadableReplayFilesAreReported) {
    writeText("script-bad.txt", "Amnt 2\nWeight 5\n");
    const struct {
        const char* path;
        const char* message;
    } cases[] = {{"script-missing.txt", "script-missing.txt: no such file"},
                 {"script-bad.txt", "script-bad.txt: line 2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ApplyOptions options = optionsFor("bad");
        options.replay = c.path;
        std::string summary, error;
        EXPECT_FALSE(apply(options, &summary, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace
