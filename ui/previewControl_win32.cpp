#include "ui/previewControl.h"

#include "ui/previewState.h"
#include "preview/geometry.h"
#include "preview/previewPaint.h"
#include "preview/renderer.h"

namespace {

// One preview control at a time, on the host's thread.
WNDPROC previousPreviewProc = nullptr;
Globals* previewGlobals = nullptr;
HCURSOR moveCursor = nullptr;
int32_t dragging = 0;
int16_t lastMouseH = 0;
int16_t lastMouseV = 0;
// Renders on the stack. previewState is one value, so a render nested in
// another's poll leaves it idle while the outer one still runs.
int32_t rendersRunning = 0;
// The status of the last render that ran a filter pass (at first, of the
// preview's request for the image): what a render that runs none keeps, and
// whether a view outside the filter rectangle shows the output.
OSErr previewStatus = noErr;

void invalidateFrame(HWND previewFrame) {
    RECT frame{};
    GetWindowRect(previewFrame, &frame);
    POINT topLeft{frame.left, frame.top};
    POINT bottomRight{frame.right, frame.bottom};
    ScreenToClient(previewFrame, &topLeft);
    ScreenToClient(previewFrame, &bottomRight);
    const RECT client{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    InvalidateRect(previewFrame, &client, FALSE);
}

// A press, and the second press of a double click (the static control's
// class asks for double clicks), starts a drag.
void onPress(HWND hwnd, LPARAM lParam) {
    SetCursor(moveCursor);
    // Only a running render is stopped: a press on an idle preview that left
    // previewCancel behind would swallow every later render request.
    if (previewState == previewBusy) previewState = previewCancel;
    SetCapture(hwnd);
    lastMouseH = int16_t(LOWORD(lParam));
    lastMouseV = int16_t(HIWORD(lParam));
    dragging = 1;
}

void endDrag(HWND hwnd) {
    dragging = 0;
    // Clearing the flag first: losing the capture here reports back to us.
    if (GetCapture() == hwnd) ReleaseCapture();
    requestFilteredRender(GetParent(hwnd));
}

void onMove(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    SetCursor(moveCursor);
    if (dragging != 1) return;
    // The button came up where the control did not hear it.
    if ((wParam & MK_LBUTTON) == 0) {
        endDrag(hwnd);
        return;
    }
    const int16_t h = int16_t(LOWORD(lParam));
    const int16_t v = int16_t(HIWORD(lParam));
    panView(previewGlobals, int32_t(h) - lastMouseH, int32_t(v) - lastMouseV);
    lastMouseV = v;
    lastMouseH = h;
    if (previewState == previewBusy) {
        // A render started while the button was held (by a typed value):
        // like the press, the drag stops it; the next step or the release
        // shows the moved view.
        previewState = previewCancel;
        return;
    }
    refreshPreview(false, previewGlobals, hwnd);
}

// The release asks for a filtered render whether or not the pointer moved.
void onRelease(HWND hwnd) {
    dragging = 0;
    ReleaseCapture();
    requestFilteredRender(GetParent(hwnd));
}

// Another window took the mouse (a menu, a switch to another program, the
// dialog going away): the drag is over.
void onCaptureLost(HWND hwnd) {
    if (dragging == 1) endDrag(hwnd);
}

}  // namespace

void refreshPreview(bool withFilter, Globals* globals, HWND previewFrame) {
    previewState = previewBusy;
    ++rendersRunning;
    const OSErr statusBefore = previewStatus;
    // A render nested in this one's poll finds its pass under way, which
    // has not failed.
    if (withFilter) previewStatus = noErr;
    previewStatus = renderPreview(globals, withFilter, statusBefore);
    --rendersRunning;
    invalidateFrame(previewFrame);
    const HWND dialog = GetParent(previewFrame);
    if (previewState == previewRestart) {
        PostMessageW(dialog, msgRenderFiltered, 0, 0);
    } else if (previewState == previewRezoom) {
        PostMessageW(dialog, msgRenderQuick, 0, 0);
        PostMessageW(dialog, msgRenderFiltered, 0, 0);
    }
    previewState = previewIdle;
}

void resetPreviewStatus(OSErr status) { previewStatus = status; }

void requestFilteredRender(HWND dialog) {
    if (previewState == previewIdle) {
        PostMessageW(dialog, msgRenderFiltered, 0, 0);
    } else if (previewState == previewBusy) {
        previewState = previewRestart;
    }
}

bool previewRenderRunning() { return previewState == previewBusy || rendersRunning > 0; }

void onRenderMessage(HWND dialog, UINT message, Globals* globals, int previewFrameId) {
    // A request that the poll finds while a render runs is not nested in it:
    // a render nested there would leave the outer one to resume with the
    // values of its start and overwrite the picture. It stops the running
    // render instead, which then posts what the request asked for.
    if (previewRenderRunning()) {
        if (previewState == previewBusy) previewState = message == msgRenderQuick ? previewRezoom : previewRestart;
        return;
    }
    MSG duplicate;
    while (PeekMessageW(&duplicate, nullptr, message, message, PM_REMOVE)) {}
    refreshPreview(message == msgRenderFiltered, globals, GetDlgItem(dialog, previewFrameId));
}

void attachPreviewControl(HWND dialog, int controlId, WPARAM wParam, LPARAM lParam) {
    const HWND control = GetDlgItem(dialog, controlId);
    previousPreviewProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC));
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&previewControlProc));
    SendMessageW(control, msgAttachGlobals, wParam, lParam);
}

LRESULT CALLBACK previewControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: paintPreview(previewGlobals, hwnd); return 1;
        case WM_SETCURSOR: SetCursor(moveCursor); return 1;
        case WM_MOUSEMOVE: onMove(hwnd, wParam, lParam); return 1;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: onPress(hwnd, lParam); return 1;
        case WM_LBUTTONUP: onRelease(hwnd); return 1;
        case WM_CAPTURECHANGED: onCaptureLost(hwnd); return 0;
        case msgAttachGlobals:
            moveCursor = LoadCursorA(nullptr, IDC_SIZEALL);
            previewGlobals = reinterpret_cast<Globals*>(lParam);
            // Every dialog starts with no drag, whatever the last one left.
            dragging = 0;
            lastMouseH = 0;
            lastMouseV = 0;
            return 1;
        default: return CallWindowProcW(previousPreviewProc, hwnd, message, wParam, lParam);
    }
}
