// soblen-host: our command-line host for the plug-in. The command line comes
// in as UTF-16 and is held as UTF-8, so that file names in any script reach
// their files whatever the system's code page.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "tools/soblen-host/applyCommand.h"
#include "tools/soblen-host/cliOptions.h"
#include "tools/soblen-host/infoCommand.h"
#include "tools/soblen-host/modulePath.h"
#include "testhost/systemText.h"

namespace {

int runCommand(const std::vector<std::string>& words) {
    if (words.size() >= 1 && words[0] == "info") return runInfoCommand({words.begin() + 1, words.end()});
    if (words.empty() || words[0] != "apply") {
        std::fputs(usageText, stderr);
        return 2;
    }
    ApplyOptions options;
    std::string error;
    if (!parseApplyOptions({words.begin() + 1, words.end()}, &options, &error)) {
        std::fprintf(stderr, "soblen-host: %s\n%s", error.c_str(), usageText);
        return 2;
    }
    const std::string plugin = options.plugin.empty() ? defaultPluginPath() : options.plugin;
    std::string summary;
    if (!applyToFile(options, plugin, &summary, &error)) {
        std::fprintf(stderr, "soblen-host: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", summary.c_str());
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    useUtf8Console();
    try {
        std::vector<std::string> words;
        for (int i = 1; i < argc; ++i) words.push_back(utf8TextOf(argv[i]));
        return runCommand(words);
    } catch (const std::bad_alloc&) {
        std::fputs("soblen-host: out of memory; no file was written\n", stderr);
        return 1;
    }
}
