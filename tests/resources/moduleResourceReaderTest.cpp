// The resource reader of our host, on the built module and on damaged data.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "testhost/moduleResourceReader.h"

namespace {

// Wine takes the build tree's Unix path as it stands.
const char* const modulePath = SOBLEN_MODULE_PATH;

// Gives back a copy, because the pointer from LockResource belongs to the module and dies with it,
// while the fixture below frees the module before any test runs. An absent resource comes back as
// an empty vector, so callers have to check for emptiness themselves.
std::vector<uint8_t> resourceBytes(HMODULE module, LPCSTR type, WORD id) {
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (found == nullptr) return {};
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
    return std::vector<uint8_t>(data, data + SizeofResource(module, found));
}

// Checks the decoded fields first and then the order of the raw properties. What is expected of
// the entry points follows the pointer size of this test program, so the test and the module have
// to be built for the same architecture.
void expectSoblenProperties(const PiplInfo& pipl) {
    EXPECT_EQ(pipl.resourceId, 16000);
    EXPECT_EQ(pipl.language, 0x0411);
    EXPECT_EQ(pipl.kind, fourCharCode("8BFM"));
    EXPECT_EQ(pipl.name, "Soblen...");
    EXPECT_EQ(pipl.category, "TarkelPlug");
    EXPECT_EQ(pipl.interfaceVersion, 0x00040000u);
    EXPECT_EQ(hostEntryPoint(pipl), "PluginMain");
    // The entry point of the other architecture must be absent: a 64-bit build expects
    // entryPointX86 to be empty, a 32-bit build entryPointX64.
    EXPECT_EQ(sizeof(void*) == 8 ? pipl.entryPointX86 : pipl.entryPointX64, "");
    EXPECT_EQ(pipl.imageModes, 0x5000);
    EXPECT_EQ(pipl.enableExpression, "in (PSHOP_ImageMode, GrayScaleMode, RGBMode, Gray16Mode, RGB48Mode)");
    EXPECT_TRUE(pipl.hasTerminology);
    EXPECT_EQ(pipl.terminologyClass, fourCharCode("tk00"));
    EXPECT_EQ(pipl.terminologyEvent, fourCharCode("tk00"));
    EXPECT_EQ(pipl.terminologyId, 16000);
    EXPECT_EQ(pipl.terminologyScope, "tarkel Soblen");

    // The two architectures differ in this one key, which stands fifth in the list either way.
    const OSType entryKey = sizeof(void*) == 8 ? fourCharCode("8664") : fourCharCode("wx86");
    // Compared as a vector, so order and repetition count as well as presence. There are fourteen
    // entries; the key aPAR comes three times and is told apart only by the ids 0, 1 and 2.
    const std::vector<std::pair<OSType, int32_t>> expected = {
        {fourCharCode("kind"), 0}, {fourCharCode("name"), 0}, {fourCharCode("catg"), 0},
        {fourCharCode("vers"), 0}, {entryKey, 0},             {fourCharCode("hstm"), 0},
        {fourCharCode("mode"), 0}, {fourCharCode("enbl"), 0}, {fourCharCode("fici"), 0},
        {fourCharCode("aFLT"), 0}, {fourCharCode("aPAR"), 0}, {fourCharCode("aPAR"), 1},
        {fourCharCode("aPAR"), 2}, {fourCharCode("eGLO"), 0}};
    std::vector<std::pair<OSType, int32_t>> keys;
    for (const PiplProperty& property : pipl.properties) {
        EXPECT_EQ(property.vendor, fourCharCode("8BIM"));
        keys.push_back({property.key, property.id});
    }
    EXPECT_EQ(keys, expected);
}

// The ASSERT lines guard the indexing that follows them. A failed one leaves only this helper, and
// the calling test carries on with its next statement.
void expectSoblenTerminology(const AeteInfo& aete) {
    EXPECT_EQ(aete.resourceId, 16000);
    ASSERT_EQ(aete.suites.size(), 1u);
    const AeteSuite& suite = aete.suites[0];
    EXPECT_EQ(suite.id, fourCharCode("tk00"));
    ASSERT_EQ(suite.events.size(), 1u);
    const AeteEvent& event = suite.events[0];
    EXPECT_EQ(event.name, "Soblen");
    EXPECT_EQ(event.eventClass, fourCharCode("tk00"));
    EXPECT_EQ(event.eventId, fourCharCode("tk00"));
    EXPECT_EQ(event.directParameterType, fourCharCode("#ImR"));
    EXPECT_EQ(event.directParameterFlags, 0xB000);
    const struct {
        const char* name;
        OSType key;
    } expected[] = {{"Amount", fourCharCode("Amnt")}, {"Weight", fourCharCode("Wigt")},
                    {"Threshold", fourCharCode("Thsh")}};
    ASSERT_EQ(event.parameters.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(event.parameters[i].name, expected[i].name);
        EXPECT_EQ(event.parameters[i].key, expected[i].key);
        EXPECT_EQ(event.parameters[i].type, fourCharCode("long"));
        EXPECT_EQ(event.parameters[i].flags, 0);
    }
}

TEST(PiplReader, ReadsTheModuleFileAsAHostDoes) {
    ModuleResources resources;
    ASSERT_TRUE(readModuleFile(modulePath, &resources)) << resources.error;
    ASSERT_EQ(resources.pipls.size(), 1u);
    expectSoblenProperties(resources.pipls[0]);
    ASSERT_EQ(resources.terminologies.size(), 1u);
    expectSoblenTerminology(resources.terminologies[0]);
    ASSERT_TRUE(resources.hasVersion);
    ASSERT_EQ(resources.version.stringTables.size(), 1u);
    // The description is read by position, as the second string of the table, so index 1 has to
    // exist before it is used.
    ASSERT_GE(resources.version.stringTables[0].strings.size(), 2u);
    EXPECT_EQ(resources.version.stringTables[0].strings[1].key, "FileDescription");
    EXPECT_EQ(resources.version.stringTables[0].strings[1].value, "Weighted Soblen Filter");
}

TEST(PiplReader, EntryPointItNamesIsExportedByTheLoadedModule) {
    // A full load rather than a data-file load, since GetProcAddress needs the module mapped as an
    // image. The load works only when the module's architecture is that of this process.
    HMODULE library = LoadLibraryA(modulePath);
    ASSERT_NE(library, nullptr);
    ModuleResources resources;
    ASSERT_TRUE(readModuleResources(library, &resources)) << resources.error;
    ASSERT_EQ(resources.pipls.size(), 1u);
    EXPECT_NE(GetProcAddress(library, hostEntryPoint(resources.pipls[0]).c_str()), nullptr);
    FreeLibrary(library);
}

TEST(PiplReader, ModulesWithoutPropertyListsAndMissingFiles) {
    // The test program itself serves as a module without property lists: that counts as success
    // with an empty list, not as an error. The same object is then reused for a missing file,
    // which must fail and leave a reason in error.
    ModuleResources resources;
    EXPECT_TRUE(readModuleResources(GetModuleHandleA(nullptr), &resources)) << resources.error;
    EXPECT_TRUE(resources.pipls.empty());
    EXPECT_FALSE(readModuleFile("Z:\\no\\such\\module.8bf", &resources));
    EXPECT_FALSE(resources.error.empty());
}

// The three resources are read once and shared by the tests of the suite. A test that damages data
// works on its own copy, or the tests after it would start from damaged bytes.
class DamagedResources : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Mapped as data, the module runs none of its code, and its resources can still be found.
        // The copies must be taken before FreeLibrary.
        HMODULE module = LoadLibraryExA(modulePath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr);
        pipl = resourceBytes(module, "PIPL", 16000);
        aete = resourceBytes(module, "AETE", 16000);
        version = resourceBytes(module, MAKEINTRESOURCEA(16), 1);
        FreeLibrary(module);
    }

    static std::vector<uint8_t> pipl, aete, version;
};

std::vector<uint8_t> DamagedResources::pipl, DamagedResources::aete, DamagedResources::version;

// Each cut copy lives in a buffer of exactly its size, so that a read past
// its end leaves the data.
TEST_F(DamagedResources, EveryTruncationIsRefused) {
    // An empty resource would make its loop below run zero times and pass without testing
    // anything.
    ASSERT_FALSE(pipl.empty());
    ASSERT_FALSE(aete.empty());
    ASSERT_GE(version.size(), 2u);
    // A version resource opens with its own length, low byte first: bytes 34 02 would mean 0x0234,
    // or 564. Only cuts below that length must be refused, so the loop stops there and not at the
    // size of the resource.
    const size_t versionLength = size_t(version[0] | (version[1] << 8));
    // Size 0 is included, where data() may be null; the reader has to refuse by the size alone.
    for (size_t size = 0; size < pipl.size(); ++size) {
        const std::vector<uint8_t> cut(pipl.begin(), pipl.begin() + size);
        PiplInfo info;
        EXPECT_FALSE(parsePipl(cut.data(), cut.size(), &info)) << "property list cut at " << size;
    }
    for (size_t size = 0; size < aete.size(); ++size) {
        const std::vector<uint8_t> cut(aete.begin(), aete.begin() + size);
        AeteInfo info;
        EXPECT_FALSE(parseAete(cut.data(), cut.size(), &info)) << "terminology cut at " << size;
    }
    for (size_t size = 0; size < versionLength; ++size) {
        const std::vector<uint8_t> cut(version.begin(), version.begin() + size);
        VersionInfo info;
        EXPECT_FALSE(parseVersionInfo(cut.data(), cut.size(), &info)) << "version cut at " << size;
    }
}

TEST_F(DamagedResources, PropertyListsWithImpossibleFieldsAreRefused) {
    // Letters hold no zero byte, so written over the end of a string they take its terminator
    // away.
    const std::vector<uint8_t> letters(5, 'A');
    // The list has 10 bytes of header: signature at 0, version at 2, count at 6. The first
    // property's length follows its vendor, key and id at 10 + 12 = 22, its data at 26. The count
    // 15 is one above the fourteen present. Length 0xFFFFFFF0 added to 26 in 32 bits wraps to 10,
    // back at the first property; 0x320 is 800, more than the whole resource.
    const struct {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"signature 2", 0, {2, 0}},
        {"version 1", 2, {1, 0, 0, 0}},
        {"more properties than there are", 6, {15, 0, 0, 0}},
        {"a property count at the top of the range", 6, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"a length that wraps the offset around", 22, {0xF0, 0xFF, 0xFF, 0xFF}},
        {"a length past the end", 22, {0x20, 0x03, 0, 0}},
        {"a menu name longer than its property", 46, {0xFF}},
        {"an entry point without its terminator", 132, {'A', 'A'}},
        {"a terminology scope without its terminator", 177, letters},
        {"an enable expression without its terminator", 285, letters},
    };
    for (const auto& damage : cases) {
        // A fresh copy for each case, overwritten in place, so the size stays right and the one
        // damaged field is the only ground for refusal.
        std::vector<uint8_t> data = pipl;
        std::copy(damage.bytes.begin(), damage.bytes.end(), data.begin() + damage.offset);
        PiplInfo info;
        EXPECT_FALSE(parsePipl(data.data(), data.size(), &info)) << damage.what;
    }
}

TEST_F(DamagedResources, VersionNodesLongerThanTheirParentAreRefused) {
    std::vector<uint8_t> data = version;
    // The first child of the root follows the fixed part, at 92 bytes.
    ASSERT_GT(data.size(), 94u);
    // The offset is 6 bytes of lengths and type, 32 of the key VS_VERSION_INFO with its
    // terminator, 2 of padding and 52 of fixed data. The two bytes make the child's length 0x7FFF,
    // or 32767, far more than its parent holds.
    data[92] = 0xFF;
    data[93] = 0x7F;
    VersionInfo info;
    EXPECT_FALSE(parseVersionInfo(data.data(), data.size(), &info));
}

// Terminology data written by hand.
void word(std::vector<uint8_t>& data, uint16_t value) {
    // Low byte first: 0xB000 is stored as 00 B0.
    data.push_back(uint8_t(value));
    data.push_back(uint8_t(value >> 8));
}

void code(std::vector<uint8_t>& data, const char (&characters)[5]) {
    // The parameter type takes only literals of exactly four characters plus the terminator, hence
    // the padding spaces in codes such as "on  ". The low half goes first, which stores the value
    // as a little-endian 32-bit number.
    const uint32_t value = fourCharCode(characters);
    word(data, uint16_t(value));
    word(data, uint16_t(value >> 16));
}

void text(std::vector<uint8_t>& data, const std::string& characters) {
    // One length byte and then the characters, with no terminator or padding: "on" becomes 02 6F
    // 6E and an empty text a single zero. The length must not pass 255, as the cast would cut it.
    data.push_back(uint8_t(characters.size()));
    data.insert(data.end(), characters.begin(), characters.end());
}

void words(std::vector<uint8_t>& data, std::initializer_list<uint16_t> values) {
    for (uint16_t value : values) word(data, value);
}

TEST(PiplReader, TerminologyReaderWalksOverClassesToTheNextSuite) {
    // Suites follow one another with no offsets between them, so the second is found only if each
    // count and text length in the first is walked correctly. One miscounted byte would spoil the
    // id sui2 checked below.
    std::vector<uint8_t> a;
    words(a, {1, 1, 0, 0, 2});  // signature, version 1.0, language, script, two suites
    // Suite 1: no events; one class with a property and an element with two
    // key forms; one comparison operator; one enumeration of two.
    text(a, "first"); text(a, ""); code(a, "sui1"); words(a, {1, 1, 0});
    word(a, 1); text(a, "picture"); code(a, "pict"); text(a, "");
    word(a, 1); text(a, "width"); code(a, "wdth"); code(a, "long"); text(a, ""); word(a, 0);
    word(a, 1); code(a, "pict"); word(a, 2); code(a, "indx"); code(a, "name");
    word(a, 1); text(a, "equals"); code(a, "=   "); code(a, "long"); text(a, "");
    word(a, 1); code(a, "enum"); word(a, 2);
    text(a, "on"); code(a, "on  "); text(a, ""); text(a, "off"); code(a, "off "); text(a, "");
    // Suite 2: one event with one parameter, nothing else.
    text(a, "second"); text(a, ""); code(a, "sui2"); words(a, {1, 1, 1});
    text(a, "run"); text(a, ""); code(a, "sui2"); code(a, "run "); code(a, "null"); text(a, ""); word(a, 0);
    code(a, "#ImR"); text(a, ""); word(a, 0);
    word(a, 1); text(a, "size"); code(a, "Size"); code(a, "long"); text(a, ""); word(a, 0);
    // No classes, comparison operators or enumerations. These counts must be present even when
    // they are zero.
    words(a, {0, 0, 0});

    AeteInfo aete;
    ASSERT_TRUE(parseAete(a.data(), a.size(), &aete));
    ASSERT_EQ(aete.suites.size(), 2u);
    EXPECT_TRUE(aete.suites[0].events.empty());
    EXPECT_EQ(aete.suites[1].id, fourCharCode("sui2"));
    ASSERT_EQ(aete.suites[1].events.size(), 1u);
    ASSERT_EQ(aete.suites[1].events[0].parameters.size(), 1u);
    EXPECT_EQ(aete.suites[1].events[0].parameters[0].key, fourCharCode("Size"));
    // One byte less and the reader must notice.
    EXPECT_FALSE(parseAete(a.data(), a.size() - 1, &aete));
}

}  // namespace
