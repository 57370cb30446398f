// What Windows makes of a file name, apart from any file: the parts that
// decide which file a name reaches.
#pragma once

#include <string>

// The last part of a path, after its last slash or backslash.
std::string lastNameOf(const std::string& path);

// The device a path's last part names on Windows (CON, PRN, AUX, NUL, COM1
// to COM9, LPT1 to LPT9, in any letter case, with any extension or trailing
// dots and spaces), in capitals; empty for the name of a file.
std::string deviceNameOf(const std::string& path);
