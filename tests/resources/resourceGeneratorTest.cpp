// The generator's output, checked on the build machine against the expected
// fields before any of it reaches a module.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "resources/generator/aeteResource.h"
#include "resources/generator/dialogTemplates.h"
#include "resources/generator/piplResource.h"
#include "tests/resources/dialogTemplateReader.h"
#include "tests/resources/expectedResources.h"

namespace {

TEST(ResourceGenerator, PropertyListIsExactForBothArchitectures) {
    // Both variants are plain bytes, so either can be checked whatever the architecture of the
    // build machine. They share one size, although their entry-point fields differ.
    EXPECT_TRUE(matchesFields(buildPipl(piplX86), expectedPiplSize, expectedPiplFields(false)));
    EXPECT_TRUE(matchesFields(buildPipl(piplX64), expectedPiplSize, expectedPiplFields(true)));
}

TEST(ResourceGenerator, TerminologyIsExact) {
    EXPECT_TRUE(matchesFields(buildAete(), expectedAeteSize, expectedAeteFields()));
}

TEST(ResourceGenerator, DialogTemplatesHoldEveryExpectedField) {
    EXPECT_TRUE(matchesDialog(encodeDialogTemplate(aboutDialogTemplate()), expectedAboutDialog()));
    EXPECT_TRUE(matchesDialog(encodeDialogTemplate(parametersDialogTemplate()), expectedParametersDialog()));
}

TEST(ResourceGenerator, StandardTemplatesRefuseWhatOnlyExtendedOnesCanHold) {
    // The dialog is built anew before each change, so every throw has a single cause. The id
    // 0x10000 is one more than a 16-bit field can hold and would be stored as 0.
    DialogTemplate dialog = parametersDialogTemplate();
    dialog.items[0].id = 0x10000;
    EXPECT_THROW(encodeDialogTemplate(dialog), std::invalid_argument);
    dialog = parametersDialogTemplate();
    // Standard templates have no field for a help id, so dropping it silently would lose data.
    dialog.items[3].helpId = 7;
    EXPECT_THROW(encodeDialogTemplate(dialog), std::invalid_argument);
    dialog = parametersDialogTemplate();
    // Clears the bit that announces the font fields. A standard template without it has no place
    // for the font.
    dialog.style &= ~0x40u;  // DS_SETFONT
    EXPECT_THROW(encodeDialogTemplate(dialog), std::invalid_argument);
}

ByteString fileBytes(const std::string& path) {
    // Binary mode keeps bytes that look like line ends unchanged. A file that cannot be opened
    // gives an empty result, which then fails the comparison.
    std::ifstream file(path, std::ios::binary);
    return ByteString(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(ResourceGenerator, ProgramWritesTheFourFilesAndRejectsAnUnknownArchitecture) {
    const std::string directory = ::testing::TempDir();
    const std::string program = SOBLEN_RESOURCE_GENERATOR;
    // The files are compared with what the same builders return in this process, so this covers
    // only the writing; the tests above cover the content.
    ASSERT_EQ(std::system((program + " " + directory + " x64").c_str()), 0);
    EXPECT_EQ(fileBytes(directory + "/pipl.bin"), buildPipl(piplX64));
    EXPECT_EQ(fileBytes(directory + "/aete.bin"), buildAete());
    EXPECT_EQ(fileBytes(directory + "/dialog101.bin"), encodeDialogTemplate(aboutDialogTemplate()));
    EXPECT_EQ(fileBytes(directory + "/dialog102.bin"), encodeDialogTemplate(parametersDialogTemplate()));

    // The error message is expected and kept out of the test log. The second call names a valid
    // architecture, so only the missing directory can make it fail.
    EXPECT_NE(std::system((program + " " + directory + " arm 2>/dev/null").c_str()), 0);
    EXPECT_NE(std::system((program + " " + directory + "/missing/dir x86 2>/dev/null").c_str()), 0);
}

}  // namespace
