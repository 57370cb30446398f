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
    record->outHiPlane = int16_t(record->planes - 1);
    record->inHiPlane = record->outHiPlane;
    record->inputPadding = fullPadding;
    record->outputPadding = fullPadding;
    record->maskPadding = fullPadding;
    record->inRect = record->filterRect;
    record->outRect = record->inRect;
    record->maskRect = record->inRect;
    const Rect& f = record->filterRect;
    globals->filterArea = Rect{0, 0, int16_t(f.bottom - f.top), int16_t(f.right - f.left)};
}

}  // namespace

void prepareRun(Globals* globals) {
    FilterRecord* record = globals->filterRecord;
    record->supportsPadding = false;
    globals->previewPixels = nullptr;
    globals->previewMask = nullptr;
    globals->transparencyPlane = nullptr;
    globals->hasTransparency =
        int16_t((record->planes == 3 || record->planes == 1) && record->inTransparencyMask != 0);
    if (record->parameters == nullptr) {
        record->parameters = newPluginHandle(sizeof(FilterParameters));
        if (record->parameters != nullptr) {
            *parameterBlock(record) = FilterParameters{defaultAmount, defaultWeight, defaultThreshold};
        } else {
            setResult(globals, memFullErr);
        }
    }
}

void doParameters(Globals* globals) {
    prepareRun(globals);
    globals->queryForParameters = 1;
}

void doPrepare(Globals* globals) {
    globals->filterRecord->bufferSpace = 0;
    globals->filterRecord->maxSpace = 0;
}

void doStart(Globals* globals) {
    FilterRecord* record = globals->filterRecord;
    setResult(globals, noErr);
    if (!checkAdvanceState(record->advanceState, pluginInstance)) {
        setResult(globals, userCanceledErr);
        emptyRequest(record);
        return;
    }
    prepareRun(globals);
    // Scripting, the dialog and the pass all work on the parameter block;
    // without one the run cannot go on.
    if (parameterBlock(record) == nullptr) {
        setResult(globals, memFullErr);
        emptyRequest(record);
        return;
    }
    readScriptParameters(globals);
    if (globals->queryForParameters != 0) {
        globals->queryForParameters = 0;
        if (!showParametersDialog(globals)) {
            emptyRequest(record);
            return;
        }
        globals->filterArea = record->filterRect;
    } else {
        requestFilterRect(globals);
    }
    const OSErr delivered = record->advanceState();
    setResult(globals, delivered);
    if (delivered != noErr) emptyRequest(record);
}

void doContinue(Globals* globals) {
    FilterRecord* record = globals->filterRecord;
    if (!rectIsEmpty(record->filterRect)) {
        if (parameterBlock(record) == nullptr) {
            setResult(globals, memFullErr);
        } else if (record->inData == nullptr || record->outData == nullptr) {
            // The host answered the request without its buffers: there is
            // nothing to read, and nowhere to write.
            setResult(globals, filterBadParameters);
        } else {
            setResult(globals, runFilterPass(globals, *globals->result));
        }
    }
    emptyRequest(record);
}

void doFinish(Globals* globals) {
    if (parameterBlock(globals->filterRecord) == nullptr) return;
    writeScriptParameters(globals);
}
