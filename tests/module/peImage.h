// What a loader reads from a PE file's headers: machine, kind, and the names
// in its export and import tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PeSummary {
    uint16_t machine = 0;
    bool isDll = false;
    std::string exportedModuleName;
    std::vector<std::string> exportedNames;
    std::vector<std::string> importedModules;
};

// False with a reason when the bytes are not a well-formed 32-bit PE file.
bool readPeSummary(const std::vector<uint8_t>& file, PeSummary* summary, std::string* error);
