// Loading the plug-in module and finding its entry point.
#pragma once

#include <string>

#include "testhost/hostSession.h"

struct PluginModule {
    void* library = nullptr;
    PluginEntryProc entry = nullptr;
    std::string error;
};

// Loads the module from a Windows path, or from a Unix path of the build
// tree, which is reached through Wine's drive Z:.
bool loadPluginModule(PluginModule* module, const std::string& path);
void unloadPluginModule(PluginModule* module);

// The entry point of a loaded module, by the name the property list gives.
PluginEntryProc findPluginEntry(void* library);

// A Unix absolute path as Wine's drive Z: shows it; other paths unchanged.
std::string windowsPathOf(const std::string& path);
