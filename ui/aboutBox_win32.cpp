#include "ui/aboutBox.h"

#include "entry/moduleInstance.h"
#include "ui/dialogControls.h"
#include "ui/dialogProcs.h"

namespace {

constexpr int aboutTemplate = 101;
// Line feeds only: the static text breaks its lines at each of them.
constexpr wchar_t aboutText[] = L"Soblen\n\n1.0.3\n\nCopyright (C) 2005 Tarkel\n\nWeighted Soblen Filter";

}  // namespace

INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            SetDlgItemTextW(dialog, idAboutText, aboutText);
            centreOnDesktop(dialog);
            return TRUE;
        // The text passes clicks on to the box, so a click anywhere closes it.
        case WM_LBUTTONDOWN:
        case WM_CLOSE: EndDialog(dialog, LOWORD(wParam)); return TRUE;
        // Enter and Esc arrive as IDOK and IDCANCEL; the box stays.
        case WM_COMMAND: return TRUE;
        default: return FALSE;
    }
}

void showAboutBox(const AboutRecord* about) {
    const HWND owner = about->platformData != nullptr ? static_cast<HWND>(about->platformData->hwnd) : nullptr;
    // The Unicode interface, so that the template's texts are shown as they
    // stand whatever the system's code page.
    DialogBoxParamW(static_cast<HINSTANCE>(pluginInstance), MAKEINTRESOURCEW(aboutTemplate), owner, aboutDialogProc, 0);
}
