// soblen-host apply: a PNG file filtered by the plug-in, with the parameters
// stored as if an earlier run had left them; without its dialog, or with it
// for a person to work.
#pragma once

#include <string>

#include "tools/soblen-host/cliOptions.h"

// False with a message when the file, the module or the run fails; on
// success a one-line summary.
bool applyToFile(const ApplyOptions& options, const std::string& pluginPath, std::string* summary, std::string* error);
