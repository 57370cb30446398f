#include "ui/parametersDialog.h"

#include <algorithm>
#include <charconv>

#include "entry/moduleInstance.h"
#include "ui/previewState.h"
#include "preview/previewBuffers.h"
#include "preview/previewPaint.h"
#include "ui/dialogControls.h"
#include "ui/dialogProcs.h"
#include "ui/parameterControls.h"
#include "ui/previewControl.h"
#include "ui/zoomSteps.h"

namespace {

constexpr int parametersTemplate = 102;
constexpr wchar_t dialogTitle[] = L"Soblen 1.0.3";

struct ParameterControl {
    int label;
    const wchar_t* name;
    int edit;
    int trackbar;
    int minimum;
    int maximum;
    int16_t FilterParameters::*field;
};

const ParameterControl parameterControls[] = {
    {idAmountLabel, L"Amount", idAmountEdit, idAmountSlider, 1, 3, &FilterParameters::amount},
    {idWeightLabel, L"Weight", idWeightEdit, idWeightSlider, 0, 100, &FilterParameters::weight},
    {idThresholdLabel, L"Threshold", idThresholdEdit, idThresholdSlider, 0, 255, &FilterParameters::threshold},
};

// The one parameters dialog, on the host's thread.
Globals* dialogGlobals = nullptr;
// How the dialog ended: set by OK and by every cancelling end.
OSErr dialogEnd = userCanceledErr;
FilterParameters savedParameters{};
// From WM_INITDIALOG until one of the dialog's ends. The controls still
// report while the dialog goes away (an edit field losing the focus), and
// nothing they report may change the values an end has settled.
bool dialogOpen = false;

int16_t* parameterField(const ParameterControl& control) {
    return &(parameterBlock(dialogGlobals->filterRecord)->*control.field);
}

const ParameterControl* controlWithEdit(int id) {
    for (const ParameterControl& control : parameterControls) {
        if (control.edit == id) return &control;
    }
    return nullptr;
}

const ParameterControl* controlWithTrackbar(int id) {
    for (const ParameterControl& control : parameterControls) {
        if (control.trackbar == id) return &control;
    }
    return nullptr;
}

HWND previewFrameOf(HWND dialog) { return GetDlgItem(dialog, idPreviewFrame); }

// OK confirms what the fields hold, as leaving each field would.
void confirmTypedValues(HWND dialog) {
    for (const ParameterControl& control : parameterControls) {
        confirmEditValue(dialog, control.edit, control.trackbar, parameterField(control));
    }
}

void confirmEnd(HWND dialog) {
    confirmTypedValues(dialog);
    dialogEnd = noErr;
    freePreviewBuffers(dialogGlobals);
    dialogOpen = false;
    EndDialog(dialog, IDOK);
}

// What cancelling undoes: the values of the moment the dialog opened come
// back, and the run is not to go on.
void cancelRun() {
    dialogEnd = userCanceledErr;
    *parameterBlock(dialogGlobals->filterRecord) = savedParameters;
    freePreviewBuffers(dialogGlobals);
    dialogOpen = false;
}

void cancelEnd(HWND dialog, INT_PTR code) {
    cancelRun();
    EndDialog(dialog, code);
}

// An end frees the buffers a render works in, so while one is on the stack
// (even below a nested render that has set previewState back to idle) the
// end waits: the render is told to stop, and the same message comes back
// once it has unwound.
bool postponedWhileRendering(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!previewRenderRunning()) return false;
    previewState = previewCancel;
    PostMessageW(dialog, message, wParam, lParam);
    return true;
}

BOOL onInitDialog(HWND dialog, WPARAM wParam, LPARAM lParam) {
    auto* globals = reinterpret_cast<Globals*>(lParam);
    savedParameters = *parameterBlock(globals->filterRecord);
    dialogGlobals = globals;
    dialogOpen = true;
    previewDialogWindow = dialog;
    SetWindowTextW(dialog, dialogTitle);
    centreOnDesktop(dialog);
    attachPreviewControl(dialog, idPreviewFrame, wParam, lParam);
    locatePreviewFrame(dialog, idPreviewFrame, &globals->previewRect);
    allocatePreviewBuffers(globals);
    resetPreviewStatus(setupPreview(globals));
    for (const ParameterControl& control : parameterControls) {
        SendDlgItemMessageW(dialog, control.label, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(control.name));
        setSliderRange(dialog, control.trackbar, control.minimum, control.maximum);
        loadSlider(dialog, control.trackbar, control.edit, parameterField(control));
    }
    refreshPreview(false, dialogGlobals, previewFrameOf(dialog));
    requestFilteredRender(dialog);
    return TRUE;
}

BOOL onZoom(HWND dialog, int32_t step) {
    const int16_t level = steppedZoomLevel(dialogGlobals, step);
    if (level == dialogGlobals->zoomLevel) return TRUE;
    dialogGlobals->zoomLevel = level;
    char digits[16];
    char* const end = std::to_chars(digits, digits + sizeof digits - 2, zoomPercent(dialogGlobals)).ptr;
    *end = '%';
    wchar_t label[16];
    std::fill(std::copy(digits, end + 1, label), label + 16, L'\0');
    SendDlgItemMessageW(dialog, idZoomLabel, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(label));
    if (previewState == previewBusy) {
        previewState = previewRezoom;
        return FALSE;
    }
    refreshPreview(false, dialogGlobals, previewFrameOf(dialog));
    refreshPreview(true, dialogGlobals, previewFrameOf(dialog));
    return TRUE;
}

BOOL onCommand(HWND dialog, WPARAM wParam, LPARAM lParam) {
    const int id = int16_t(LOWORD(wParam));
    const bool clicked = HIWORD(wParam) == 0;
    switch (id) {
        case IDOK:
            if (!clicked) return FALSE;
            if (!postponedWhileRendering(dialog, WM_COMMAND, wParam, lParam)) confirmEnd(dialog);
            return TRUE;
        case IDCANCEL:
            if (!clicked) return FALSE;
            if (!postponedWhileRendering(dialog, WM_COMMAND, wParam, lParam)) cancelEnd(dialog, IDCANCEL);
            return TRUE;
        case idZoomIn: return clicked ? onZoom(dialog, -1) : FALSE;
        case idZoomOut: return clicked ? onZoom(dialog, +1) : FALSE;
        default: break;
    }
    const ParameterControl* control = controlWithEdit(id);
    if (control == nullptr) return FALSE;
    // Leaving a field confirms its text; every other report is typing.
    const bool changed = HIWORD(wParam) == EN_KILLFOCUS
                             ? confirmEditValue(dialog, control->edit, control->trackbar, parameterField(*control))
                             : onEditChanged(dialog, control->edit, control->trackbar, parameterField(*control));
    if (!changed) return FALSE;
    requestFilteredRender(dialog);
    return TRUE;
}

BOOL onScroll(HWND dialog, LPARAM lParam) {
    const int id = int16_t(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
    const ParameterControl* control = controlWithTrackbar(id);
    if (control == nullptr) return FALSE;
    return onSliderScrolled(dialog, control->trackbar, control->edit, parameterField(*control));
}

BOOL onClose(HWND dialog, WPARAM wParam, LPARAM lParam) {
    if (postponedWhileRendering(dialog, WM_CLOSE, wParam, lParam)) return FALSE;
    cancelEnd(dialog, LOWORD(wParam));
    return TRUE;
}

}  // namespace

INT_PTR CALLBACK parametersDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return onInitDialog(dialog, wParam, lParam);
    if (!dialogOpen) return FALSE;
    switch (message) {
        case WM_COMMAND: return onCommand(dialog, wParam, lParam);
        case WM_HSCROLL: return onScroll(dialog, lParam);
        case WM_CLOSE: return onClose(dialog, wParam, lParam);
        case msgRenderFiltered:
        case msgRenderQuick: onRenderMessage(dialog, message, dialogGlobals, idPreviewFrame); return TRUE;
        default: return FALSE;
    }
}

OSErr showParametersDialog(Globals* globals) {
    const FilterRecord* record = globals->filterRecord;
    const HWND owner = record->platformData != nullptr ? static_cast<HWND>(record->platformData->hwnd) : nullptr;
    dialogGlobals = nullptr;
    dialogOpen = false;
    dialogEnd = userCanceledErr;
    // The Unicode interface, so that the template's captions are shown as
    // they stand whatever the system's code page.
    DialogBoxParamW(static_cast<HINSTANCE>(pluginInstance), MAKEINTRESOURCEW(parametersTemplate), owner,
                    parametersDialogProc, reinterpret_cast<LPARAM>(globals));
    if (dialogGlobals != globals) {
        // No dialog came up (a missing control class, an unusable owner):
        // the user confirmed nothing, so nothing is filtered.
        dialogEnd = userCanceledErr;
    } else if (dialogOpen) {
        // The modal loop was ended from outside, by a WM_QUIT: as cancelled.
        cancelRun();
    }
    previewState = previewIdle;
    previewDialogWindow = nullptr;
    dialogGlobals = nullptr;
    dialogOpen = false;
    return dialogEnd;
}
