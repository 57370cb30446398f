#include "entry/pluginMain.h"

#include "entry/filterRun.h"
#include "entry/globalMemory.h"
#include "entry/globals.h"
#include "entry/handleServices.h"
#include "ui/aboutBox.h"

namespace {

// The record of every host but Fireworks: zero-filled, locked for the life
// of the process, its address kept in the host's data slot.
Globals* obtainGlobals(FilterRecord* record, intptr_t* data, int16_t* result) {
    if (*data != 0) {
        auto* globals = reinterpret_cast<Globals*>(*data);
        globals->result = result;
        globals->filterRecord = record;
        return globals;
    }
    auto* globals = static_cast<Globals*>(allocateLockedBlock(sizeof(Globals)));
    if (globals == nullptr) return nullptr;
    *data = reinterpret_cast<intptr_t>(globals);
    globals->result = result;
    globals->filterRecord = record;
    // A parameter block that cannot be made here is reported by the steps
    // that cannot run without it.
    prepareRun(globals);
    return globals;
}

OSErr dispatch(int16_t selector, Globals* globals, OSErr attached) {
    switch (selector) {
        case filterSelectorParameters: return doParameters(globals, attached);
        case filterSelectorPrepare: return doPrepare(globals, attached);
        case filterSelectorStart: return doStart(globals);
        case filterSelectorContinue: return doContinue(globals, attached);
        case filterSelectorFinish: return doFinish(globals, attached);
        default: return filterBadParameters;
    }
}

// The status of one call of the host's.
OSErr callStatus(int16_t selector, void* hostRecord, intptr_t* data, int16_t* result) {
    if (selector == filterSelectorAbout) {
        showAboutBox(static_cast<const AboutRecord*>(hostRecord));
        return noErr;
    }
    auto* record = static_cast<FilterRecord*>(hostRecord);
    Globals* globals = nullptr;
    OSErr attached = noErr;
    if (hostId == hostFireworks) {
        // It leaves noErr in the slot, or the failure of a new record's
        // parameter block, which stands unless the step fails otherwise.
        globals = lockHandleGlobals(result, record, record->handleProcs, sizeof(Globals), data, prepareRun);
        if (globals != nullptr) attached = *result;
    } else {
        globals = obtainGlobals(record, data, result);
    }
    if (globals == nullptr) return memFullErr;
    if (hostId == hostPremiere) record->wholeSize = record->imageSize;
    const OSErr status = dispatch(selector, globals, attached);
    if (hostId == hostFireworks) unlockHandleGlobals(record->handleProcs, data);
    return status;
}

}  // namespace

// Every call's status is written here, the status the host reads; only
// Fireworks' record, attached by lockHandleGlobals, has the slot filled first.
extern "C" void PluginMain(int16_t selector, void* hostRecord, intptr_t* data, int16_t* result) {
    *result = callStatus(selector, hostRecord, data, result);
}
