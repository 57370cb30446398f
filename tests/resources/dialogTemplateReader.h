// Reads a dialog template, standard or extended, the way the system's dialog
// manager walks it, and compares it with the expected fields.
#pragma once

#include <string>

#include "tests/resources/expectedResources.h"

// False, with the reason, when the template is cut short, names a menu or a
// window class, or carries bytes after its last item.
bool readDialogTemplate(const ByteString& bytes, DialogFields* dialog, std::string* error);

::testing::AssertionResult matchesDialog(const ByteString& bytes, const DialogFields& expected);
