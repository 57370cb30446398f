#include "tools/soblen-host/cliOptions.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

const char* const usageText =
    "usage: soblen-host apply [--amount 1..3] [--weight 0..100] [--threshold 0..255]\n"
    "                         [--rect top,left,bottom,right] [--plugin PATH]\n"
    "                         [--replay FILE] [--record FILE] [--dialog] [--strict]\n"
    "                         IN.png OUT.png\n"
    "       soblen-host info [PATH]\n";

namespace {

bool parseInteger(const std::string& text, long low, long high, long* value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

bool parseRect(const std::string& text, Rect* rect) {
    long v[4];
    std::istringstream parts(text);
    std::string part;
    int count = 0;
    while (std::getline(parts, part, ',')) {
        if (count == 4 || !parseInteger(part, 0, 32767, &v[count])) return false;
        ++count;
    }
    if (count != 4 || v[0] >= v[2] || v[1] >= v[3]) return false;
    *rect = Rect{int16_t(v[0]), int16_t(v[1]), int16_t(v[2]), int16_t(v[3])};
    return true;
}

struct RangedOption {
    const char* name;
    ParameterRange range;
    int16_t ApplyOptions::*field;
};

const RangedOption rangedOptions[] = {
    {"--amount", amountRange, &ApplyOptions::amount},
    {"--weight", weightRange, &ApplyOptions::weight},
    {"--threshold", thresholdRange, &ApplyOptions::threshold},
};

}  // namespace

bool parseApplyOptions(const std::vector<std::string>& arguments, ApplyOptions* options, std::string* error) {
    std::vector<std::string> files;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
            files.push_back(argument);
            continue;
        }
        if (argument == "--dialog") {
            options->dialog = true;
            continue;
        }
        if (argument == "--strict") {
            options->strict = true;
            continue;
        }
        if (i + 1 == arguments.size()) {
            *error = argument + " needs a value";
            return false;
        }
        const std::string& value = arguments[++i];
        if (value.empty()) {
            *error = argument + " needs a value, not an empty one";
            return false;
        }
        bool known = false;
        for (const RangedOption& option : rangedOptions) {
            if (argument != option.name) continue;
            long parsed = 0;
            if (!parseInteger(value, option.range.low, option.range.high, &parsed)) {
                *error = argument + " takes a whole number from " + std::to_string(option.range.low) + " to " +
                         std::to_string(option.range.high) + ", not \"" + value + "\"";
                return false;
            }
            options->*option.field = int16_t(parsed);
            known = true;
        }
        if (argument == "--rect") {
            Rect rect;
            if (!parseRect(value, &rect)) {
                *error = "--rect takes top,left,bottom,right with top < bottom and left < right, not \"" + value + "\"";
                return false;
            }
            options->rect = rect;
            known = true;
        } else if (argument == "--plugin") {
            options->plugin = value;
            known = true;
        } else if (argument == "--replay") {
            options->replay = value;
            known = true;
        } else if (argument == "--record") {
            options->record = value;
            known = true;
        }
        if (!known) {
            *error = "unknown option " + argument;
            return false;
        }
    }
    if (files.size() != 2) {
        *error = "apply needs an input and an output file";
        return false;
    }
    if (files[0].empty() || files[1].empty()) {
        *error = std::string("the ") + (files[0].empty() ? "input" : "output") + " file's name is empty";
        return false;
    }
    options->input = files[0];
    options->output = files[1];
    return true;
}
