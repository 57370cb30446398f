/*
 * Makes altered copies of the built module for the loader tests. The property helpers take a list
 * by value, change it and return it; piplBytes turns the result into resource bytes, and
 * craftModule puts those into a copy. craftModule first reads the built module's resources into
 * memory and swaps the requested lists there, then copies the file and writes the whole set into
 * the copy. Failures come back as an empty path with a reason.
 */
#include "tests/loader/craftedModule.h"

#include <windows.h>

#include <algorithm>

#include "testhost/pluginModule.h"

namespace {

// The language each crafted list is written under. craftModule drops a replaced list whatever its
// language was, so afterwards the id exists in this one alone.
constexpr WORD moduleLanguage = 0x0411;
constexpr uint16_t modulePiplId = 16000;

// Low byte first, whatever the machine's own order: 0x1234 is stored as 34 12.
void appendUInt16(std::vector<uint8_t>& bytes, uint16_t value) {
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

// Low half first, so 0x11223344 becomes 44 33 22 11.
void appendUInt32(std::vector<uint8_t>& bytes, uint32_t value) {
    appendUInt16(bytes, uint16_t(value));
    appendUInt16(bytes, uint16_t(value >> 16));
}

// Gives an empty list both when the file cannot be read and when it has no list 16000; the tests
// assert that the list is not empty before they build on it.
std::vector<PiplProperty> readBuiltProperties() {
    ModuleResources resources;
    if (!readModuleFile(builtModulePath(), &resources)) return {};
    for (const PiplInfo& pipl : resources.pipls) {
        if (pipl.resourceId == modulePiplId) return pipl.properties;
    }
    return {};
}

// A resource type or name: a number, or a text when name is not empty.
struct ResourceKey {
    WORD id;
    std::string name;
};

struct StoredResource {
    ResourceKey type;
    ResourceKey name;
    WORD language;
    std::vector<uint8_t> bytes;
};

// For a numbered resource the pointer's value is itself the number and must not be dereferenced. A
// text is copied, so the key stays usable after the enumeration callback has returned.
ResourceKey keyOf(LPCSTR value) {
    if (IS_INTRESOURCE(value)) return ResourceKey{WORD(reinterpret_cast<uintptr_t>(value)), std::string()};
    return ResourceKey{0, value};
}

// The inverse of keyOf. For a text the result points into the key, so the key must outlive the
// call it is passed to.
LPCSTR resourceArgument(const ResourceKey& key) {
    return key.name.empty() ? MAKEINTRESOURCEA(key.id) : key.name.c_str();
}

struct ResourceCollection {
    std::vector<ResourceKey> types;
    std::vector<ResourceKey> names;
    std::vector<WORD> languages;
};

// The three callbacks get the address of the caller's collection through the LONG_PTR. They return
// TRUE because FALSE would end the enumeration early.
BOOL CALLBACK collectType(HMODULE, LPSTR type, LONG_PTR found) {
    reinterpret_cast<ResourceCollection*>(found)->types.push_back(keyOf(type));
    return TRUE;
}

BOOL CALLBACK collectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR found) {
    reinterpret_cast<ResourceCollection*>(found)->names.push_back(keyOf(name));
    return TRUE;
}

BOOL CALLBACK collectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR found) {
    reinterpret_cast<ResourceCollection*>(found)->languages.push_back(language);
    return TRUE;
}

// Every resource of the built module, with its bytes.
bool readBuiltResources(std::vector<StoredResource>* resources) {
    // Loaded as data, the module's code does not run; its resources can still be enumerated and
    // read.
    HMODULE module = LoadLibraryExA(builtModulePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) return false;
    ResourceCollection types;
    // A resource is identified by type, name and language together, hence three nested
    // enumerations.
    EnumResourceTypesA(module, collectType, reinterpret_cast<LONG_PTR>(&types));
    for (const ResourceKey& type : types.types) {
        ResourceCollection names;
        EnumResourceNamesA(module, resourceArgument(type), collectName, reinterpret_cast<LONG_PTR>(&names));
        for (const ResourceKey& name : names.names) {
            ResourceCollection languages;
            EnumResourceLanguagesA(module, resourceArgument(type), resourceArgument(name), collectLanguage,
                                   reinterpret_cast<LONG_PTR>(&languages));
            for (WORD language : languages.languages) {
                HRSRC found = FindResourceExA(module, resourceArgument(type), resourceArgument(name), language);
                const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
                // A failed lookup or load also ends up as null here, and that resource is left
                // out.
                if (data == nullptr) continue;
                // The bytes are copied because data points into the loaded module, which
                // FreeLibrary releases below.
                resources->push_back(StoredResource{type, name, language,
                                                    std::vector<uint8_t>(data, data + SizeofResource(module, found))});
            }
        }
    }
    FreeLibrary(module);
    return !resources->empty();
}

std::string fullPathOf(const std::string& fileName) {
    char path[MAX_PATH] = {};
    const DWORD length = GetFullPathNameA(fileName.c_str(), MAX_PATH, path, nullptr);
    // When the buffer is too small the call returns the size it needs instead of the length
    // written, so a result of MAX_PATH or more means that path was not filled in.
    return length > 0 && length < MAX_PATH ? std::string(path) : std::string();
}

}  // namespace

std::string builtModulePath() { return windowsPathOf(SOBLEN_MODULE_PATH); }

const std::vector<PiplProperty>& builtModuleProperties() {
    // Read once, at the first call; an empty result from a failed read is kept as well. The
    // reference stays valid for the callers until the program ends.
    static const std::vector<PiplProperty> properties = readBuiltProperties();
    return properties;
}

std::vector<PiplProperty> withoutProperty(std::vector<PiplProperty> properties, OSType key) {
    // Drops every property with the key, not just the first, and keeps the order of the others.
    properties.erase(std::remove_if(properties.begin(), properties.end(),
                                    [key](const PiplProperty& property) { return property.key == key; }),
                     properties.end());
    return properties;
}

std::vector<PiplProperty> withProperty(std::vector<PiplProperty> properties, OSType key, std::vector<uint8_t> data) {
    const auto found = std::find_if(properties.begin(), properties.end(),
                                    [key](const PiplProperty& property) { return property.key == key; });
    if (found != properties.end()) {
        // Only the data changes: vendor, id and position in the list stay as they were built.
        found->data = std::move(data);
    } else {
        properties.push_back(PiplProperty{fourCharCode("8BIM"), key, 0, std::move(data)});
    }
    return properties;
}

std::vector<PiplProperty> withKeyChanged(std::vector<PiplProperty> properties, OSType from, OSType to) {
    for (PiplProperty& property : properties) {
        if (property.key == from) property.key = to;
    }
    return properties;
}

std::vector<uint8_t> codeData(OSType code) {
    std::vector<uint8_t> data;
    appendUInt32(data, code);
    return data;
}

std::vector<uint8_t> textData(const std::string& text) {
    std::vector<uint8_t> data(text.begin(), text.end());
    // Adds at least one zero and fills up to a multiple of four: 3 characters take 4 bytes, 4
    // characters take 8, and an empty text takes 4.
    data.resize((text.size() + 4) & ~size_t(3), 0);
    return data;
}

std::vector<uint8_t> piplBytes(const std::vector<PiplProperty>& properties) {
    std::vector<uint8_t> bytes;
    // Ten bytes stand before the first property, and the last four of them are the property count.
    appendUInt16(bytes, 1);
    appendUInt32(bytes, 0);
    appendUInt32(bytes, uint32_t(properties.size()));
    for (const PiplProperty& property : properties) {
        appendUInt32(bytes, property.vendor);
        appendUInt32(bytes, property.key);
        appendUInt32(bytes, uint32_t(property.id));
        // The length without the padding that follows, so that a reader can tell data from fill.
        appendUInt32(bytes, uint32_t(property.data.size()));
        bytes.insert(bytes.end(), property.data.begin(), property.data.end());
        // 5 bytes of data get 3 zeros. The outer remainder turns the 4 that a size of 8 would give
        // into 0.
        bytes.insert(bytes.end(), (4 - property.data.size() % 4) % 4, 0);
    }
    return bytes;
}

std::string craftModule(const std::string& fileName, const std::vector<PiplResource>& resources, std::string* error) {
    const std::string path = fullPathOf(fileName);
    std::vector<StoredResource> kept;
    if (!readBuiltResources(&kept)) {
        *error = "cannot read the resources of " + builtModulePath();
        return std::string();
    }
    // Matches by number alone and ignores the language. A PIPL resource named by a text is never
    // replaced.
    auto replaced = [&](const StoredResource& stored) {
        return stored.type.name == "PIPL" && stored.name.name.empty() &&
               std::any_of(resources.begin(), resources.end(),
                           [&](const PiplResource& resource) { return resource.id == stored.name.id; });
    };
    kept.erase(std::remove_if(kept.begin(), kept.end(), replaced), kept.end());
    for (const PiplResource& resource : resources) {
        // The old list is already gone from kept, so adding nothing is what removes it.
        if (resource.bytes.empty()) continue;
        kept.push_back(StoredResource{{0, "PIPL"}, {resource.id, ""}, moduleLanguage, resource.bytes});
    }
    // Done only after the resources were read, so a failed read leaves no copy behind. FALSE lets
    // the copy overwrite one from an earlier run.
    if (path.empty() || !CopyFileA(builtModulePath().c_str(), path.c_str(), FALSE)) {
        *error = "cannot copy the module to " + fileName;
        return std::string();
    }
    // Wine ignores the deletion of a single resource, so the copy's resources
    // are all written anew.
    HANDLE update = BeginUpdateResourceA(path.c_str(), TRUE);
    if (update == nullptr) {
        *error = "cannot update the resources of " + path;
        return std::string();
    }
    // The update was begun with the existing resources discarded, so anything not written here,
    // the version information included, would be missing from the copy.
    for (StoredResource& resource : kept) {
        if (!UpdateResourceA(update, resourceArgument(resource.type), resourceArgument(resource.name),
                             resource.language, resource.bytes.data(), DWORD(resource.bytes.size()))) {
            // TRUE gives up the pending changes and closes the handle.
            EndUpdateResourceA(update, TRUE);
            *error = "cannot write a resource into " + path;
            return std::string();
        }
    }
    // The writes above are only collected until this call puts them into the file, so it can fail
    // although each of them succeeded.
    if (!EndUpdateResourceA(update, FALSE)) {
        *error = "cannot save the resources of " + path;
        return std::string();
    }
    return path;
}
