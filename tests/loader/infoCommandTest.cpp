// soblen-host info: what a host sees in a module, on the built module, on
// copies it reads differently or refuses, and through the program itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tools/soblen-host/infoCommand.h"
#include "testhost/pluginModule.h"
#include "tests/loader/craftedModule.h"
#include "tests/module/programRun.h"

namespace {

// The lines with their runs of spaces made single and the indent dropped,
// so that the checks do not depend on the column layout.
std::vector<std::string> plainLines(const std::string& text) {
    // Each line is cut into words at white space and put together again with single spaces, so "
    // Name:    Soblen..." becomes "Name: Soblen...". A blank line stays in the list as an empty
    // string.
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word, plain;
        while (words >> word) plain += (plain.empty() ? "" : " ") + word;
        lines.push_back(plain);
    }
    return lines;
}

// Looks for each expected line as a whole, anywhere in the text: order, repeats and further lines
// do not matter. EXPECT rather than ASSERT, so that one run names every missing line, each with
// the full text beside it.
void expectLines(const std::string& text, const std::vector<std::string>& expected) {
    const std::vector<std::string> lines = plainLines(text);
    for (const std::string& line : expected) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << "missing: " << line << "\n" << text;
    }
}

// The test's own pointer size picks the expected entry point, which holds as long as the test and
// the module are built for the same processor.
const std::string entryPointLine = sizeof(void*) == 8 ? "Entry point: PluginMain ('8664', 64-bit x64)"
                                                      : "Entry point: PluginMain ('wx86', 32-bit x86)";

// The expected lines repeat the module's resources word for word, so a change of version, name,
// modes or parameters there has to be made here as well. The version stands in two forms: four
// numbers in the fixed fields, three in the strings.
TEST(InfoCommand, ShowsWhatAHostSeesInTheBuiltModule) {
    std::string text, error;
    ASSERT_TRUE(describeModule(SOBLEN_MODULE_PATH, &text, &error)) << error;
    expectLines(text, {
                          "Property list 16000, language 0x0411",
                          "Name: Soblen...",
                          "Category: TarkelPlug",
                          "Kind: '8BFM' (filter)",
                          "Interface version: 4.0",
                          entryPointLine,
                          "Image modes (mode): Grayscale, RGB",
                          "Enable expression: in (PSHOP_ImageMode, GrayScaleMode, RGBMode, Gray16Mode, RGB48Mode)",
                          "Image modes (enbl): Grayscale, RGB, Gray16, RGB48",
                          "Terminology: class 'tk00', event 'tk00', resource 16000, scope \"tarkel Soblen\"",
                          "flat image, no selection: input none, output none, don't copy to destination",
                          "protected transparency with selection: input none, output none, don't copy to destination",
                          "Menu: TarkelPlug > Soblen...",
                          "Enabled on: Grayscale, RGB, Gray16, RGB48 (from the enable expression)",
                          "File version: 1.0.3.0",
                          "Product version: 1.0.3.0",
                          "Strings (041104b0):",
                          "CompanyName:",
                          "FileDescription: Weighted Soblen Filter",
                          "FileVersion: 1.0.3",
                          "InternalName: Soblen",
                          "OriginalFilename: Soblen.8bf",
                          "ProductName: Soblen",
                          "ProductVersion: 1.0.3",
                          "Translation: language 0x0411, code page 0x04B0",
                          "Suite: tarkel 'tk00': Weighted Soblen Filter",
                          "Event: Soblen, class 'tk00', event 'tk00': Weighted Soblen Filter",
                          "Direct parameter: '#ImR' (image reference)",
                          "'Amnt' Amount 'long' (integer)",
                          "'Wigt' Weight 'long' (integer)",
                          "'Thsh' Threshold 'long' (integer)",
                      });
    const std::vector<std::string> lines = plainLines(text);
    // The list above names two of the image cases; this counts the lines with the same ending, so
    // that all seven must be there with the same handling.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find(": input none, output none, don't copy to destination") !=
                                       std::string::npos;
                            }),
              7);
}

// The name goes into the copy's file name as well as the trace, so it has to be unique and fit for
// a file name.
struct CraftedCase {
    const char* name;
    std::vector<PiplResource> resources;
    std::vector<std::string> lines;
};

TEST(InfoCommand, ShowsTheModesAHostFallsBackToAndWhyItRefusesAModule) {
    const std::vector<PiplProperty>& built = builtModuleProperties();
    // Two of the copies are made by changing one property of this list. Were it empty, they would
    // be modules without the other properties, and the failures below would mislead.
    ASSERT_FALSE(built.empty());
    // The first copy keeps its 'mode' property and gets an enable expression without any image
    // mode, so the flags decide and Gray16 and RGB48 drop out. The second loses its property list
    // through empty bytes but keeps its version strings. The third says it is of another kind.
    const CraftedCase cases[] = {
        {"depthExpression",
         {PiplResource{16000,
                       piplBytes(withProperty(built, fourCharCode("enbl"), textData("PSHOP_ImageDepth == 16")))}},
         {"Enable expression: PSHOP_ImageDepth == 16",
          "Image modes (enbl): not understood; a host uses the 'mode' flags",
          "Enabled on: Grayscale, RGB (from the 'mode' flags)"}},
        {"noPropertyList",
         {PiplResource{16000, {}}},
         {"Refused: no property list (PIPL resource): not a plug-in module", "FileVersion: 1.0.3"}},
        {"formatKind",
         {PiplResource{16000, piplBytes(withProperty(built, fourCharCode("kind"), codeData(fourCharCode("8BIF"))))}},
         {"Kind: '8BIF'", "Refused: not a filter: property list 16000 has kind '8BIF', a filter's is '8BFM'"}},
    };
    for (const CraftedCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const std::string path = craftModule(std::string("info-") + c.name + ".8bf", c.resources, &error);
        ASSERT_FALSE(path.empty()) << error;
        std::string text;
        // A refused module still counts as described: the call returns true and the refusal is a
        // line of the text. False is for files that cannot be read, as in
        // ReportsFilesItCannotRead.
        ASSERT_TRUE(describeModule(path, &text, &error)) << error;
        expectLines(text, c.lines);
    }
}

TEST(InfoCommand, ReportsFilesItCannotRead) {
    std::string error;
    std::vector<uint8_t> truncated = piplBytes(builtModuleProperties());
    // Keeps the first 60 bytes of the resource, so the list ends before the properties it
    // promises.
    truncated.resize(60);
    const std::string damaged = craftModule("info-truncated.8bf", {PiplResource{16000, truncated}}, &error);
    ASSERT_FALSE(damaged.empty()) << error;
    const std::pair<std::string, std::string> cases[] = {
        {damaged, "malformed property list 16000"},
        {"Z:\\no\\such\\module.8bf", "cannot load Z:\\no\\such\\module.8bf"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        std::string text;
        // The string is shared by the cases, so a reason left by the one before is removed before
        // it can be searched.
        error.clear();
        EXPECT_FALSE(describeModule(path, &text, &error));
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

// The command through soblen-host itself: the exit status and where the
// description and the errors go.
TEST(InfoCommand, RunsFromTheCommandLine) {
    // Three exit statuses are told apart: 0 for a module described, 1 for one that cannot be
    // loaded, 2 for arguments that do not fit the command, here one path too many.
    struct ProgramCase {
        std::vector<std::string> arguments;
        unsigned long exitCode;
        const char* expected;
    };
    const ProgramCase cases[] = {
        {{"info", builtModulePath()}, 0, "Enabled on:"},
        {{"info", "Z:\\no\\such\\module.8bf"}, 1, "soblen-host: cannot load"},
        {{"info", builtModulePath(), "extra"}, 2, "usage: soblen-host"},
    };
    for (const ProgramCase& c : cases) {
        // The last argument differs from case to case, while the first is "info" in all of them.
        SCOPED_TRACE(c.arguments.back());
        const ProgramRun run = runProgramAs(windowsPathOf(SOBLEN_HOST_PATH), "soblen-host.exe", c.arguments);
        ASSERT_TRUE(run.started) << run.error;
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    }
}

}  // namespace
