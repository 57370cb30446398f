// Reading and writing the scripting descriptor at start and finish.
#pragma once

#include "entry/globals.h"

void readScriptParameters(Globals* globals);
void writeScriptParameters(Globals* globals);
