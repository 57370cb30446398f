#include <windows.h>

#include "filter/interruptPoll.h"
#include "ui/previewState.h"

namespace {

bool renderIsObsolete() {
    return previewState == previewCancel || previewState == previewRestart || previewState == previewRezoom;
}

}  // namespace

bool pollPreviewInterrupt() {
    if (previewState == previewIdle) return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Taking the quit off the queue would swallow it; the modal loop
            // that owns the thread must still see it once the render unwinds.
            PostQuitMessage(int(message.wParam));
            return true;
        }
        if (message.message == WM_CLOSE) {
            // The dialog is closing: render requests queued behind the close
            // would only start a render on a dialog that is going away.
            MSG pending;
            while (PeekMessageW(&pending, nullptr, msgRenderFiltered, msgRenderQuick, PM_REMOVE)) {}
            PostMessageW(message.hwnd, WM_CLOSE, 0, 0);
            return true;
        }
        // The dialog's own keyboard handling, as its modal loop would give
        // it: Enter and Esc reach it as OK and Cancel, which wait for the
        // render to stop, and Tab moves the focus.
        const auto dialog = static_cast<HWND>(previewDialogWindow);
        if (dialog == nullptr || !IsDialogMessageW(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (renderIsObsolete()) return true;
    }
    return false;
}
