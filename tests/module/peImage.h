// What a loader reads from a PE file's headers: machine, kind, the names in
// its export and import tables, and its resources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One resource: type and name as "#number" or the name's text.
struct PeResource {
    std::string type;
    std::string name;
    uint32_t language;
    std::vector<uint8_t> data;
};

struct PeSummary {
    uint16_t machine = 0;
    bool isDll = false;
    std::string exportedModuleName;
    std::vector<std::string> exportedNames;
    std::vector<std::string> importedModules;
    std::vector<PeResource> resources;
    // Names as the section table spells them: "/N" for a long name kept in
    // the symbol table's strings.
    std::vector<std::string> sectionNames;
    uint32_t symbolCount = 0;
};

// False with a reason when the bytes are not a well-formed PE32 or PE32+ file.
bool readPeSummary(const std::vector<uint8_t>& file, PeSummary* summary, std::string* error);
