// The 32-bit and the 64-bit module carry the same resources, byte for byte,
// except for the property that names the entry point for the architecture.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

#include "tests/module/peImage.h"

namespace {

constexpr uint16_t machineI386 = 0x14C;
constexpr uint16_t machineAmd64 = 0x8664;
// The entry-point property's key, stored with its bytes reversed.
constexpr size_t entryKeyOffset = 106 + 4;

// Where the modules are built, one that is missing is a fault of the build;
// elsewhere there is nothing to check.
#if SOBLEN_MODULES_REQUIRED
#define WITHOUT_MODULES() \
    FAIL() << SOBLEN_MODULE_32 " or " SOBLEN_MODULE_64 " is missing: the win32 and win64 presets build both"
#else
#define WITHOUT_MODULES() GTEST_SKIP() << "build both modules first (the win32 and win64 presets)"
#endif

bool readModule(const char* path, PeSummary* summary) {
    std::ifstream in(path, std::ios::binary);
    if (!in.good()) return false;
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string error;
    EXPECT_TRUE(readPeSummary(file, summary, &error)) << path << ": " << error;
    return true;
}

using ResourceKey = std::tuple<std::string, std::string, uint32_t>;

std::map<ResourceKey, std::vector<uint8_t>> byKey(const PeSummary& summary) {
    std::map<ResourceKey, std::vector<uint8_t>> resources;
    for (const PeResource& r : summary.resources) resources[{r.type, r.name, r.language}] = r.data;
    return resources;
}

TEST(ReleaseModules, DifferOnlyInTheEntryPointPropertyKey) {
    PeSummary x86, x64;
    if (!readModule(SOBLEN_MODULE_32, &x86) || !readModule(SOBLEN_MODULE_64, &x64)) {
        WITHOUT_MODULES();
    }
    EXPECT_EQ(x86.machine, machineI386);
    EXPECT_EQ(x64.machine, machineAmd64);
    EXPECT_EQ(x86.exportedNames, x64.exportedNames);

    const auto resources32 = byKey(x86);
    const auto resources64 = byKey(x64);
    ASSERT_FALSE(resources32.empty());
    ASSERT_EQ(resources32.size(), resources64.size());
    for (const auto& [key, data32] : resources32) {
        const auto other = resources64.find(key);
        ASSERT_NE(other, resources64.end()) << std::get<0>(key) << " " << std::get<1>(key);
        std::vector<uint8_t> data64 = other->second;
        if (std::get<0>(key) == "PIPL") {
            ASSERT_EQ(data32.size(), 786u);
            ASSERT_EQ(data64.size(), 786u);
            EXPECT_EQ(std::string(data32.begin() + entryKeyOffset, data32.begin() + entryKeyOffset + 4), "68xw");
            EXPECT_EQ(std::string(data64.begin() + entryKeyOffset, data64.begin() + entryKeyOffset + 4), "4668");
            std::copy(data32.begin() + entryKeyOffset, data32.begin() + entryKeyOffset + 4,
                      data64.begin() + entryKeyOffset);
        }
        EXPECT_EQ(data32, data64) << std::get<0>(key) << " " << std::get<1>(key) << " differs";
    }
}

// What a person installs is the code and the resources: no symbol table,
// no debug sections (nor the long section names that only they bring).
TEST(ReleaseModules, CarryNoSymbolsNorDebugSections) {
    for (const char* path : {SOBLEN_MODULE_32, SOBLEN_MODULE_64}) {
        SCOPED_TRACE(path);
        PeSummary summary;
        if (!readModule(path, &summary)) WITHOUT_MODULES();
        EXPECT_EQ(summary.symbolCount, 0u);
        ASSERT_FALSE(summary.sectionNames.empty());
        for (const std::string& name : summary.sectionNames) {
            EXPECT_NE(name.rfind(".debug", 0), 0u) << name;
            EXPECT_NE(name.rfind('/', 0), 0u) << name;
        }
    }
}

// A person downloads the modules, and hosts map them whole: each stays
// within 512 KiB, what the kernels, the dialog and the runtime need with
// room to grow. The ceiling keeps out what does not belong there (debug data
// or a runtime linked in unused take megabytes), not bytes of code.
TEST(ReleaseModules, StayWithin512Kibibytes) {
    for (const char* path : {SOBLEN_MODULE_32, SOBLEN_MODULE_64}) {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (!in.good()) WITHOUT_MODULES();
        EXPECT_LE(static_cast<long long>(in.tellg()), 512LL * 1024) << path;
    }
}

}  // namespace
