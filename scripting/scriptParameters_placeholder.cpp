// Placeholder until scripting exists: reads and writes no descriptor, so the
// dialog follows queryForParameters alone.
#include "scripting/scriptParameters.h"

void readScriptParameters(Globals*) {}
void writeScriptParameters(Globals*) {}
