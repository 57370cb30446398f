#include "ui/parameterControls.h"

#include <commctrl.h>

#include <algorithm>
#include <charconv>
#include <iterator>

namespace {

// At most this many characters of a typed value are read, the terminator
// included: eight digits read as a seven-digit number, which no range takes.
constexpr int typedTextSize = 8;

LRESULT sendTrackbar(HWND dialog, int trackbar, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendDlgItemMessageW(dialog, trackbar, message, wParam, lParam);
}

int rangeMinimum(HWND dialog, int trackbar) { return int(sendTrackbar(dialog, trackbar, TBM_GETRANGEMIN)); }

int rangeMaximum(HWND dialog, int trackbar) { return int(sendTrackbar(dialog, trackbar, TBM_GETRANGEMAX)); }

// Up to the minimum first, then down to the maximum.
int clampInto(int value, int minimum, int maximum) { return std::min(std::max(value, minimum), maximum); }

bool isBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

// The leading decimal number of text: blanks, a sign, then digits, read up
// to the first other character. False when no digit comes.
bool leadingNumber(const wchar_t* text, int* value) {
    while (isBlank(*text)) ++text;
    const bool negative = *text == L'-';
    if (*text == L'-' || *text == L'+') ++text;
    if (*text < L'0' || *text > L'9') return false;
    int magnitude = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text) magnitude = magnitude * 10 + (*text - L'0');
    *value = negative ? -magnitude : magnitude;
    return true;
}

bool typedNumber(HWND dialog, int edit, int* value) {
    wchar_t text[typedTextSize] = {};
    SendDlgItemMessageW(dialog, edit, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
    return leadingNumber(text, value);
}

// Decimal digits without the printf family, which the module does not carry.
int formatNumber(wchar_t (&text)[16], int value) {
    char digits[16];
    const int length = int(std::to_chars(digits, digits + sizeof digits - 1, value).ptr - digits);
    std::copy(digits, digits + length, text);
    text[length] = L'\0';
    return length;
}

// Setting the text makes the edit field send EN_CHANGE to the dialog at once.
int showNumber(HWND dialog, int edit, int value) {
    wchar_t text[16];
    const int length = formatNumber(text, value);
    SetWindowTextW(GetDlgItem(dialog, edit), text);
    return length;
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
    SendDlgItemMessageW(dialog, edit, EM_SETSEL, 0, length);
}

void setSliderValue(HWND dialog, int trackbar, int value, int16_t* field) {
    const int clamped = clampInto(value, rangeMinimum(dialog, trackbar), rangeMaximum(dialog, trackbar));
    sendTrackbar(dialog, trackbar, TBM_SETPOS, TRUE, clamped);
    *field = int16_t(clamped);
}

void setEditValue(HWND dialog, int edit, int value, int minimum, int maximum) {
    const int length = showNumber(dialog, edit, clampInto(value, minimum, maximum));
    SendDlgItemMessageW(dialog, edit, EM_SETSEL, length, length);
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
    int value = 0;
    if (!typedNumber(dialog, edit, &value)) return false;
    // Clamped as OK would clamp it, so that the trackbar and the preview show
    // what OK applies while the text is still being typed.
    const int clamped = clampInto(value, rangeMinimum(dialog, trackbar), rangeMaximum(dialog, trackbar));
    if (clamped == *field) return false;
    setSliderValue(dialog, trackbar, clamped, field);
    return true;
}

bool confirmEditValue(HWND dialog, int edit, int trackbar, int16_t* field) {
    const bool changed = onEditChanged(dialog, edit, trackbar, field);
    wchar_t shown[64] = {};
    GetWindowTextW(GetDlgItem(dialog, edit), shown, int(std::size(shown)));
    wchar_t inForce[16];
    formatNumber(inForce, *field);
    // Only a text that differs is replaced, so that a field showing the value
    // keeps its caret and selection.
    if (std::wcscmp(shown, inForce) != 0) showNumber(dialog, edit, *field);
    return changed;
}
