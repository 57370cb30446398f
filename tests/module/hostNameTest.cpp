// The module identifies its host by the executable's file name, byte for
// byte. A small host program, copied under each name, shows the difference:
// only "premiere.exe" gets wholeSize replaced by imageSize, only
// "Fireworks.exe" keeps the plug-in's record in one of the host's handles,
// and every name filters alike.
#include <gtest/gtest.h>

#include <sstream>

#include "testhost/pluginModule.h"
#include "tests/module/moduleFixture.h"
#include "tests/module/programRun.h"

namespace {

struct NameCase {
    const char* exeName;
    bool fixesWholeSize;
    bool keepsGlobalsInHostHandle;
};

const NameCase nameCases[] = {
    {"Photoshop.exe", false, false}, {"Photoshp.exe", false, false},    {"Fireworks.exe", false, true},
    {"AfterFX.exe", false, false},   {"premiere.exe", true, false},     {"Premiere.exe", false, false},
    {"photoshop.exe", false, false}, {"Soblen-host.exe", false, false},
};

struct ProbeReport {
    int selectorCalls = 0;
    int failedCalls = 0;
    int wholeSizeFixed = 0;
    int wholeSizeKept = 0;
    int dataIsHostHandle = -1;
    int run = -1;
    std::string checksumBefore, checksumAfter;
};

// The probe's document is 12 rows by 10 columns; it hands in wholeSize (1, 2).
ProbeReport parseProbe(const std::string& output) {
    ProbeReport report;
    std::istringstream lines(output);
    std::string word;
    while (lines >> word) {
        if (word == "selector") {
            int selector, result, v, h;
            std::string resultWord, wholeWord;
            lines >> selector >> resultWord >> result >> wholeWord >> v >> h;
            report.selectorCalls++;
            if (result != 0) report.failedCalls++;
            if (v == 12 && h == 10) report.wholeSizeFixed++;
            if (v == 1 && h == 2) report.wholeSizeKept++;
        } else if (word == "dataIsHostHandle") {
            lines >> report.dataIsHostHandle;
        } else if (word == "run") {
            std::string checksumWord;
            lines >> report.run >> checksumWord >> report.checksumBefore >> report.checksumAfter;
        }
    }
    return report;
}

TEST(HostName, ChangesOnlyWhatTheTableSays) {
    std::string filteredChecksum;
    for (const NameCase& c : nameCases) {
        SCOPED_TRACE(c.exeName);
        const ProgramRun run = runProgramAs(windowsPathOf(SOBLEN_PROBE_PATH), c.exeName, {modulePath()});
        ASSERT_TRUE(run.started) << run.error;
        ASSERT_EQ(run.exitCode, 0u) << run.output;
        const ProbeReport report = parseProbe(run.output);
        EXPECT_EQ(report.run, 0) << run.output;
        EXPECT_EQ(report.selectorCalls, 4) << run.output;
        EXPECT_EQ(report.failedCalls, 0);
        EXPECT_EQ(report.wholeSizeFixed, c.fixesWholeSize ? 4 : 0) << run.output;
        EXPECT_EQ(report.wholeSizeKept, c.fixesWholeSize ? 0 : 4) << run.output;
        EXPECT_EQ(report.dataIsHostHandle, c.keepsGlobalsInHostHandle ? 1 : 0);
        EXPECT_NE(report.checksumAfter, report.checksumBefore) << "the document is filtered";
        if (filteredChecksum.empty()) filteredChecksum = report.checksumAfter;
        EXPECT_EQ(report.checksumAfter, filteredChecksum) << "every host gets the same result";
    }
}

}  // namespace
