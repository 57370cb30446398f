// The scripting descriptor as a small text file, for recording a run and
// replaying it later: one numeric item a line, its four-character key, a
// space and its whole decimal value ("Amnt 2"), with the stored type between
// them when it is not an integer ("Amnt doub 2", as scripts store numbers;
// also "shor" and "comp"). Blank lines and lines starting with '#' are
// ignored.
#pragma once

#include <string>
#include <vector>

#include "testhost/descriptorSuites.h"

// False when an item is not numeric or its key is not four printable
// characters; such a descriptor has no text form.
bool formatScriptText(const std::vector<DescriptorItem>& items, std::string* text, std::string* error);

// False with the line and the reason on the first line that is not an item.
bool parseScriptText(const std::string& text, std::vector<DescriptorItem>* items, std::string* error);
