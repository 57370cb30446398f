// The command line of soblen-host:
//   soblen-host apply [options] IN.png OUT.png
//   soblen-host apply [options] IN... --out-dir DIR
//   soblen-host info [PATH]
//   soblen-host --help
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hostapi/pluginHost.h"

// The values the plug-in's dialog offers; a replayed descriptor may hold others.
struct ParameterRange {
    int16_t low;
    int16_t high;
};
constexpr ParameterRange amountRange{1, 3};
constexpr ParameterRange weightRange{0, 100};
constexpr ParameterRange thresholdRange{0, 255};

// Files at once in a run, at most.
constexpr int32_t mostJobs = 64;

// Exit codes: every file done; a file, the module or the run failed; the
// command line could not be taken; stopped by Ctrl+C.
constexpr int exitDone = 0;
constexpr int exitFailed = 1;
constexpr int exitUsage = 2;
constexpr int exitInterrupted = 130;

struct ApplyOptions {
    int16_t amount = 1;
    int16_t weight = 0;
    int16_t threshold = 128;
    std::optional<Rect> rect;
    // Empty: Soblen.8bf beside the program or in the folder above it.
    std::string plugin;
    // Scripting descriptors as text: replayed at start (the values come from
    // its file, so none of the three may be given with it), recorded at
    // finish.
    std::string replay;
    std::string record;
    // The plug-in's dialog shown for the person at the screen, who sets the
    // values (starting from those above) and confirms or cancels.
    bool dialog = false;
    // The host takes every freedom the host interface leaves it
    // (testhost/strictHost.h), as a careful host of another make may.
    bool strict = false;
    // One file: IN OUT.
    std::string input;
    std::string output;
    // Many: files and folders of PNG files, each filtered into outDir under
    // its own name (a folder's sub-folders too when recursive).
    std::vector<std::string> inputs;
    std::string outDir;
    bool recursive = false;
    // Stop at the first file that fails instead of going on with the rest.
    bool stopOnError = false;
    // Errors only: no progress, no line per file, no summary.
    bool quiet = false;
    // Files filtered at the same time; 0 lets the host choose.
    int32_t jobs = 0;
};

// The arguments after the command name; false with a message on any error.
bool parseApplyOptions(const std::vector<std::string>& arguments, ApplyOptions* options, std::string* error);

extern const char* const usageText;
extern const char* const helpText;
