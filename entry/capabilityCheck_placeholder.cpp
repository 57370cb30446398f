// Placeholder until the host warning box exists: only tests the callback and
// shows nothing.
#include "entry/capabilityCheck.h"

bool checkAdvanceState(AdvanceStateProc advanceState, void*) { return advanceState != nullptr; }
