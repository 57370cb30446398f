// soblen-host info: what a host sees in a module before it calls it, read
// from the file without running any of its code.
#pragma once

#include <string>
#include <vector>

// A readable description of the module's property lists, the filter a host
// would offer (or why it would not), the version information and the
// scripting terminology. False with a message when the file cannot be read
// or its resources are malformed.
bool describeModule(const std::string& pluginPath, std::string* text, std::string* error);

// The command with the arguments after its name: the description of PATH, or
// of the default module, on standard output. Returns the exit status.
int runInfoCommand(const std::vector<std::string>& arguments);
