// Stand-ins for the Win32 parts of the module in native test programs. The
// parameters dialog does what the real one does when it is confirmed at
// once: the preview's buffers and whole-image request, one quick and one
// filtered render, then OK frees the buffers and leaves noErr. The about box
// and the warning show nothing.
#include "entry/capabilityCheck.h"
#include "entry/moduleInstance.h"
#include "ui/previewState.h"
#include "preview/previewBuffers.h"
#include "preview/renderer.h"
#include "ui/aboutBox.h"
#include "ui/parametersDialog.h"

void* pluginInstance = nullptr;

namespace {

// The preview frame of template 102 as a 96 dpi screen lays it out.
constexpr Rect previewFrame{11, 11, 115, 107};

}  // namespace

bool showParametersDialog(Globals* globals) {
    globals->previewRect = previewFrame;
    allocatePreviewBuffers(globals);
    setupPreview(globals);
    setResult(globals, renderPreview(globals, false, *globals->result));
    previewState = previewBusy;
    setResult(globals, renderPreview(globals, true, *globals->result));
    previewState = previewIdle;
    setResult(globals, noErr);
    freePreviewBuffers(globals);
    return *globals->result == noErr;
}

void showAboutBox(const AboutRecord*) {}

bool checkAdvanceState(AdvanceStateProc advanceState, void*) { return advanceState != nullptr; }
