// Copies of the built module with their property lists changed through the
// system's resource update calls: the modules a host must refuse, or whose
// properties it must read some other way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testhost/moduleResourceReader.h"

// The built module, as a Windows path.
std::string builtModulePath();

// The properties of the built module's property list 16000, in order.
const std::vector<PiplProperty>& builtModuleProperties();

std::vector<PiplProperty> withoutProperty(std::vector<PiplProperty> properties, OSType key);
// The data of the first property with the key replaced; appended when absent.
std::vector<PiplProperty> withProperty(std::vector<PiplProperty> properties, OSType key, std::vector<uint8_t> data);
std::vector<PiplProperty> withKeyChanged(std::vector<PiplProperty> properties, OSType from, OSType to);

// Property data: a code as the module stores it, and a zero-terminated text.
std::vector<uint8_t> codeData(OSType code);
std::vector<uint8_t> textData(const std::string& text);

// A property list resource as hosts read it.
std::vector<uint8_t> piplBytes(const std::vector<PiplProperty>& properties);

// One property list resource of the copy, in the module's language; empty
// bytes remove the resource.
struct PiplResource {
    uint16_t id;
    std::vector<uint8_t> bytes;
};

// A copy of the built module under fileName in the working folder with the
// resources written; its full Windows path, or empty with the reason.
std::string craftModule(const std::string& fileName, const std::vector<PiplResource>& resources, std::string* error);
