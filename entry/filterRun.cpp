/*
 * Carries one filter run from parameter set-up to the saved scripting values, with its state in
 * the Globals record and the host's FilterRecord. Start settles the parameters, through the dialog
 * if one is due, and has the host deliver pixels by calling advanceState. Continue then runs the
 * pass over those buffers and empties the request. The parameter block must exist before
 * scripting, the dialog or the pass touches it, so start prepares the record again and later steps
 * test for the block.
 */
#include "entry/filterRun.h"

#include "entry/capabilityCheck.h"
#include "entry/moduleInstance.h"
#include "entry/pluginHandle.h"
#include "filter/filterPass.h"
#include "scripting/scriptParameters.h"
#include "ui/parametersDialog.h"

namespace {

constexpr Fixed fixedOne = 0x10000;
constexpr int16_t fullPadding = 255;

// Three empty rectangles tell the host that no more pixels are wanted, which ends its round of
// continue calls.
void emptyRequest(FilterRecord* record) {
    record->inRect = Rect{0, 0, 0, 0};
    record->outRect = record->inRect;
    record->maskRect = record->inRect;
}

void requestFilterRect(Globals* globals) {
    FilterRecord* record = globals->filterRecord;
    record->inputRate = fixedOne;
    record->maskRate = fixedOne;
    record->outLoPlane = 0;
    record->inLoPlane = 0;
    // Planes count from 0 and the high plane is included: 3 planes are requested as 0 to 2.
    record->outHiPlane = int16_t(record->planes - 1);
    record->inHiPlane = record->outHiPlane;
    record->inputPadding = fullPadding;
    record->outputPadding = fullPadding;
    record->maskPadding = fullPadding;
    record->inRect = record->filterRect;
    record->outRect = record->inRect;
    record->maskRect = record->inRect;
    const Rect& f = record->filterRect;
    // The area is relative to the requested rectangle: top 10, left 20, bottom 110, right 220
    // gives {0, 0, 100, 200}.
    globals->filterArea = Rect{0, 0, int16_t(f.bottom - f.top), int16_t(f.right - f.left)};
}

}  // namespace

OSErr prepareRun(Globals* globals) {
    FilterRecord* record = globals->filterRecord;
    record->supportsPadding = false;
    globals->previewPixels = nullptr;
    globals->previewMask = nullptr;
    globals->transparencyPlane = nullptr;
    globals->hasTransparency =
        int16_t((record->planes == 3 || record->planes == 1) && record->inTransparencyMask != 0);
    // Defaults go only into a newly made block; an existing handle keeps its values from earlier
    // runs.
    if (record->parameters == nullptr) {
        record->parameters = newPluginHandle(sizeof(FilterParameters));
        if (record->parameters == nullptr) return memFullErr;
        *parameterBlock(record) = FilterParameters{defaultAmount, defaultWeight, defaultThreshold};
    }
    return noErr;
}

OSErr doParameters(Globals* globals, OSErr statusBefore) {
    const OSErr prepared = prepareRun(globals);
    globals->queryForParameters = 1;
    return prepared != noErr ? prepared : statusBefore;
}

OSErr doPrepare(Globals* globals, OSErr statusBefore) {
    globals->filterRecord->bufferSpace = 0;
    globals->filterRecord->maxSpace = 0;
    return statusBefore;
}

OSErr doStart(Globals* globals) {
    FilterRecord* record = globals->filterRecord;
    if (!checkAdvanceState(record->advanceState, pluginInstance)) {
        emptyRequest(record);
        return userCanceledErr;
    }
    // Scripting, the dialog and the pass all work on the parameter block;
    // without one the run cannot go on, which the test below finds.
    prepareRun(globals);
    if (parameterBlock(record) == nullptr) {
        emptyRequest(record);
        return memFullErr;
    }
    // A descriptor that cannot be read fails nothing: the dialog or the
    // host's answer to the request is the status of the start.
    readScriptParameters(globals, noErr);
    if (globals->queryForParameters != 0) {
        // Cleared before the dialog opens, so even a cancelled dialog uses up the request and a
        // later start without a parameters step runs without asking.
        globals->queryForParameters = 0;
        const OSErr confirmed = showParametersDialog(globals);
        if (confirmed != noErr) {
            emptyRequest(record);
            return confirmed;
        }
        globals->filterArea = record->filterRect;
    } else {
        requestFilterRect(globals);
    }
    const OSErr delivered = record->advanceState();
    if (delivered != noErr) emptyRequest(record);
    return delivered;
}

OSErr doContinue(Globals* globals, OSErr statusBefore) {
    FilterRecord* record = globals->filterRecord;
    OSErr status = statusBefore;
    // An empty filter rectangle skips the pass and its buffer checks, leaving statusBefore as the
    // result.
    if (!rectIsEmpty(record->filterRect)) {
        if (parameterBlock(record) == nullptr) {
            status = memFullErr;
        } else if (record->inData == nullptr || record->outData == nullptr) {
            // The host answered the request without its buffers: there is
            // nothing to read, and nowhere to write.
            status = filterBadParameters;
        } else {
            status = runFilterPass(globals, statusBefore);
        }
    }
    // Reached after failures too, so a failed pass does not leave a request standing.
    emptyRequest(record);
    return status;
}

OSErr doFinish(Globals* globals, OSErr statusBefore) {
    if (parameterBlock(globals->filterRecord) != nullptr) writeScriptParameters(globals);
    return statusBefore;
}
