// The built file as a host's loader sees it: a DLL named Soblen.8bf for the
// host's architecture that exports exactly its two entry points, undecorated,
// and needs nothing but system DLLs beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>

#include "tests/module/moduleFixture.h"
#include "tests/module/peImage.h"

namespace {

constexpr uint16_t machineI386 = 0x14C;
constexpr uint16_t machineAmd64 = 0x8664;
// Taken from the pointer size of this test program, since a process can only load a DLL of its own
// architecture.
constexpr uint16_t hostMachine = sizeof(void*) == 8 ? machineAmd64 : machineI386;

std::string lowerCase(std::string text) {
    // The parameter is unsigned char because passing a negative char to tolower is undefined.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Parses the file's bytes without loading it as a DLL. The checks are non-fatal, since ASSERT
// needs a function returning void, so after a failure the caller goes on with whatever the summary
// holds.
PeSummary moduleSummary() {
    std::ifstream in(modulePath(), std::ios::binary);
    EXPECT_TRUE(in.good()) << modulePath();
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    PeSummary summary;
    std::string error;
    EXPECT_TRUE(readPeSummary(file, &summary, &error)) << error;
    return summary;
}

TEST(ModuleFile, IsADllForTheHostsArchitectureExportingExactlyItsEntryPoints) {
    const PeSummary summary = moduleSummary();
    EXPECT_EQ(summary.machine, hostMachine);
    EXPECT_TRUE(summary.isDll);
    EXPECT_EQ(summary.exportedModuleName, "Soblen.8bf");
    const std::set<std::string> names(summary.exportedNames.begin(), summary.exportedNames.end());
    EXPECT_EQ(names, (std::set<std::string>{"DLLMain", "PluginMain"}));
    // The set above drops repeats, so the count is checked on the list itself.
    EXPECT_EQ(summary.exportedNames.size(), 2u);
}

TEST(ModuleFile, ImportsOnlySystemDlls) {
    // Entries must be lower case, because import names are lowered before the lookup.
    const std::set<std::string> system = {"kernel32.dll", "user32.dll",  "gdi32.dll", "msvcrt.dll", "advapi32.dll",
                                          "comctl32.dll", "shell32.dll", "ole32.dll", "version.dll"};
    const PeSummary summary = moduleSummary();
    // An empty list would let the loop below pass without checking anything.
    EXPECT_FALSE(summary.importedModules.empty());
    for (const std::string& module : summary.importedModules) {
        EXPECT_EQ(system.count(lowerCase(module)), 1u) << module << " is not a system DLL";
    }
}

}  // namespace
