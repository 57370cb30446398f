/*
 * Loads a module through the Windows loader and takes it to a callable entry point. The library is
 * loaded first, its resources are read from the loaded image, the filter is chosen among them, and
 * the export that the filter names is looked up. A failure at a later step passes its reason back
 * up, and the library is freed before the caller sees it.
 */
#include "testhost/pluginModule.h"

#include <windows.h>

#include <algorithm>

#include "testhost/hostWindow.h"
#include "testhost/systemText.h"

std::string windowsPathOf(const std::string& path) {
    // The empty test must come first, as it guards path[0]. "/tmp/a.8bf" becomes "Z:\tmp\a.8bf".
    if (path.empty() || path[0] != '/') return path;
    std::string converted = "Z:" + path;
    std::replace(converted.begin(), converted.end(), '/', '\\');
    return converted;
}

PluginEntryProc findPluginEntry(void* library, PluginFilter* filter, std::string* error) {
    ModuleResources resources;
    if (!readModuleResources(library, &resources)) {
        *error = resources.error;
        return nullptr;
    }
    if (!choosePluginFilter(resources, filter, error)) return nullptr;
    auto entry = reinterpret_cast<PluginEntryProc>(
        reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), filter->entryName.c_str())));
    if (entry == nullptr) *error = "no export '" + filter->entryName + "', the entry point its property list names";
    return entry;
}

bool loadPluginModule(PluginModule* module, const std::string& path) {
    *module = PluginModule{};
    // A host is up, with its window, before it loads any plug-in.
    openHostWindow();
    HMODULE library = LoadLibraryW(wideTextOf(windowsPathOf(path)).c_str());
    if (library == nullptr) {
        module->error = "cannot load " + path + ": " + reasonOfSystemError(GetLastError());
        return false;
    }
    module->library = library;
    std::string reason;
    module->entry = findPluginEntry(library, &module->filter, &reason);
    if (module->entry == nullptr) {
        // Unloading clears the library and entry but leaves the filter and error fields, so the
        // reason can be stored afterwards.
        unloadPluginModule(module);
        module->error = path + ": " + reason;
        return false;
    }
    return true;
}

// Clearing both pointers makes a second call harmless and drops the entry address, which points
// into the library just freed.
void unloadPluginModule(PluginModule* module) {
    if (module->library != nullptr) FreeLibrary(static_cast<HMODULE>(module->library));
    module->library = nullptr;
    module->entry = nullptr;
}
