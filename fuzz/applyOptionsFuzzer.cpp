// soblen-host apply's option parser on any command line: the input's bytes
// split at zero bytes into arguments. An accepted line must hold values the
// dialog could set, a rectangle with top < bottom and left < right inside
// 0..32767, and the two file arguments, neither empty, as input and output;
// written out again as a plain command line it must parse to the same
// options; with --out-dir the inputs instead; a replay beside none of the
// three values. A refused line must say why.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzzInput.h"
#include "tools/soblen-host/cliOptions.h"

namespace {

bool inside(int16_t value, ParameterRange range) { return value >= range.low && value <= range.high; }

std::vector<std::string> canonicalArguments(const ApplyOptions& o) {
    std::vector<std::string> arguments;
    // A replay brings its own values, and none may be given beside it.
    if (o.replay.empty()) {
        arguments = {"--amount", std::to_string(o.amount), "--weight", std::to_string(o.weight), "--threshold",
                     std::to_string(o.threshold)};
    }
    if (o.rect) {
        const Rect& r = *o.rect;
        arguments.push_back("--rect");
        arguments.push_back(std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) +
                            "," + std::to_string(r.right));
    }
    for (const auto& [name, value] : {std::pair<const char*, const std::string*>{"--plugin", &o.plugin},
                                      {"--replay", &o.replay},
                                      {"--record", &o.record},
                                      {"--out-dir", &o.outDir}}) {
        if (value->empty()) continue;
        arguments.push_back(name);
        arguments.push_back(*value);
    }
    for (const auto& [name, value] : {std::pair<const char*, bool>{"--dialog", o.dialog},
                                      {"--recursive", o.recursive},
                                      {"--stop-on-error", o.stopOnError},
                                      {"--quiet", o.quiet},
                                      {"--strict", o.strict}}) {
        if (value) arguments.push_back(name);
    }
    if (o.jobs != 0) {
        arguments.push_back("--jobs");
        arguments.push_back(std::to_string(o.jobs));
    }
    if (o.outDir.empty()) {
        arguments.push_back(o.input);
        arguments.push_back(o.output);
    } else {
        arguments.insert(arguments.end(), o.inputs.begin(), o.inputs.end());
    }
    return arguments;
}

bool sameOptions(const ApplyOptions& a, const ApplyOptions& b) {
    const bool sameRect = a.rect.has_value() == b.rect.has_value() &&
                          (!a.rect || (a.rect->top == b.rect->top && a.rect->left == b.rect->left &&
                                       a.rect->bottom == b.rect->bottom && a.rect->right == b.rect->right));
    return a.amount == b.amount && a.weight == b.weight && a.threshold == b.threshold && sameRect &&
           a.plugin == b.plugin && a.replay == b.replay && a.record == b.record && a.dialog == b.dialog &&
           a.input == b.input && a.output == b.output && a.inputs == b.inputs && a.outDir == b.outDir &&
           a.recursive == b.recursive && a.stopOnError == b.stopOnError && a.quiet == b.quiet && a.jobs == b.jobs &&
           a.strict == b.strict;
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
    // so all are among the arguments given, none empty and none an option.
    std::vector<std::string> files = options.inputs;
    if (options.outDir.empty()) {
        check(files.empty());
        files = {options.input, options.output};
    } else {
        check(!files.empty() && options.input.empty() && options.output.empty() && !options.dialog &&
              options.record.empty());
    }
    for (const std::string& file : files) {
        check(!file.empty() && (file.size() < 2 || file[0] != '-'));
        check(std::find(arguments.begin(), arguments.end(), file) != arguments.end());
    }
    check(options.jobs >= 0 && options.jobs <= mostJobs);
    check(options.replay.empty() || (options.amount == 1 && options.weight == 0 && options.threshold == 128));

    ApplyOptions again;
    check(parseApplyOptions(canonicalArguments(options), &again, &error));
    check(sameOptions(again, options));
    return 0;
}
