#include "ui/parameterControls.h"

#include <commctrl.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace {

// At most this many characters of a typed value are read, the terminator
// included: eight digits read as a seven-digit number, which no range takes.
constexpr int typedTextSize = 8;

LRESULT sendTrackbar(HWND dialog, int trackbar, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendDlgItemMessageA(dialog, trackbar, message, wParam, lParam);
}

int rangeMinimum(HWND dialog, int trackbar) { return int(sendTrackbar(dialog, trackbar, TBM_GETRANGEMIN)); }

int rangeMaximum(HWND dialog, int trackbar) { return int(sendTrackbar(dialog, trackbar, TBM_GETRANGEMAX)); }

// Up to the minimum first, then down to the maximum.
int clampInto(int value, int minimum, int maximum) { return std::min(std::max(value, minimum), maximum); }

// Setting the text makes the edit field send EN_CHANGE to the dialog at once.
int showNumber(HWND dialog, int edit, int value) {
    char text[16];
    char* const end = std::to_chars(text, text + sizeof text - 1, value).ptr;
    *end = '\0';
    SetWindowTextA(GetDlgItem(dialog, edit), text);
    return int(end - text);
}

}  // namespace

void setSliderRange(HWND dialog, int trackbar, int minimum, int maximum) {
    sendTrackbar(dialog, trackbar, TBM_SETRANGEMIN, TRUE, minimum);
    sendTrackbar(dialog, trackbar, TBM_SETRANGEMAX, TRUE, maximum);
}

void loadSlider(HWND dialog, int trackbar, int edit, int16_t* field) {
    sendTrackbar(dialog, trackbar, TBM_SETPOS, TRUE, *field);
    const int position = int(sendTrackbar(dialog, trackbar, TBM_GETPOS));
    *field = int16_t(position);
    const int length = showNumber(dialog, edit, position);
    SendDlgItemMessageA(dialog, edit, EM_SETSEL, 0, length);
}

void setSliderValue(HWND dialog, int trackbar, int value, int16_t* field) {
    const int clamped = clampInto(value, rangeMinimum(dialog, trackbar), rangeMaximum(dialog, trackbar));
    sendTrackbar(dialog, trackbar, TBM_SETPOS, TRUE, clamped);
    *field = int16_t(clamped);
}

void setEditValue(HWND dialog, int edit, int value, int minimum, int maximum) {
    const int length = showNumber(dialog, edit, clampInto(value, minimum, maximum));
    SendDlgItemMessageA(dialog, edit, EM_SETSEL, length, length);
}

bool onSliderScrolled(HWND dialog, int trackbar, int edit, int16_t* field) {
    const int16_t position = int16_t(sendTrackbar(dialog, trackbar, TBM_GETPOS));
    if (position == *field) return false;
    // The edit field reports the new text while field still holds the old
    // value; that report stores the value and asks for the render.
    setEditValue(dialog, edit, position, rangeMinimum(dialog, trackbar), rangeMaximum(dialog, trackbar));
    *field = position;
    return true;
}

bool onEditChanged(HWND dialog, int edit, int trackbar, int16_t* field) {
    char text[typedTextSize] = {};
    SendDlgItemMessageA(dialog, edit, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    const int value = std::atoi(text);
    if (value < rangeMinimum(dialog, trackbar) || value > rangeMaximum(dialog, trackbar) || value == *field) {
        return false;
    }
    setSliderValue(dialog, trackbar, value, field);
    *field = int16_t(value);
    return true;
}
