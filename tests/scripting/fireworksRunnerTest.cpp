// The Fireworks tests only mean something in a process named Fireworks.exe:
// their program is copied under that name and run, and its report is ours.
#include <gtest/gtest.h>

#include "testhost/pluginModule.h"
#include "tests/module/programRun.h"

namespace {

TEST(FireworksHost, ModuleTestsPassUnderTheNameFireworks) {
    const ProgramRun run = runProgramAs(windowsPathOf(SOBLEN_FIREWORKS_TESTS_PATH), "Fireworks.exe", {});
    ASSERT_TRUE(run.started) << run.error;
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ]"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("FAILED"), std::string::npos) << run.output;
}

}  // namespace
