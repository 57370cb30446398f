// The command line of soblen-host:
//   soblen-host apply [--amount N] [--weight N] [--threshold N]
//                     [--rect top,left,bottom,right] [--plugin PATH]
//                     [--replay FILE] [--record FILE] [--dialog] [--strict]
//                     IN.png OUT.png
//   soblen-host info [PATH]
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

struct ApplyOptions {
    int16_t amount = 1;
    int16_t weight = 0;
    int16_t threshold = 128;
    std::optional<Rect> rect;
    // Empty: Soblen.8bf beside the program or in the folder above it.
    std::string plugin;
    // Scripting descriptors as text: replayed at start (its keys override the
    // values above), recorded at finish.
    std::string replay;
    std::string record;
    // The plug-in's dialog shown for the person at the screen, who sets the
    // values (starting from those above) and confirms or cancels.
    bool dialog = false;
    // The host takes every freedom the host interface leaves it
    // (testhost/strictHost.h), as a careful host of another make may.
    bool strict = false;
    std::string input;
    std::string output;
};

// The arguments after the command name; false with a message on any error.
bool parseApplyOptions(const std::vector<std::string>& arguments, ApplyOptions* options, std::string* error);

extern const char* const usageText;
