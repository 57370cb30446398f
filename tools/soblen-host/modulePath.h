#pragma once

#include <string>

// Soblen.8bf beside the running program, or in a "Soblen (64-bit)" folder
// (or 32-bit, the host's own width) beside it or beside its folder, as the
// release archive has it; or else in the folder above it (where the build
// puts it).
std::string defaultPluginPath();
