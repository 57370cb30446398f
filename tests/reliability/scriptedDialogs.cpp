// Stand-ins for the Win32 parts of the module in native test programs. The
// parameters dialog does what the real one does when it is confirmed at
// once: the preview's buffers and whole-image request, one quick and one
// filtered render, then OK frees the buffers and reports noErr. The about box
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

OSErr showParametersDialog(Globals* globals) {
    globals->previewRect = previewFrame;
    allocatePreviewBuffers(globals);
    const OSErr delivered = setupPreview(globals);
    const OSErr quick = renderPreview(globals, false, delivered);
    previewState = previewBusy;
    // What the preview met does not end the dialog: OK does.
    renderPreview(globals, true, quick);
    previewState = previewIdle;
    freePreviewBuffers(globals);
    return noErr;
}

void showAboutBox(const AboutRecord*) {}

bool checkAdvanceState(AdvanceStateProc advanceState, void*) { return advanceState != nullptr; }
