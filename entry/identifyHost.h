#pragma once

#include "entry/globals.h"

// The host, from the file name of its executable (compared byte for byte).
HostId identifyHost(const char* fileName);

// The text behind the last backslash of a path, or the whole path.
const char* fileNameOfPath(const char* path);
