// soblen-host: our command-line host for the plug-in. The command line comes
// in as UTF-16 and is held as UTF-8, so that file names in any script reach
// their files whatever the system's code page.
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "tools/soblen-host/batchCommand.h"
#include "tools/soblen-host/cliOptions.h"
#include "tools/soblen-host/infoCommand.h"
#include "tools/soblen-host/modulePath.h"
#include "testhost/systemText.h"

namespace {

// Picks the command by the first word and returns the process's exit code. Help that was asked for
// goes to stdout with exitDone; usage shown because of a mistake goes to stderr with exitUsage, so
// redirected output stays free of it.
int runCommand(const std::vector<std::string>& words) {
    if (words.size() >= 1 && (words[0] == "--help" || words[0] == "-h" || words[0] == "help")) {
        std::printf("%s%s", usageText, helpText);
        return exitDone;
    }
    if (words.size() >= 1 && words[0] == "info") return runInfoCommand({words.begin() + 1, words.end()});
    // An empty command line gets the usage alone; an unknown command is named first.
    if (words.empty() || words[0] != "apply") {
        if (!words.empty()) std::fprintf(stderr, "soblen-host: unknown command %s\n", words[0].c_str());
        std::fputs(usageText, stderr);
        return exitUsage;
    }
    const std::vector<std::string> arguments(words.begin() + 1, words.end());
    // Searched for before parsing, so that --help anywhere after apply wins even when the other
    // arguments would be refused.
    if (std::find(arguments.begin(), arguments.end(), "--help") != arguments.end()) {
        std::printf("%s%s", usageText, helpText);
        return exitDone;
    }
    ApplyOptions options;
    std::string error;
    if (!parseApplyOptions(arguments, &options, &error)) {
        std::fprintf(stderr, "soblen-host: %s\n%s", error.c_str(), usageText);
        return exitUsage;
    }
    // An empty plugin option means none was named, and the default path is used.
    return runApplyCommand(options, options.plugin.empty() ? defaultPluginPath() : options.plugin);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    useUtf8Console();
    try {
        // Built inside the try, since converting the arguments allocates too. Counting starts at 1
        // because argv[0] is the program, which leaves the command as words[0].
        std::vector<std::string> words;
        for (int i = 1; i < argc; ++i) words.push_back(utf8TextOf(argv[i]));
        return runCommand(words);
    } catch (const std::bad_alloc&) {
        std::fputs("soblen-host: out of memory; no file was written\n", stderr);
        return exitFailed;
    }
}
