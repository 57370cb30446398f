// soblen-host: our command-line host for the plug-in.
#include <cstdio>
#include <string>
#include <vector>

#include "testhost/cli/applyCommand.h"
#include "testhost/cli/cliOptions.h"
#include "testhost/cli/infoCommand.h"
#include "testhost/cli/modulePath.h"

// Exits with 2 and the usage text when the command line is not understood, with 1 when applying
// fails and with 0 on success; info supplies its own status. Errors go to stderr and the summary
// to stdout, so output can be redirected separately.
int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "info") return runInfoCommand({argv + 2, argv + argc});
    if (argc < 2 || std::string(argv[1]) != "apply") {
        std::fputs(usageText, stderr);
        return 2;
    }
    // With no arguments after the command, both ends coincide and the list is empty.
    const std::vector<std::string> arguments(argv + 2, argv + argc);
    ApplyOptions options;
    std::string error;
    if (!parseApplyOptions(arguments, &options, &error)) {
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
