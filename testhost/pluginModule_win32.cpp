#include "testhost/pluginModule.h"

#include <windows.h>

#include <algorithm>

std::string windowsPathOf(const std::string& path) {
    if (path.empty() || path[0] != '/') return path;
    std::string converted = "Z:" + path;
    std::replace(converted.begin(), converted.end(), '/', '\\');
    return converted;
}

PluginEntryProc findPluginEntry(void* library) {
    return reinterpret_cast<PluginEntryProc>(
        reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), "PluginMain")));
}

bool loadPluginModule(PluginModule* module, const std::string& path) {
    *module = PluginModule{};
    HMODULE library = LoadLibraryA(windowsPathOf(path).c_str());
    if (library == nullptr) {
        module->error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    module->library = library;
    module->entry = findPluginEntry(library);
    if (module->entry == nullptr) {
        module->error = "no entry point in " + path;
        unloadPluginModule(module);
        return false;
    }
    return true;
}

void unloadPluginModule(PluginModule* module) {
    if (module->library != nullptr) FreeLibrary(static_cast<HMODULE>(module->library));
    module->library = nullptr;
    module->entry = nullptr;
}
