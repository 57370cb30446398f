// soblen-host apply: a PNG file filtered by the plug-in, without its dialog,
// with the parameters stored as if an earlier run had left them.
#pragma once

#include <string>

#include "testhost/cli/cliOptions.h"

// False with a message when the file, the module or the run fails; on
// success a one-line summary.
bool applyToFile(const ApplyOptions& options, const std::string& pluginPath, std::string* summary, std::string* error);
