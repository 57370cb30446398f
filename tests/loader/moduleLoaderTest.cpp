// Our host finds the filter, its entry point and its image modes through the
// module's property list, as real hosts do: on the built module, on copies
// whose property list a host reads differently, and on copies it must refuse.
#include <windows.h>

#include <gtest/gtest.h>

#include "testhost/hostImage.h"
#include "testhost/hostRecord.h"
#include "testhost/hostRun.h"
#include "testhost/pluginModule.h"
#include "tests/loader/craftedModule.h"

namespace {

// The property key that names the entry point for code of this program's own width. A process can
// only call code of that width, so a list that has just the other key offers it nothing.
constexpr OSType entryKey = sizeof(void*) == 8 ? fourCharCode("8664") : fourCharCode("wx86");
constexpr OSType otherEntryKey = sizeof(void*) == 8 ? fourCharCode("wx86") : fourCharCode("8664");

// What the built enable expression names, one bit for each mode.
constexpr ImageModeSet soblenModes = imageModeBit(plugInModeGrayScale) | imageModeBit(plugInModeRGBColor) |
                                     imageModeBit(plugInModeGray16) | imageModeBit(plugInModeRGB48);
// What the built mode flags name. The 16-bit modes are absent, so the two sets differ and a test
// can tell which source the host used.
constexpr ImageModeSet modeFlagModes = imageModeBit(plugInModeGrayScale) | imageModeBit(plugInModeRGBColor);

// Uses the built list's own id, so that craftModule puts the changed list in its place instead of
// beside it.
std::vector<PiplResource> replacedPipl(const std::vector<PiplProperty>& properties) {
    return {PiplResource{16000, piplBytes(properties)}};
}

// A fresh session on a small document of the mode, the run not yet begun.
HostSession sessionFor(const PluginModule& module, int16_t imageMode, int32_t planes) {
    HostImage image = makeHostImage(6, 5, planes, bytesPerSampleOfMode(imageMode));
    // The remainder keeps each value from 0 to 250, which fits 8-bit and 16-bit samples alike:
    // index 5 gives 265 % 251 = 14. As 251 is prime, no value repeats within 251 samples.
    for (size_t i = 0; i < sampleCount(image); ++i) setSampleAtIndex(image, i, uint16_t((i * 53) % 251));
    return makeHostSession(module.entry, image, imageMode);
}

// Checks the refusal from two sides: the run returns the host's own code for a refused mode, and
// the session shows no trace of a call into the module. The mode passed must be one that the
// module does not enable.
void expectRefusedBeforeAnyCall(const PluginModule& module, int16_t imageMode, int32_t planes) {
    HostSession session = sessionFor(module, imageMode, planes);
    EXPECT_EQ(runModuleFilter(module, session, false), hostModeRefused);
    EXPECT_TRUE(session.selectorCalls.empty());
    EXPECT_TRUE(session.requests.empty());
    // Both still have the values of a session in which no filter has run.
    EXPECT_EQ(session.data, 0);
    EXPECT_EQ(session.record.parameters, nullptr);
}

// The reference for the tests on altered copies: the unchanged module must load, name its entry
// point and take its modes from the expression.
TEST(ModuleLoader, FindsPluginMainThroughThePropertyListOfTheBuiltModule) {
    PluginModule module;
    ASSERT_TRUE(loadPluginModule(&module, builtModulePath())) << module.error;
    EXPECT_EQ(module.filter.pipl.resourceId, 16000);
    EXPECT_EQ(module.filter.pipl.kind, fourCharCode("8BFM"));
    EXPECT_EQ(module.filter.entryName, "PluginMain");
    // Asks the system for the export independently, to show that the address found through the
    // property list is the same one.
    EXPECT_EQ(reinterpret_cast<void*>(module.entry),
              reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module.library), "PluginMain")));
    EXPECT_EQ(module.filter.enabledModes, soblenModes);
    EXPECT_TRUE(module.filter.modesFromExpression);
    // Unloading must also clear both pointers, as they would otherwise point into a library that
    // is gone.
    unloadPluginModule(&module);
    EXPECT_EQ(module.library, nullptr);
    EXPECT_EQ(module.entry, nullptr);
}

struct ModeCase {
    const char* name;
    int16_t imageMode;
    int32_t planes;
    bool enabled;
};

// The built module filters Grayscale and RGB at 8 and 16 bits; the host
// offers it on nothing else and calls nothing for the other modes.
TEST(ModuleLoader, RunsOnlyOnTheImageModesTheModuleEnables) {
    // Covers the 8-bit modes as well as both 16-bit ones the module enables, each with a plane
    // count that suits it.
    const ModeCase cases[] = {
        {"Bitmap", plugInModeBitmap, 1, false},
        {"Grayscale", plugInModeGrayScale, 1, true},
        {"Indexed", plugInModeIndexedColor, 1, false},
        {"RGB", plugInModeRGBColor, 3, true},
        {"CMYK", plugInModeCMYKColor, 4, false},
        {"HSL", plugInModeHSLColor, 3, false},
        {"HSB", plugInModeHSBColor, 3, false},
        {"Multichannel", plugInModeMultichannel, 2, false},
        {"Duotone", plugInModeDuotone, 1, false},
        {"Lab", plugInModeLabColor, 3, false},
        {"Gray16", plugInModeGray16, 1, true},
        {"RGB48", plugInModeRGB48, 3, true},
    };
    PluginModule module;
    ASSERT_TRUE(loadPluginModule(&module, builtModulePath())) << module.error;
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The question whether a mode is enabled and the actual run are checked separately, since
        // they must agree.
        EXPECT_EQ(moduleEnablesMode(module, c.imageMode), c.enabled);
        if (!c.enabled) {
            expectRefusedBeforeAnyCall(module, c.imageMode, c.planes);
            continue;
        }
        HostSession session = sessionFor(module, c.imageMode, c.planes);
        ASSERT_EQ(runModuleFilter(module, session, false), noErr);
        // An enabled mode takes exactly four selector calls, the third being the continue call.
        // The count is asserted first because the next line indexes into the list.
        ASSERT_EQ(session.selectorCalls.size(), 4u);
        EXPECT_EQ(session.selectorCalls[2].selector, filterSelectorContinue);
    }
    unloadPluginModule(&module);
}

// The refused mode must lie outside modes. Where possible it is one that the other source would
// have allowed, so that reading the wrong source makes the run succeed and the test fail.
struct ReadCase {
    const char* name;
    std::vector<PiplResource> resources;
    ImageModeSet modes;
    bool modesFromExpression;
    int16_t refusedMode;
};

// Copies whose property list the host reads some other way, and one image
// mode each on which it then refuses to run them.
TEST(ModuleLoader, TakesTheModesFromTheEnableExpressionOrElseTheModeFlags) {
    const std::vector<PiplProperty>& built = builtModuleProperties();
    ASSERT_FALSE(built.empty());
    const OSType enable = fourCharCode("enbl");
    // An understood expression wins over the flags: with CMYKMode alone, Grayscale is refused
    // although the flags have it. A single unknown name, as RGB96Mode, voids the whole expression,
    // so the flags decide and Grayscale is enabled again. In the last case list 15999 is added and
    // the built list 16000 stays, so the host has to pass over a list of another kind.
    const ReadCase cases[] = {
        {"cmykExpression", replacedPipl(withProperty(built, enable, textData("in (PSHOP_ImageMode, CMYKMode)"))),
         imageModeBit(plugInModeCMYKColor), true, plugInModeGrayScale},
        {"depthExpression", replacedPipl(withProperty(built, enable, textData("PSHOP_ImageDepth == 16"))),
         modeFlagModes, false, plugInModeGray16},
        {"unknownModeName",
         replacedPipl(withProperty(built, enable, textData("in (PSHOP_ImageMode, RGBMode, RGB96Mode)"))),
         modeFlagModes, false, plugInModeRGB48},
        {"noExpression", replacedPipl(withoutProperty(built, enable)), modeFlagModes, false, plugInModeRGB48},
        {"noModeFlags", replacedPipl(withoutProperty(built, fourCharCode("mode"))), soblenModes, true,
         plugInModeLabColor},
        {"formatListFirst",
         {PiplResource{15999, piplBytes(withProperty(built, fourCharCode("kind"), codeData(fourCharCode("8BIF"))))}},
         soblenModes, true, plugInModeCMYKColor},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const std::string path = craftModule(std::string("read-") + c.name + ".8bf", c.resources, &error);
        ASSERT_FALSE(path.empty()) << error;
        ModuleResources resources;
        ASSERT_TRUE(readModuleFile(path, &resources)) << resources.error;
        ASSERT_FALSE(resources.pipls.empty());
        // For the added list 15999 this makes sure that the host really meets the wrong list
        // before the right one; otherwise the case would prove nothing.
        EXPECT_EQ(resources.pipls[0].resourceId, c.resources[0].id) << "the changed list is met first";
        PluginModule module;
        ASSERT_TRUE(loadPluginModule(&module, path)) << module.error;
        // Holds for the added list too: the filter must come from list 16000 in every case.
        EXPECT_EQ(module.filter.pipl.resourceId, 16000);
        EXPECT_EQ(module.filter.enabledModes, c.modes);
        EXPECT_EQ(module.filter.modesFromExpression, c.modesFromExpression);
        EXPECT_EQ(reinterpret_cast<void*>(module.entry),
                  reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module.library), "PluginMain")));
        // One plane will do even for RGB48 or CMYK, as the mode alone leads to the refusal before
        // the module sees the image.
        expectRefusedBeforeAnyCall(module, c.refusedMode, 1);
        unloadPluginModule(&module);
    }
}

// The reason is only a part of the expected message, which also has to name the file.
struct RefusalCase {
    const char* name;
    std::vector<PiplResource> resources;
    const char* reason;
};

TEST(ModuleLoader, RefusesModulesAHostCannotCall) {
    const std::vector<PiplProperty>& built = builtModuleProperties();
    ASSERT_FALSE(built.empty());
    // The data is cut after serializing, because piplBytes itself would write a count that matches
    // whatever properties it is given.
    std::vector<uint8_t> truncated = piplBytes(built);
    truncated.resize(60);
    // The cases remove or spoil one thing at a time: the list, its kind, the entry point's key,
    // the name it gives, or the bytes themselves. In otherArchitectureOnly the entry point's data
    // is intact but stands under the other width's key, so the reason is the same as with no entry
    // point at all.
    const RefusalCase cases[] = {
        {"noPropertyList", {PiplResource{16000, {}}}, "no property list"},
        {"formatKind", replacedPipl(withProperty(built, fourCharCode("kind"), codeData(fourCharCode("8BIF")))),
         "not a filter: property list 16000 has kind '8BIF'"},
        {"noKind", replacedPipl(withoutProperty(built, fourCharCode("kind"))),
         "not a filter: property list 16000 has no 'kind'"},
        {"noEntryPoint", replacedPipl(withoutProperty(built, entryKey)), "names no entry point"},
        {"otherArchitectureOnly", replacedPipl(withKeyChanged(built, entryKey, otherEntryKey)), "names no entry point"},
        {"unexportedEntryPoint", replacedPipl(withProperty(built, entryKey, textData("PluginMainEx"))),
         "no export 'PluginMainEx'"},
        {"truncatedPropertyList", {PiplResource{16000, truncated}}, "malformed property list 16000"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // Kept in a variable because the loader's message is searched for it below.
        const std::string fileName = std::string("refused-") + c.name + ".8bf";
        const std::string path = craftModule(fileName, c.resources, &error);
        ASSERT_FALSE(path.empty()) << error;
        PluginModule module;
        EXPECT_FALSE(loadPluginModule(&module, path));
        EXPECT_NE(module.error.find(fileName), std::string::npos) << module.error;
        EXPECT_NE(module.error.find(c.reason), std::string::npos) << module.error;
        // A failed load must leave the same empty pointers as an unload, so a caller needs no
        // cleanup after a refusal.
        EXPECT_EQ(module.library, nullptr);
        EXPECT_EQ(module.entry, nullptr);
        // The system finds a handle only for a module loaded in this process, so null shows that a
        // refused copy was released or never loaded.
        EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr) << "nothing stays loaded";
    }
}

// For an expression that is not understood, modes is not compared and its 0 is only a filler.
struct ExpressionCase {
    const char* expression;
    bool understood;
    ImageModeSet modes;
};

// The one accepted form is in, a parenthesis, PSHOP_ImageMode, then one or more known mode names,
// each after a comma. Spaces and tabs may stand between the parts, and case matters. Anything else
// is rejected as a whole, even when it starts with a valid list, because a partly read condition
// could enable the wrong modes.
TEST(EnableExpression, EvaluatesOnlyTheImageModeListForm) {
    // A repeated name sets the same bit again and changes nothing. Duotone16Mode and IndexedMode
    // stand for bits 15 and 2. RGB48 without its Mode ending is an unknown name.
    const ExpressionCase cases[] = {
        {"in (PSHOP_ImageMode, GrayScaleMode, RGBMode, Gray16Mode, RGB48Mode)", true, soblenModes},
        {"in(PSHOP_ImageMode,RGBMode)", true, imageModeBit(plugInModeRGBColor)},
        {"  in ( PSHOP_ImageMode ,\tLabMode , BitmapMode )  ", true,
         imageModeBit(plugInModeLabColor) | imageModeBit(plugInModeBitmap)},
        {"in (PSHOP_ImageMode, RGBMode, RGBMode)", true, imageModeBit(plugInModeRGBColor)},
        {"in (PSHOP_ImageMode, Duotone16Mode, IndexedMode)", true, imageModeBit(15) | imageModeBit(2)},
        {"", false, 0},
        {"in (PSHOP_ImageMode)", false, 0},
        {"in (PSHOP_ImageMode, )", false, 0},
        {"in (PSHOP_ImageMode, RGBMode,)", false, 0},
        {"in (PSHOP_ImageMode, RGBMode", false, 0},
        {"in (PSHOP_ImageMode RGBMode)", false, 0},
        {"in (PSHOP_ImageMode, RGBMode GrayScaleMode)", false, 0},
        {"in (PSHOP_ImageMode, RGBMode) || PSHOP_ImageDepth == 16", false, 0},
        {"in (PSHOP_ImageDepth, RGBMode)", false, 0},
        {"in (PSHOP_ImageMode, rgbmode)", false, 0},
        {"in (PSHOP_ImageMode, RGB48)", false, 0},
        {"in [PSHOP_ImageMode, RGBMode]", false, 0},
        {"!in (PSHOP_ImageMode, RGBMode)", false, 0},
        {"PSHOP_ImageMode == RGBMode", false, 0},
    };
    for (const ExpressionCase& c : cases) {
        SCOPED_TRACE(c.expression);
        ImageModeSet modes = 0;
        // Asserted, so the first expression judged wrongly ends the test; the trace then shows
        // which one it was.
        ASSERT_EQ(evaluateEnableExpression(c.expression, &modes), c.understood);
        if (c.understood) {
            EXPECT_EQ(modes, c.modes);
        }
    }
}

// Flag bit 15 stands for mode 0 and bit 0 for mode 15, the reverse of the bits in ImageModeSet.
// 0x5000 has bits 14 and 12 set, which gives modes 1 and 3, Grayscale and RGB; 0x0030 has bits 5
// and 4, which gives modes 10 and 11, Gray16 and RGB48.
TEST(EnableExpression, ModeFlagsReadFromTheTopBitDown) {
    EXPECT_EQ(imageModesOfFlags(0x5000), modeFlagModes);
    EXPECT_EQ(imageModesOfFlags(0x8001), imageModeBit(plugInModeBitmap) | imageModeBit(15));
    EXPECT_EQ(imageModesOfFlags(0x0030), imageModeBit(plugInModeGray16) | imageModeBit(plugInModeRGB48));
    // Both conversions in a row: the names come out in order of mode number, separated by commas,
    // and an empty set still gives a word to print.
    EXPECT_EQ(imageModeList(imageModesOfFlags(0x5030)), "Grayscale, RGB, Gray16, RGB48");
    EXPECT_EQ(imageModeList(0), "none");
}

}  // namespace
