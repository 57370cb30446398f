// The steps of a filter run, called by PluginMain with the instance's record.
#pragma once

#include "entry/globals.h"

void prepareRun(Globals* globals);
void doParameters(Globals* globals);
void doPrepare(Globals* globals);
void doStart(Globals* globals);
void doContinue(Globals* globals);
void doFinish(Globals* globals);
