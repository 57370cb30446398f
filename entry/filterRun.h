// The steps of a filter run, called by PluginMain with the instance's record.
// Each returns the status the host is to see. All but start take the status
// the call held before them (what attaching the record reported) and return
// it where they have nothing of their own to report; start always reports
// afresh.
#pragma once

#include "entry/globals.h"

// memFullErr when the parameter block is missing and cannot be made.
OSErr prepareRun(Globals* globals);
OSErr doParameters(Globals* globals, OSErr statusBefore);
OSErr doPrepare(Globals* globals, OSErr statusBefore);
OSErr doStart(Globals* globals);
OSErr doContinue(Globals* globals, OSErr statusBefore);
OSErr doFinish(Globals* globals, OSErr statusBefore);
