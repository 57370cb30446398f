// Reading what a host reads from a module before it calls it: the property
// lists ("PIPL"), the scripting terminology they link to ("AETE") and the
// version information.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/pluginHost.h"

struct PiplProperty {
    OSType vendor;
    OSType key;
    int32_t id;
    std::vector<uint8_t> data;
};

struct PiplInfo {
    uint16_t resourceId = 0;   // 0 when the resource is named by a string
    std::string resourceName;  // empty when the resource is numbered
    uint16_t language = 0;
    std::vector<PiplProperty> properties;  // in resource order, all of them

    // The properties a host acts on; empty or 0 when absent.
    OSType kind = 0;
    std::string name;
    std::string category;
    uint32_t interfaceVersion = 0;  // major version in the high half
    std::string entryPointX86;      // 'wx86'
    std::string entryPointX64;      // '8664'
    uint16_t imageModes = 0;        // the first flag byte in the high half
    std::string enableExpression;
    bool hasTerminology = false;
    OSType terminologyClass = 0;
    OSType terminologyEvent = 0;
    uint16_t terminologyId = 0;
    std::string terminologyScope;
};

struct AeteParameter {
    std::string name;
    OSType key = 0;
    OSType type = 0;
    std::string description;
    uint16_t flags = 0;
};

struct AeteEvent {
    std::string name;
    std::string description;
    OSType eventClass = 0;
    OSType eventId = 0;
    OSType replyType = 0;
    uint16_t replyFlags = 0;
    OSType directParameterType = 0;
    uint16_t directParameterFlags = 0;
    std::vector<AeteParameter> parameters;
};

struct AeteSuite {
    std::string name;
    std::string description;
    OSType id = 0;
    uint16_t level = 0;
    uint16_t version = 0;
    std::vector<AeteEvent> events;
};

struct AeteInfo {
    uint16_t resourceId = 0;
    uint8_t majorVersion = 0;
    uint8_t minorVersion = 0;
    uint16_t language = 0;
    uint16_t script = 0;
    std::vector<AeteSuite> suites;
};

struct VersionString {
    std::string key;
    std::string value;  // UTF-8
};

struct VersionStringTable {
    std::string key;                     // language and code page, e.g. "041104b0"
    std::vector<VersionString> strings;  // in resource order
};

struct VersionTranslation {
    uint16_t language;
    uint16_t codePage;
};

struct VersionInfo {
    uint32_t fileVersionMS = 0;
    uint32_t fileVersionLS = 0;
    uint32_t productVersionMS = 0;
    uint32_t productVersionLS = 0;
    uint32_t flagsMask = 0;
    uint32_t flags = 0;
    uint32_t os = 0;
    uint32_t fileType = 0;
    uint32_t fileSubtype = 0;
    uint32_t dateMS = 0;
    uint32_t dateLS = 0;
    std::vector<VersionStringTable> stringTables;
    std::vector<VersionTranslation> translations;
};

struct ModuleResources {
    std::vector<PiplInfo> pipls;
    std::vector<AeteInfo> terminologies;  // those the property lists link to
    bool hasVersion = false;
    VersionInfo version;
    std::string error;
};

// The parsers take resource data as it stands in the module and fail on
// anything that runs past its end; the records are then incomplete.
bool parsePipl(const uint8_t* data, size_t size, PiplInfo* pipl);
bool parseAete(const uint8_t* data, size_t size, AeteInfo* aete);
bool parseVersionInfo(const uint8_t* data, size_t size, VersionInfo* version);

// The entry point a host of this process's architecture calls.
const std::string& hostEntryPoint(const PiplInfo& pipl);

// Every property list in every language, the terminologies they link to and
// the version resource. False, with the reason in error, when a property list
// or a linked terminology is missing or malformed.
bool readModuleResources(void* library, ModuleResources* resources);
// The same from a module file, loaded as data only: nothing in it runs.
bool readModuleFile(const std::string& windowsPath, ModuleResources* resources);
