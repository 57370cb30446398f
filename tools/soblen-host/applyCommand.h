// soblen-host apply on one file: a PNG file filtered by the plug-in, with
// the parameters stored as if an earlier run had left them; without its
// dialog, or with it for a person to work.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "tools/soblen-host/cliOptions.h"
#include "testhost/pluginModule.h"

// Memory that the files being filtered at the same time share: a file
// waits for what it needs until the others have given back enough, and a
// file alone always goes ahead (its own bound was checked before).
struct MemoryBudget {
    std::mutex lock;
    std::condition_variable returned;
    uint64_t bytes = UINT64_MAX;
    uint64_t taken = 0;
};

// What the files of one run share: the module, loaded once, and its calls,
// made for one file at a time (the host's records and suites serve one
// document at a time; the module uses every core for its pass).
struct ModuleRun {
    PluginModule module;
    std::string pluginPath;
    std::mutex calls;
    MemoryBudget budget;
};

// False with the reason when the module cannot be used.
bool loadModuleRun(ModuleRun* run, const std::string& pluginPath, std::string* error);

// The module's progress on the file while it runs, done of total.
typedef std::function<void(int32_t done, int32_t total)> FileProgress;

// Filters options.input into options.output. False with a message naming
// the file and the reason when the file, the module or the run fails,
// leaving every file as it was; on success a one-line summary.
bool applyToFile(const ApplyOptions& options, ModuleRun& run, const FileProgress& progress, std::string* summary,
                 std::string* error);

// The same with the module loaded for this file alone.
bool applyToFile(const ApplyOptions& options, const std::string& pluginPath, std::string* summary, std::string* error);
