// Handle operations over the host's handle suite, falling back to the
// plug-in's own handle when the suite cannot be used, and the Globals record
// that Fireworks keeps in a handle locked only for each call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "entry/globals.h"

bool handleSuiteUsable(const HandleProcs* procs);
Handle hostNewHandle(const HandleProcs* procs, int32_t size);
void hostDisposeHandle(const HandleProcs* procs, Handle handle);
Ptr hostLockHandle(const HandleProcs* procs, Handle handle, Boolean moveHigh);
void hostUnlockHandle(const HandleProcs* procs, Handle handle);

Globals* lockHandleGlobals(int16_t* result, FilterRecord* record, const HandleProcs* procs, size_t size,
                           intptr_t* data, OSErr (*initialise)(Globals*));
void unlockHandleGlobals(const HandleProcs* procs, intptr_t* data);
