/*
 * Works out a window's new position from screen rectangles, keeping its size.
 */
#include "ui/dialogProcs.h"

void centreOnDesktop(HWND window) {
    RECT desktop{};
    RECT own{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    GetWindowRect(window, &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    const int x = (desktop.left + desktop.right - width) / 2;
    // Desktop 0 to 1080 and height 480 give 600 / 3 = 200.
    const int y = (desktop.top + desktop.bottom - height) / 3;
    SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER);
}
