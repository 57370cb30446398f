// Text between our UTF-8 strings and the system's UTF-16 interface, and the
// system's error codes as reasons a person reads.
#pragma once

#include <string>

// Names are held as UTF-8 and handed to the system's wide-character calls,
// so that a name in any script reaches the file it names. Text that is not
// UTF-8 gives an empty result.
std::wstring wideTextOf(const std::string& text);
std::string utf8TextOf(const std::wstring& text);

// A failure code from GetLastError as words ("no such file", "permission
// denied", "disk full"); codes without words of ours get the system's text.
std::string reasonOfSystemError(unsigned long code);

// Standard output and error carry UTF-8; a console shows it as such.
void useUtf8Console();
