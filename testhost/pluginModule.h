// Loading a plug-in module as a host does: its property lists say whether it
// is a filter, which exported function to call and on which image modes.
#pragma once

#include <string>

#include "testhost/hostSession.h"
#include "testhost/moduleResourceReader.h"
#include "testhost/pluginModuleModes.h"

// What a host takes from a module's property lists.
struct PluginFilter {
    PiplInfo pipl;          // the first property list of kind '8BFM'
    std::string entryName;  // under the key of this host's architecture
    ImageModeSet enabledModes = 0;
    // True when enabledModes come from the 'enbl' expression, false when the
    // host could not evaluate it (or there is none) and used the 'mode' flags.
    bool modesFromExpression = false;
};

struct PluginModule {
    void* library = nullptr;
    PluginEntryProc entry = nullptr;
    PluginFilter filter;
    std::string error;
};

// Our host's answer to a run on an image mode the module does not enable,
// given without calling the module: the interface's "bad mode" code.
constexpr OSErr hostModeRefused = -30101;

// The filter among a module's resources; false with the reason when there is
// no property list, none of kind '8BFM', or the first such one names no
// entry point for this architecture.
bool choosePluginFilter(const ModuleResources& resources, PluginFilter* filter, std::string* error);

// Loads the module from a Windows path, or from a Unix path of the build
// tree, which is reached through Wine's drive Z:, and finds its entry point
// by the name its property list gives. False, with nothing left loaded and
// the reason in error, for a module a host cannot use as a filter.
bool loadPluginModule(PluginModule* module, const std::string& path);
void unloadPluginModule(PluginModule* module);

// The filter's entry point in a loaded library, by the property list's name;
// null with the reason in error when it is not there.
PluginEntryProc findPluginEntry(void* library, PluginFilter* filter, std::string* error);

bool moduleEnablesMode(const PluginModule& module, int16_t imageMode);

// A whole run as runFilter makes it, on a session of the module's entry
// point. On an image mode the module does not enable, hostModeRefused
// before any call, with the session left as it was.
OSErr runModuleFilter(const PluginModule& module, HostSession& session, bool askForParameters);

// The code as its four characters, or in hex when one is not printable.
std::string fourCharText(OSType code);

// A Unix absolute path as Wine's drive Z: shows it; other paths unchanged.
std::string windowsPathOf(const std::string& path);
