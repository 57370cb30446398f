/*
 * Receives each call of the host, finds or creates the Globals record behind the data slot, and
 * hands it to the step the selector names. A slot of 0 makes a new record, which prepareRun sets
 * up; later calls only refresh the result and filterRecord pointers, which belong to the current
 * call. Under Fireworks the record is locked before the step and unlocked after it. hostId must be
 * set before the first call, since it chooses between the two ways of keeping the record.
 */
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
    prepareRun(globals);
    return globals;
}

void dispatch(int16_t selector, Globals* globals) {
    switch (selector) {
        case filterSelectorParameters: doParameters(globals); break;
        case filterSelectorPrepare: doPrepare(globals); break;
        case filterSelectorStart: doStart(globals); break;
        case filterSelectorContinue: doContinue(globals); break;
        case filterSelectorFinish: doFinish(globals); break;
        default: setResult(globals, filterBadParameters); break;
    }
}

}  // namespace

extern "C" void PluginMain(int16_t selector, void* hostRecord, intptr_t* data, int16_t* result) {
    // An about call brings an AboutRecord, not a FilterRecord, so it leaves before the cast below
    // and needs no Globals.
    if (selector == filterSelectorAbout) {
        *result = noErr;
        showAboutBox(static_cast<const AboutRecord*>(hostRecord));
        return;
    }
    auto* record = static_cast<FilterRecord*>(hostRecord);
    Globals* globals = nullptr;
    if (hostId == hostFireworks) {
        globals = lockHandleGlobals(result, record, record->handleProcs, sizeof(Globals), data, prepareRun);
        if (globals == nullptr) {
            *result = memFullErr;
            return;
        }
    } else {
        globals = obtainGlobals(record, data, result);
        if (globals == nullptr) {
            *result = memFullErr;
            return;
        }
        // A failed parameter block in prepareRun is reported by start and
        // continue, which cannot run without it.
        *result = noErr;
    }
    // Done on each call ahead of the step, so under Premiere the steps find wholeSize equal to
    // imageSize.
    if (hostId == hostPremiere) record->wholeSize = record->imageSize;
    dispatch(selector, globals);
    if (hostId == hostFireworks) unlockHandleGlobals(record->handleProcs, data);
}
