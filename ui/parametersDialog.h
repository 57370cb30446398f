#pragma once

#include "entry/globals.h"

// Runs the modal parameters dialog: noErr when the user confirmed,
// userCanceledErr when the dialog was cancelled, closed or not shown at all.
OSErr showParametersDialog(Globals* globals);
