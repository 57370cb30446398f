// Placeholder until the host handle suite is used: every operation takes the
// plug-in's own handle, and the Fireworks record is kept like every other
// host's, at a fixed address in the data slot.
#include "entry/handleServices.h"

#include "entry/globalMemory.h"
#include "entry/pluginHandle.h"

bool handleSuiteUsable(const HandleProcs*) { return false; }

Handle hostNewHandle(const HandleProcs*, int32_t size) { return newPluginHandle(size); }

void hostDisposeHandle(const HandleProcs*, Handle handle) { disposePluginHandle(handle); }

Ptr hostLockHandle(const HandleProcs*, Handle handle, Boolean) {
    return handle ? static_cast<Ptr>(reinterpret_cast<PluginHandleBlock*>(handle)->data) : nullptr;
}

void hostUnlockHandle(const HandleProcs*, Handle) {}

Globals* lockHandleGlobals(int16_t* result, FilterRecord* record, const HandleProcs*, size_t size,
                           intptr_t* data, void (*initialise)(Globals*)) {
    if (*data != 0) {
        auto* globals = reinterpret_cast<Globals*>(*data);
        globals->result = result;
        *result = noErr;
        globals->filterRecord = record;
        return globals;
    }
    auto* globals = static_cast<Globals*>(allocateLockedBlock(size));
    if (globals == nullptr) return nullptr;
    globals->result = result;
    *result = noErr;
    globals->filterRecord = record;
    initialise(globals);
    *data = reinterpret_cast<intptr_t>(globals);
    return globals;
}

void unlockHandleGlobals(const HandleProcs*, intptr_t*) {}
