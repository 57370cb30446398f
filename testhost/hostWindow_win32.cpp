/*
 * Creates the host's window and routes its messages. The window procedure passes dialog idle
 * notices and posted steps to the dialog driver and leaves the rest to Windows. Creation registers
 * the controls and window class first, then publishes the handle in hostMainWindow.
 */
#include "testhost/hostWindow.h"

#include <commctrl.h>

#include "testhost/dialogDriver.h"
#include "testhost/hostRecord.h"

namespace {

constexpr char hostWindowClass[] = "SoblenHostWindow";

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
        dialogWentIdle(reinterpret_cast<HWND>(lParam));
        return 0;
    }
    if (message == msgHostStep) {
        takePostedStep();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND createHostWindow() {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = hostWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = hostWindowClass;
    RegisterClassA(&windowClass);
    const HWND window = CreateWindowExA(0, hostWindowClass, "Soblen host", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                                        nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    hostMainWindow = window;
    watchDialogWindows();
    return window;
}

}  // namespace

HWND openHostWindow() {
    // The static is initialised on the first call only, so later calls return the same handle,
    // even a null one.
    static const HWND window = createHostWindow();
    return window;
}
