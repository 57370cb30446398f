#include "tests/module/peImage.h"

#include <cstring>

namespace {

constexpr uint16_t pe32Magic = 0x10B;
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

    uint32_t read(size_t offset, int bytes) {
        if (!ok || offset > file.size() || file.size() - offset < size_t(bytes)) {
            ok = false;
            return 0;
        }
        uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | file[offset + size_t(i)];
        return value;
    }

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

}  // namespace

bool readPeSummary(const std::vector<uint8_t>& file, PeSummary* summary, std::string* error) {
    Reader r{file, {}};
    if (r.read(0, 2) != 0x5A4D) {
        *error = "no MZ header";
        return false;
    }
    const size_t pe = r.read(0x3C, 4);
    if (r.read(pe, 4) != 0x00004550) {
        *error = "no PE signature";
        return false;
    }
    const size_t coff = pe + 4;
    summary->machine = uint16_t(r.read(coff, 2));
    const uint32_t sectionCount = r.read(coff + 2, 2);
    const uint32_t optionalSize = r.read(coff + 16, 2);
    summary->isDll = (r.read(coff + 18, 2) & imageFileDll) != 0;
    const size_t optional = coff + 20;
    if (r.read(optional, 2) != pe32Magic) {
        *error = "not a 32-bit image";
        return false;
    }
    const uint32_t directoryCount = r.read(optional + 92, 4);
    const uint32_t exportRva = directoryCount > 0 ? r.read(optional + 96, 4) : 0;
    const uint32_t importRva = directoryCount > 1 ? r.read(optional + 104, 4) : 0;
    const size_t sectionTable = optional + optionalSize;
    for (uint32_t i = 0; i < sectionCount; ++i) {
        const size_t at = sectionTable + i * sectionHeaderSize;
        r.sections.push_back(Section{r.read(at + 12, 4), r.read(at + 8, 4), r.read(at + 20, 4), r.read(at + 16, 4)});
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
            if (nameRva == 0) break;
            summary->importedModules.push_back(r.stringAt(nameRva));
        }
    }
    if (!r.ok) *error = "a header or table lies outside the file";
    return r.ok;
}
