/*
 * Turns the words after the command name into an ApplyOptions, and holds the usage and help texts.
 * parseApplyOptions goes through the words once: a file is collected, a switch sets its field, and
 * an option with a value hands the next word to setValue, which checks and stores it. Only when
 * all words are read does checkCombination judge files and options together, since they may come
 * in any order. Every refusal returns false with a message, and the options may then be partly
 * filled.
 */
#include "tools/soblen-host/cliOptions.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

const char* const usageText =
    "usage: soblen-host apply [options] IN.png OUT.png\n"
    "       soblen-host apply [options] IN... --out-dir DIR\n"
    "       soblen-host info [PATH]\n"
    "       soblen-host --help\n";

const char* const helpText =
    "\n"
    "apply filters PNG files (8- and 16-bit Grayscale and RGB, with or without\n"
    "alpha) with the plug-in. Each IN may be a file or a folder of PNG files.\n"
    "\n"
    "  --amount 1..3          window radius (default 1)\n"
    "  --weight 0..100        weight of the centre sample (default 0)\n"
    "  --threshold 0..255     threshold (default 128)\n"
    "  --rect top,left,bottom,right\n"
    "                         filter only this part of every image\n"
    "  --plugin PATH          the module (default: Soblen.8bf beside the program,\n"
    "                         or in \"Soblen (64-bit)\" / \"Soblen (32-bit)\")\n"
    "  --replay FILE          the values from a record (instead of the three above)\n"
    "  --record FILE          keep the values the run used (one file only)\n"
    "  --dialog               show the plug-in's dialog (one file only)\n"
    "  --strict               take every freedom the host interface leaves a host\n"
    "  --out-dir DIR          write every result into DIR under its own name\n"
    "  --recursive            take the PNG files of sub-folders too, kept as\n"
    "                         sub-folders under DIR\n"
    "  --stop-on-error        stop at the first file that fails\n"
    "  --jobs N               files filtered at the same time (default: half the\n"
    "                         cores, at most 8; together within the free memory)\n"
    "  --quiet                print errors only\n"
    "\n"
    "A file that fails is left as it was and named with the reason; the run goes\n"
    "on with the next and ends with a summary. Ctrl+C stops after the files being\n"
    "written are complete. Exit codes: 0 every file done, 1 a file or the run\n"
    "failed, 2 the command line was wrong, 130 stopped by Ctrl+C.\n";

namespace {

// Takes the text only if all of it is one decimal number within low and high, both included; "3x"
// and an empty text are refused. The value is left alone on refusal.
bool parseInteger(const std::string& text, long low, long high, long* value) {
    if (text.empty()) return false;
    // strtol reports an overflow through errno but does not clear it on success, so an older error
    // would otherwise make a good number fail.
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

// Reads the four numbers into v in the order top, left, bottom, right, and writes the rectangle
// only after every check has passed.
bool parseRect(const std::string& text, Rect* rect, std::string* error) {
    const std::string form = "--rect takes top,left,bottom,right";
    long v[4];
    std::istringstream parts(text);
    std::string part;
    int count = 0;
    while (std::getline(parts, part, ',')) {
        // This must come before the number is parsed: a fifth part would be written past the end
        // of v.
        if (count == 4) {
            *error = form + ", four numbers, not \"" + text + "\"";
            return false;
        }
        // parseInteger would refuse a negative number too; catching it here gives a message that
        // says what is wrong with it.
        if (!part.empty() && part[0] == '-') {
            *error = form + ", each 0 or more, not the negative " + part;
            return false;
        }
        // 32767 is the largest int16_t, so the conversions into Rect below lose nothing. An empty
        // part, as in "1,,3,4", is refused here as well.
        if (!parseInteger(part, 0, 32767, &v[count])) {
            *error = form + " of whole numbers from 0 to 32767, not \"" + part + "\"";
            return false;
        }
        ++count;
    }
    // getline gives no empty last part after a closing comma, so "0,0,9,9," also counts four and
    // needs the look at the last character. An empty text has already failed on the count when
    // back() would be reached.
    if (count != 4 || text.back() == ',') {
        *error = form + ", four numbers, not \"" + text + "\"";
        return false;
    }
    // Equal edges are refused too, as they enclose nothing: "5,0,5,10" fails because top and
    // bottom are both 5.
    if (v[0] >= v[2] || v[1] >= v[3]) {
        *error = form + " with top < bottom and left < right, not \"" + text + "\"";
        return false;
    }
    *rect = Rect{int16_t(v[0]), int16_t(v[1]), int16_t(v[2]), int16_t(v[3])};
    return true;
}

// Ties an option's name to its limits and to the field it fills, so one loop can serve every
// option of this kind.
struct RangedOption {
    const char* name;
    ParameterRange range;
    int16_t ApplyOptions::*field;
};

// takesValue, setValue and parseApplyOptions all go through this table, so an entry added here is
// recognised, checked, stored and barred together with --replay.
const RangedOption rangedOptions[] = {
    {"--amount", amountRange, &ApplyOptions::amount},
    {"--weight", weightRange, &ApplyOptions::weight},
    {"--threshold", thresholdRange, &ApplyOptions::threshold},
};

// Options that stand alone: giving one sets its field to true, and giving it again changes
// nothing.
const std::pair<const char*, bool ApplyOptions::*> switches[] = {
    {"--dialog", &ApplyOptions::dialog},
    {"--recursive", &ApplyOptions::recursive},
    {"--stop-on-error", &ApplyOptions::stopOnError},
    {"--quiet", &ApplyOptions::quiet},
    {"--strict", &ApplyOptions::strict},
};

// Options whose value is kept as the text given; whether the path exists or can be used is not
// looked at here.
const std::pair<const char*, std::string ApplyOptions::*> pathOptions[] = {
    {"--plugin", &ApplyOptions::plugin},
    {"--replay", &ApplyOptions::replay},
    {"--record", &ApplyOptions::record},
    {"--out-dir", &ApplyOptions::outDir},
};

// Must agree with setValue: a name accepted here that setValue has no branch for would be taken
// without complaint and its value dropped.
bool takesValue(const std::string& name) {
    if (name == "--rect" || name == "--jobs") return true;
    for (const RangedOption& option : rangedOptions) {
        if (name == option.name) return true;
    }
    for (const auto& [optionName, field] : pathOptions) {
        if (name == optionName) return true;
    }
    return false;
}

// A value given to an option that takes one.
bool setValue(const std::string& name, const std::string& value, ApplyOptions* options, std::string* error) {
    for (const RangedOption& option : rangedOptions) {
        if (name != option.name) continue;
        long parsed = 0;
        if (!parseInteger(value, option.range.low, option.range.high, &parsed)) {
            *error = name + " takes a whole number from " + std::to_string(option.range.low) + " to " +
                     std::to_string(option.range.high) + ", not \"" + value + "\"";
            return false;
        }
        // The limits are int16_t themselves, so a number that passed them fits.
        options->*option.field = int16_t(parsed);
        return true;
    }
    if (name == "--rect") {
        // Parsed into a local first, so that a refused text leaves the option's rectangle unset or
        // as an earlier --rect set it.
        Rect rect;
        if (!parseRect(value, &rect, error)) return false;
        options->rect = rect;
        return true;
    }
    if (name == "--jobs") {
        long parsed = 0;
        if (!parseInteger(value, 1, mostJobs, &parsed)) {
            *error = "--jobs takes a whole number from 1 to " + std::to_string(mostJobs) + ", not \"" + value + "\"";
            return false;
        }
        options->jobs = int32_t(parsed);
        return true;
    }
    // Reached only by names that takesValue knows and no branch above took, which leaves the path
    // options. When one is given twice, the later value stays.
    for (const auto& [optionName, field] : pathOptions) {
        if (name == optionName) options->*field = value;
    }
    return true;
}

// What the files and the options say together.
bool checkCombination(const std::vector<std::string>& files, const std::vector<std::string>& valuesGiven,
                      ApplyOptions* options, std::string* error) {
    // Looks at which options were given, not at their values, so even "--amount 1", equal to the
    // default, conflicts with --replay. The message names the first one given.
    if (!options->replay.empty() && !valuesGiven.empty()) {
        *error = "--replay takes Amount, Weight and Threshold from its file; leave out " + valuesGiven[0] +
                 " (or --replay)";
        return false;
    }
    for (const std::string& file : files) {
        if (file.empty()) {
            *error = "a file's name is empty";
            return false;
        }
    }
    // Without --out-dir the two names are an input and its output, so exactly two are required; a
    // third cannot be told apart as input or output.
    if (options->outDir.empty()) {
        if (options->recursive) {
            *error = "--recursive needs --out-dir DIR for the results";
            return false;
        }
        if (files.size() != 2) {
            *error = files.size() < 2 ? "apply needs an input and an output file"
                                      : "apply got " + std::to_string(files.size()) +
                                            " files; for more than one input give --out-dir DIR";
            return false;
        }
        options->input = files[0];
        options->output = files[1];
        return true;
    }
    if (files.empty()) {
        *error = "apply --out-dir needs one or more input files or folders";
        return false;
    }
    // With --out-dir this holds even for a single input file. If both options are given, the
    // message names --dialog.
    if (options->dialog || !options->record.empty()) {
        *error = std::string(options->dialog ? "--dialog" : "--record") + " works on one file (IN OUT), not with --out-dir";
        return false;
    }
    options->inputs = files;
    return true;
}

}  // namespace

// Every word is a file, a switch, an option that takes the next word, or an error. Files and
// options may be mixed freely.
bool parseApplyOptions(const std::vector<std::string>& arguments, ApplyOptions* options, std::string* error) {
    std::vector<std::string> files, valuesGiven;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" and an empty word count as files; checkCombination then refuses the empty
        // one. Past this test argument[1] exists, which the message for unknown options relies on.
        if (argument.size() < 2 || argument[0] != '-') {
            files.push_back(argument);
            continue;
        }
        bool isSwitch = false;
        for (const auto& [name, field] : switches) {
            if (argument != name) continue;
            options->*field = true;
            isSwitch = true;
        }
        if (isSwitch) continue;
        if (!takesValue(argument)) {
            *error = "unknown option " + argument +
                     (argument[1] != '-' ? " (options start with --; a file whose name starts with - can be given "
                                           "as .\\" + argument + ")"
                                         : "");
            return false;
        }
        if (i + 1 == arguments.size()) {
            *error = argument + " needs a value";
            return false;
        }
        // The next word is the value whatever it looks like, so "--weight -5" gets the message
        // about the range, not one about an unknown option.
        const std::string& value = arguments[++i];
        if (value.empty()) {
            *error = argument + " needs a value, not an empty one";
            return false;
        }
        if (!setValue(argument, value, options, error)) return false;
        // Only the three options that --replay replaces are noted; the fields alone could not show
        // whether a default was asked for.
        for (const RangedOption& option : rangedOptions) {
            if (argument == option.name) valuesGiven.push_back(argument);
        }
    }
    return checkCombination(files, valuesGiven, options, error);
}
