#pragma once

#include "hostapi/pluginHost.h"

// True when the host offers advanceState; otherwise the user has been warned.
bool checkAdvanceState(AdvanceStateProc advanceState, void* moduleInstance);
