#pragma once

#include "entry/globals.h"

// Runs the modal parameters dialog; true when the user confirmed (the result
// slot then holds noErr).
bool showParametersDialog(Globals* globals);
