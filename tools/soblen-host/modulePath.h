#pragma once

#include <string>

// Soblen.8bf beside the running program, or else in the folder above it
// (where the build puts it).
std::string defaultPluginPath();
