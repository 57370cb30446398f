#include "ui/previewControl.h"

#include "filter/previewState.h"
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

void onMove(HWND hwnd, LPARAM lParam) {
    SetCursor(moveCursor);
    if (dragging != 1) return;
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

void onRelease(HWND hwnd) {
    ReleaseCapture();
    dragging = 0;
    requestFilteredRender(GetParent(hwnd));
}

}  // namespace

void refreshPreview(bool withFilter, Globals* globals, HWND previewFrame) {
    previewState = previewBusy;
    ++rendersRunning;
    renderPreview(globals, withFilter);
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

void requestFilteredRender(HWND dialog) {
    if (previewState == previewIdle) {
        PostMessageW(dialog, msgRenderFiltered, 0, 0);
    } else if (previewState == previewBusy) {
        previewState = previewRestart;
    }
}

bool previewRenderRunning() { return previewState == previewBusy || rendersRunning > 0; }

void onRenderMessage(HWND dialog, UINT message, Globals* globals, int previewFrameId) {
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
        case WM_MOUSEMOVE: onMove(hwnd, lParam); return 1;
        case WM_LBUTTONDOWN: onPress(hwnd, lParam); return 1;
        case WM_LBUTTONUP: onRelease(hwnd); return 1;
        case msgAttachGlobals:
            moveCursor = LoadCursorA(nullptr, IDC_SIZEALL);
            previewGlobals = reinterpret_cast<Globals*>(lParam);
            return 1;
        default: return CallWindowProcW(previousPreviewProc, hwnd, message, wParam, lParam);
    }
}
