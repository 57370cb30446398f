/*
 * Parses a PE file held in memory into a PeSummary. Control runs from the MZ and PE signatures
 * through the COFF and optional headers to the section table, then to the export, import and
 * resource tables. The section table has to come before those three, because they are addressed by
 * RVA and Reader finds the file offset by searching the sections collected so far. Failures gather
 * in one sticky flag in Reader, so the parsing code can chain reads and test the flag later. The
 * summary may be partly filled when the result is false.
 */
#include "tests/module/peImage.h"

#include <cstring>

namespace {

constexpr uint16_t pe32Magic = 0x10B;
constexpr uint16_t pe32PlusMagic = 0x20B;
constexpr uint16_t imageFileDll = 0x2000;
constexpr size_t sectionHeaderSize = 40;
constexpr size_t importDescriptorSize = 20;

struct Section {
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawOffset;
    uint32_t rawSize;
};

// Every read is bounds-checked; the first failure sticks.
struct Reader {
    const std::vector<uint8_t>& file;
    std::vector<Section> sections;
    bool ok = true;

    // Assembles a little-endian number of up to 4 bytes, starting from the highest: 4D 5A at
    // offset 0 gives 0x5A4D. A failed read returns 0.
    uint32_t read(size_t offset, int bytes) {
        // The offset is compared with the size first, so the subtraction after it cannot wrap
        // below zero.
        if (!ok || offset > file.size() || file.size() - offset < size_t(bytes)) {
            ok = false;
            return 0;
        }
        uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | file[offset + size_t(i)];
        return value;
    }

    // Maps an address in the loaded image to a place in the file: with a section at RVA 0x2000
    // stored at 0x600, RVA 0x2010 becomes 0x610. The result can still lie past the end of the
    // file, so callers check it or go through read.
    size_t offsetOfRva(uint32_t rva) {
        for (const Section& s : sections) {
            const uint32_t extent = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
            if (rva >= s.virtualAddress && rva - s.virtualAddress < extent) {
                return size_t(s.rawOffset) + (rva - s.virtualAddress);
            }
        }
        ok = false;
        return 0;
    }

    // Collects bytes up to the terminating zero. Reaching the end of the file first counts as a
    // failure.
    std::string stringAt(uint32_t rva) {
        const size_t at = offsetOfRva(rva);
        std::string text;
        for (size_t i = at; ok; ++i) {
            if (i >= file.size()) {
                ok = false;
            } else if (file[i] == 0) {
                break;
            } else {
                text.push_back(char(file[i]));
            }
        }
        return text;
    }
};

// A resource id: a number, or a name kept as its UTF-16 code units narrowed
// (the module's names are ASCII).
std::string resourceId(Reader& r, size_t root, uint32_t entryName) {
    // The high bit marks a named entry. Without it the value is the number itself, so 16 becomes
    // "#16"; with it the other 31 bits are an offset from the resource root to a length-prefixed
    // string.
    if ((entryName & 0x80000000u) == 0) return "#" + std::to_string(entryName);
    const size_t at = root + (entryName & 0x7FFFFFFFu);
    const uint32_t length = r.read(at, 2);
    std::string name;
    for (uint32_t i = 0; i < length && r.ok; ++i) name.push_back(char(r.read(at + 2 + 2 * i, 2)));
    return name;
}

// The three levels of the resource directory: type, name, language.
void readResourceTree(Reader& r, size_t root, PeSummary* summary) {
    // A directory is a 16-byte header followed by 8-byte entries; the named and the numbered
    // entries are counted separately at 12 and 14. The cap of 4096 bounds the work when a damaged
    // count is huge.
    const auto entriesOf = [&](size_t directory) {
        std::vector<std::pair<uint32_t, uint32_t>> entries;
        const uint32_t count = r.read(directory + 12, 2) + r.read(directory + 14, 2);
        for (uint32_t i = 0; i < count && r.ok && i < 4096; ++i) {
            entries.emplace_back(r.read(directory + 16 + 8 * i, 4), r.read(directory + 20 + 8 * i, 4));
        }
        return entries;
    };
    constexpr uint32_t subdirectory = 0x80000000u;
    for (const auto& type : entriesOf(root)) {
        if ((type.second & subdirectory) == 0) continue;
        for (const auto& name : entriesOf(root + (type.second & ~subdirectory))) {
            if ((name.second & subdirectory) == 0) continue;
            for (const auto& language : entriesOf(root + (name.second & ~subdirectory))) {
                if ((language.second & subdirectory) != 0) continue;
                const size_t entry = root + language.second;
                // Offsets inside the tree count from the resource root, but the data entry holds
                // an RVA, so it needs the section lookup.
                const size_t data = r.offsetOfRva(r.read(entry, 4));
                const uint32_t size = r.read(entry + 4, 4);
                if (!r.ok || data > r.file.size() || r.file.size() - data < size) {
                    r.ok = false;
                    return;
                }
                summary->resources.push_back(PeResource{resourceId(r, root, type.first), resourceId(r, root, name.first),
                                                        language.first,
                                                        std::vector<uint8_t>(r.file.begin() + long(data),
                                                                             r.file.begin() + long(data + size))});
            }
        }
    }
}

}  // namespace

bool readPeSummary(const std::vector<uint8_t>& file, PeSummary* summary, std::string* error) {
    Reader r{file, {}};
    if (r.read(0, 2) != 0x5A4D) {
        *error = "no MZ header";
        return false;
    }
    const size_t pe = r.read(0x3C, 4);
    // A file too short to reach this point reads as 0 and gets this reason, not the general one at
    // the end.
    if (r.read(pe, 4) != 0x00004550) {
        *error = "no PE signature";
        return false;
    }
    const size_t coff = pe + 4;
    summary->machine = uint16_t(r.read(coff, 2));
    const uint32_t sectionCount = r.read(coff + 2, 2);
    summary->symbolCount = r.read(coff + 12, 4);
    const uint32_t optionalSize = r.read(coff + 16, 2);
    summary->isDll = (r.read(coff + 18, 2) & imageFileDll) != 0;
    const size_t optional = coff + 20;
    const uint32_t magic = r.read(optional, 2);
    if (magic != pe32Magic && magic != pe32PlusMagic) {
        *error = "not a PE32 or PE32+ image";
        return false;
    }
    // The data directories sit 16 bytes further on in a 64-bit image.
    const size_t directories = optional + (magic == pe32PlusMagic ? 112 : 96);
    // The directory count is the field just before the directories. A table beyond that count is
    // treated as absent, like one whose RVA is 0.
    const uint32_t directoryCount = r.read(directories - 4, 4);
    const uint32_t exportRva = directoryCount > 0 ? r.read(directories, 4) : 0;
    const uint32_t importRva = directoryCount > 1 ? r.read(directories + 8, 4) : 0;
    const uint32_t resourceRva = directoryCount > 2 ? r.read(directories + 16, 4) : 0;
    const size_t sectionTable = optional + optionalSize;
    for (uint32_t i = 0; i < sectionCount; ++i) {
        const size_t at = sectionTable + i * sectionHeaderSize;
        r.sections.push_back(Section{r.read(at + 12, 4), r.read(at + 8, 4), r.read(at + 20, 4), r.read(at + 16, 4)});
        if (r.ok) {
            const char* name = reinterpret_cast<const char*>(file.data() + at);
            // A name of exactly 8 characters has no terminating zero, hence the limit.
            summary->sectionNames.emplace_back(name, strnlen(name, 8));
        }
    }
    if (exportRva != 0) {
        const size_t exports = r.offsetOfRva(exportRva);
        summary->exportedModuleName = r.stringAt(r.read(exports + 12, 4));
        const uint32_t nameCount = r.read(exports + 24, 4);
        const size_t names = r.offsetOfRva(r.read(exports + 32, 4));
        for (uint32_t i = 0; i < nameCount && r.ok; ++i) {
            summary->exportedNames.push_back(r.stringAt(r.read(names + 4 * i, 4)));
        }
    }
    if (importRva != 0) {
        const size_t imports = r.offsetOfRva(importRva);
        for (size_t at = imports; r.ok; at += importDescriptorSize) {
            const uint32_t nameRva = r.read(at + 12, 4);
            // A descriptor without a name ends the import table.
            if (nameRva == 0) break;
            summary->importedModules.push_back(r.stringAt(nameRva));
        }
    }
    if (resourceRva != 0) readResourceTree(r, r.offsetOfRva(resourceRva), summary);
    if (!r.ok) *error = "a header or table lies outside the file";
    return r.ok;
}
