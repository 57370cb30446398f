// The resources as they stand in the built module, read back through the
// system's resource functions and compared with the expected fields.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "testhost/moduleResourceReader.h"
#include "tests/resources/dialogTemplateReader.h"
#include "tests/resources/expectedResources.h"
#include "ui/dialogControls.h"

namespace {

// Comes to 0x0411: sublanguage 1 shifted left by ten bits, plus language 0x11.
constexpr WORD japanese = MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN);
constexpr WORD dialogType = 5;    // RT_DIALOG
constexpr WORD versionType = 16;  // RT_VERSION
// 16992 / 16 is 1062, so the string is the first one in block 1063, which runs up to string 17007.
constexpr WORD warningString = 16992;
// Strings are stored sixteen to a block, block n + 1 holding 16n to 16n + 15.
constexpr WORD warningBlock = warningString / 16 + 1;

// Wine takes the build tree's Unix path as it stands.
const char* const modulePath = SOBLEN_MODULE_PATH;

// Holds type and name as its own strings, because the pointers handed to the enumeration callbacks
// need not outlive the call.
struct ResourceKey {
    std::string type;  // "#n" for a numbered type
    std::string name;
    WORD language;
    bool operator==(const ResourceKey& other) const {
        return type == other.type && name == other.name && language == other.language;
    }
};

std::string resourceText(LPCSTR value) {
    // A numbered type or name is the number itself in place of a pointer and must not be read as
    // text: 101 becomes "#101", while "PIPL" is copied as it stands.
    return IS_INTRESOURCE(value) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(value)) : std::string(value);
}

BOOL CALLBACK addLanguage(HMODULE, LPCSTR type, LPCSTR name, WORD language, LONG_PTR keys) {
    // The last of three nested callbacks: types lead to names and names to languages, with the
    // address of the caller's vector passed down as keys. One entry is added per language, so a
    // resource present in two languages shows up twice.
    reinterpret_cast<std::vector<ResourceKey>*>(keys)->push_back({resourceText(type), resourceText(name), language});
    // FALSE would end the enumeration after the first language.
    return TRUE;
}

BOOL CALLBACK addName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR keys) {
    // Handing on the inner result means that a failed language enumeration also stops the walk
    // over the names.
    return EnumResourceLanguagesA(module, type, name, addLanguage, keys);
}

BOOL CALLBACK addType(HMODULE module, LPSTR type, LONG_PTR keys) {
    return EnumResourceNamesA(module, type, addName, keys);
}

// Keeps one handle to the module for the whole suite. It is mapped as data, so its resources are
// readable without running any of its code.
class BuiltModule : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        module = LoadLibraryExA(modulePath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr) << "cannot load " << modulePath;
    }

    static void TearDownTestSuite() {
        // The handle is null when the load failed.
        if (module != nullptr) FreeLibrary(module);
        module = nullptr;
    }

    // Names the language outright, so the choice does not depend on the locale of the machine. The
    // bytes are copied out of the module; a missing resource gives an empty block, which the size
    // check in matchesFields turns into a failure.
    static ByteString resource(LPCSTR type, LPCSTR name) {
        HRSRC found = FindResourceExA(module, type, name, japanese);
        if (found == nullptr) return ByteString();
        const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
        return ByteString(data, data + SizeofResource(module, found));
    }

    static HMODULE module;
};

HMODULE BuiltModule::module = nullptr;

TEST_F(BuiltModule, HoldsExactlyTheFiveResourcesAndTheWarningAllInJapanese) {
    std::vector<ResourceKey> keys;
    // The address of the local vector travels through the callbacks as an integer, and the
    // enumeration is finished before this call returns.
    EnumResourceTypesA(module, addType, reinterpret_cast<LONG_PTR>(&keys));
    // Numbered types: 5 dialog, 6 string block, 16 version.
    std::vector<ResourceKey> expected = {
        {"PIPL", "#16000", japanese},
        {"AETE", "#16000", japanese},
        {"#5", "#101", japanese},
        {"#5", "#102", japanese},
        {"#6", "#" + std::to_string(warningBlock), japanese},
        {"#16", "#1", japanese},
    };
    // The order of enumeration is not part of the test, so both lists are sorted the same way.
    // Names compare as text, which puts "#16" before "#5"; that does no harm as long as both sides
    // use it.
    const auto byTypeAndName = [](const ResourceKey& a, const ResourceKey& b) {
        return std::make_pair(a.type, a.name) < std::make_pair(b.type, b.name);
    };
    std::sort(keys.begin(), keys.end(), byTypeAndName);
    std::sort(expected.begin(), expected.end(), byTypeAndName);
    // Not fatal, so that with a missing or extra entry the loop still runs over the shorter length
    // and shows where the lists part.
    EXPECT_EQ(keys.size(), expected.size());
    for (size_t i = 0; i < keys.size() && i < expected.size(); ++i) {
        EXPECT_EQ(keys[i].type, expected[i].type);
        EXPECT_EQ(keys[i].name, expected[i].name);
        EXPECT_EQ(keys[i].language, expected[i].language) << keys[i].type << " " << keys[i].name;
    }
}

TEST_F(BuiltModule, PropertyListIsExactByteForByte) {
    // The pointer size of this program picks the expected entry point, so the test has to be built
    // for the module's architecture.
    EXPECT_TRUE(matchesFields(resource("PIPL", MAKEINTRESOURCEA(16000)), expectedPiplSize,
                              expectedPiplFields(sizeof(void*) == 8)));
}

TEST_F(BuiltModule, TerminologyIsExactByteForByte) {
    EXPECT_TRUE(matchesFields(resource("AETE", MAKEINTRESOURCEA(16000)), expectedAeteSize, expectedAeteFields()));
}

TEST_F(BuiltModule, DialogTemplatesHoldEveryExpectedField) {
    EXPECT_TRUE(matchesDialog(resource(MAKEINTRESOURCEA(dialogType), MAKEINTRESOURCEA(101)), expectedAboutDialog()));
    EXPECT_TRUE(
        matchesDialog(resource(MAKEINTRESOURCEA(dialogType), MAKEINTRESOURCEA(102)), expectedParametersDialog()));
}

TEST_F(BuiltModule, VersionResourceHoldsTheFixedPartAndTheStringsInOrder) {
    // The block outlives the parse and the checks below it.
    const ByteString block = resource(MAKEINTRESOURCEA(versionType), MAKEINTRESOURCEA(1));
    VersionInfo version;
    ASSERT_TRUE(parseVersionInfo(block.data(), block.size(), &version));
    // Each number packs two 16-bit parts, high part first: 0x00010000 is 1.0 and 0x00030000 is
    // 3.0, which together read 1.0.3.0. The strings below carry the shorter form 1.0.3.
    EXPECT_EQ(version.fileVersionMS, 0x00010000u);
    EXPECT_EQ(version.fileVersionLS, 0x00030000u);
    EXPECT_EQ(version.productVersionMS, 0x00010000u);
    EXPECT_EQ(version.productVersionLS, 0x00030000u);
    EXPECT_EQ(version.flagsMask, 0x3Fu);
    EXPECT_EQ(version.flags, 0u);
    EXPECT_EQ(version.os, 4u);
    EXPECT_EQ(version.fileType, 2u);
    EXPECT_EQ(version.fileSubtype, 0u);
    EXPECT_EQ(version.dateMS, 0u);
    EXPECT_EQ(version.dateLS, 0u);

    ASSERT_EQ(version.stringTables.size(), 1u);
    // The key is the language and the code page in hex, 0411 and 04b0, and must agree with the
    // translation entry checked at the end. Lookups through the system build their path from that
    // pair.
    EXPECT_EQ(version.stringTables[0].key, "041104b0");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"CompanyName", ""},
        {"FileDescription", "Weighted Soblen Filter"},
        {"FileVersion", "1.0.3"},
        {"InternalName", "Soblen"},
        {"OriginalFilename", "Soblen.8bf"},
        {"ProductName", "Soblen"},
        {"ProductVersion", "1.0.3"},
    };
    // Pairs in a vector rather than a map, so that a changed order or a repeated key fails too.
    std::vector<std::pair<std::string, std::string>> actual;
    for (const VersionString& entry : version.stringTables[0].strings) actual.push_back({entry.key, entry.value});
    EXPECT_EQ(actual, expected);

    ASSERT_EQ(version.translations.size(), 1u);
    EXPECT_EQ(version.translations[0].language, 0x0411);
    EXPECT_EQ(version.translations[0].codePage, 0x04B0);
}

// Goes through the system's own version functions, so an error shared by the resource and our
// reader would still show. The pointers that VerQueryValueA returns lie inside info, which has to
// stay alive while they are used.
TEST_F(BuiltModule, SystemReadsTheVersionResource) {
    const std::string path = modulePath;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<uint8_t> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\041104b0\\OriginalFilename", &value, &length));
    EXPECT_STREQ(static_cast<const char*>(value), "Soblen.8bf");
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    // Two 16-bit values read as one: the language 0x0411 comes first in memory and so lands in the
    // low half, the code page 0x04B0 in the high half.
    EXPECT_EQ(*static_cast<const DWORD*>(value), 0x04B00411u);
}

TEST_F(BuiltModule, WarningStringIsPlainTextWithRoomForTheVersion) {
    // Room for 254 characters and the terminator. A longer string is cut to 254 by LoadStringA and
    // then still fails the last check, as 254 + 1 is over the limit. The placeholder's two
    // characters grow to three, so the stored text may have at most 253.
    char text[255] = {};
    const int length = LoadStringA(module, warningString, text, sizeof(text));
    ASSERT_GT(length, 0);
    const std::string warning(text, size_t(length));
    // Plain ASCII reads the same in whichever ANSI code page the host runs. The cast matters
    // because char may be signed, and bytes from 0x80 up would then compare as negative.
    EXPECT_EQ(std::count_if(warning.begin(), warning.end(), [](char c) { return uint8_t(c) >= 0x80; }), 0)
        << warning;
    // Equal positions mean one placeholder or none, as both searches give npos when nothing is
    // found; the next check rules out none.
    EXPECT_EQ(warning.find("^1"), warning.rfind("^1")) << "one placeholder";
    EXPECT_NE(warning.find("^1"), std::string::npos) << warning;
    // ^1 becomes "3.0", and the warning box cuts its text at 254 characters.
    EXPECT_LE(warning.size() + 1, 254u);
}

// Returning FALSE for every message leaves all the work to the dialog manager, so what the tests
// see comes from the template alone.
INT_PTR CALLBACK defaultDialogHandling(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The templates as the dialog manager builds them: a misplaced field or a
// wrong class would fail the creation or misplace the controls.
HWND createDialog(const ByteString& dialogTemplate) {
    // Creates a modeless dialog, which returns at once and needs no message loop. The controls
    // exist by the time the call returns, so the template bytes need to last only that long. The
    // caller destroys the window.
    return CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                      reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()), nullptr,
                                      defaultDialogHandling, 0);
}

std::u16string windowText(HWND window) {
    // Text beyond 63 characters would be cut, so the buffer must stay longer than the expected
    // texts. The cast to char16_t works because wchar_t has 16 bits on Windows.
    wchar_t text[64] = {};
    const int length = GetWindowTextW(window, text, 64);
    return std::u16string(reinterpret_cast<const char16_t*>(text), size_t(length));
}

std::string className(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof(name));
    return name;
}

// Asks the control what lies at its centre, with no real mouse involved. WM_NCHITTEST takes screen
// coordinates, which is what GetWindowRect gives.
LRESULT hitTest(HWND control) {
    RECT bounds;
    GetWindowRect(control, &bounds);
    return SendMessageW(control, WM_NCHITTEST, 0, MAKELPARAM((bounds.left + bounds.right) / 2,
                                                              (bounds.top + bounds.bottom) / 2));
}

TEST_F(BuiltModule, ParametersDialogBuildsWithItsControlsAndTabOrder) {
    // The host registers the trackbar class before it calls the plug-in.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES};
    // Without the class the three sliders could not be created, and the dialog would come back
    // null.
    ASSERT_TRUE(InitCommonControlsEx(&controls));
    HWND dialog = createDialog(resource(MAKEINTRESOURCEA(dialogType), MAKEINTRESOURCEA(102)));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(windowText(dialog), expectedDialogTitle);

    const struct {
        int id;
        const char* className;
    } items[] = {{IDOK, "Button"},
                 {IDCANCEL, "Button"},
                 {idZoomIn, "Button"},
                 {idZoomOut, "Button"},
                 {idOptionsGroup, "Button"},
                 {idAmountSlider, "msctls_trackbar32"},
                 {idWeightSlider, "msctls_trackbar32"},
                 {idThresholdSlider, "msctls_trackbar32"},
                 {idAmountEdit, "Edit"},
                 {idWeightEdit, "Edit"},
                 {idThresholdEdit, "Edit"},
                 {idPreviewFrame, "Static"},
                 {idZoomLabel, "Static"},
                 {idAmountLabel, "Static"},
                 {idWeightLabel, "Static"},
                 {idThresholdLabel, "Static"}};
    for (const auto& item : items) {
        HWND control = GetDlgItem(dialog, item.id);
        ASSERT_NE(control, nullptr) << item.id;
        // Window class names ignore case, so the comparison does as well.
        EXPECT_STRCASEEQ(className(control).c_str(), item.className) << item.id;
    }
    EXPECT_EQ(windowText(GetDlgItem(dialog, IDCANCEL)), expectedCancelText);

    // Tab order: the buttons, then the three edit fields, and round again.
    const int tabOrder[] = {IDOK, IDCANCEL, idZoomIn, idZoomOut, idAmountEdit, idWeightEdit, idThresholdEdit, IDOK};
    // The list has eight entries for seven steps, and ends with IDOK again to prove that the order
    // wraps round. A control with an unwanted tab stop, such as a slider, would turn up in place
    // of the expected one. Each step starts from the control actually reached, so one wrong stop
    // can make the later ones fail too.
    HWND current = GetDlgItem(dialog, tabOrder[0]);
    for (size_t i = 1; i < sizeof(tabOrder) / sizeof(tabOrder[0]); ++i) {
        current = GetNextDlgTabItem(dialog, current, FALSE);
        EXPECT_EQ(GetDlgCtrlID(current), tabOrder[i]) << "after " << tabOrder[i - 1];
    }

    // The preview frame takes mouse input itself, for dragging.
    EXPECT_EQ(hitTest(GetDlgItem(dialog, idPreviewFrame)), HTCLIENT);
    DestroyWindow(dialog);
}

TEST_F(BuiltModule, AboutBoxHasNoCaptionAndPassesClicksOnItsTextToTheDialog) {
    HWND dialog = createDialog(resource(MAKEINTRESOURCEA(dialogType), MAKEINTRESOURCEA(101)));
    ASSERT_NE(dialog, nullptr);
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so a result of 0 means that
    // neither is set.
    EXPECT_EQ(GetWindowLongW(dialog, GWL_STYLE) & WS_CAPTION, 0);
    HWND text = GetDlgItem(dialog, idAboutText);
    ASSERT_NE(text, nullptr);
    EXPECT_STRCASEEQ(className(text).c_str(), "Static");
    // With this answer the system offers the mouse message to the window underneath in the same
    // thread, here the dialog. A static control that sent click notifications would answer
    // HTCLIENT, like the preview frame above.
    EXPECT_EQ(hitTest(text), HTTRANSPARENT);
    DestroyWindow(dialog);
}

}  // namespace
