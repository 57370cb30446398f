// soblen-host apply's option parser on any command line: the input's bytes
// split at zero bytes into arguments. An accepted line must hold values the
// dialog could set, a rectangle with top < bottom and left < right inside
// 0..32767, and the two file arguments, neither empty, as input and output;
// written out again as a plain command line it must parse to the same
// options. A refused line must say why.
#include <string>
#include <vector>

#include "fuzz/fuzzInput.h"
#include "tools/soblen-host/cliOptions.h"

namespace {

bool inside(int16_t value, ParameterRange range) { return value >= range.low && value <= range.high; }

std::vector<std::string> canonicalArguments(const ApplyOptions& o) {
    std::vector<std::string> arguments = {"--amount", std::to_string(o.amount), "--weight", std::to_string(o.weight),
                                          "--threshold", std::to_string(o.threshold)};
    if (o.rect) {
        const Rect& r = *o.rect;
        arguments.push_back("--rect");
        arguments.push_back(std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) +
                            "," + std::to_string(r.right));
    }
    for (const auto& [name, value] : {std::pair<const char*, const std::string*>{"--plugin", &o.plugin},
                                      {"--replay", &o.replay},
                                      {"--record", &o.record}}) {
        if (value->empty()) continue;
        arguments.push_back(name);
        arguments.push_back(*value);
    }
    if (o.dialog) arguments.push_back("--dialog");
    arguments.push_back(o.input);
    arguments.push_back(o.output);
    return arguments;
}

bool sameOptions(const ApplyOptions& a, const ApplyOptions& b) {
    const bool sameRect = a.rect.has_value() == b.rect.has_value() &&
                          (!a.rect || (a.rect->top == b.rect->top && a.rect->left == b.rect->left &&
                                       a.rect->bottom == b.rect->bottom && a.rect->right == b.rect->right));
    return a.amount == b.amount && a.weight == b.weight && a.threshold == b.threshold && sameRect &&
           a.plugin == b.plugin && a.replay == b.replay && a.record == b.record && a.dialog == b.dialog &&
           a.input == b.input && a.output == b.output;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.emplace_back();
        } else {
            arguments.back().push_back(char(data[i]));
        }
    }
    ApplyOptions options;
    std::string error;
    if (!parseApplyOptions(arguments, &options, &error)) {
        check(!error.empty());
        return 0;
    }
    check(inside(options.amount, amountRange) && inside(options.weight, weightRange) &&
          inside(options.threshold, thresholdRange));
    if (options.rect) {
        const Rect& r = *options.rect;
        check(r.top >= 0 && r.left >= 0 && r.top < r.bottom && r.left < r.right);
    }
    // The files are the arguments that are neither options nor their values,
    // so both are among the arguments given.
    size_t files = 0;
    for (const std::string& argument : arguments) {
        if (argument == options.input || argument == options.output) ++files;
    }
    check(files >= 2 && !options.input.empty() && !options.output.empty());

    ApplyOptions again;
    check(parseApplyOptions(canonicalArguments(options), &again, &error));
    check(sameOptions(again, options));
    return 0;
}
