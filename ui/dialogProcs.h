// The dialog procedures of the module's two dialogs (templates 102 and 101).
#pragma once

#include <windows.h>

INT_PTR CALLBACK parametersDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Places a dialog horizontally centred on the desktop, its top one third of
// the free height down.
void centreOnDesktop(HWND window);
