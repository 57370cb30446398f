// The trackbar and edit field pairs of the parameters dialog. Each works on
// one int16 field of the FilterParameters block, in place.
#pragma once

#include <windows.h>

#include <cstdint>

void setSliderRange(HWND dialog, int trackbar, int minimum, int maximum);

// Moves the trackbar to the stored value, which it clamps into its range,
// stores the clamped value back and shows it in the edit field, selected.
void loadSlider(HWND dialog, int trackbar, int edit, int16_t* field);

// value clamped into the trackbar's range, shown by the trackbar and stored;
// the trackbar sends no scroll notification for it.
void setSliderValue(HWND dialog, int trackbar, int value, int16_t* field);

// value clamped into [minimum, maximum] as the edit text, caret at its end.
void setEditValue(HWND dialog, int edit, int value, int minimum, int maximum);

// A scroll of the trackbar: true when it changed the parameter. The new
// text of the edit field makes the field report the change first.
bool onSliderScrolled(HWND dialog, int trackbar, int edit, int16_t* field);

// A change of the edit text: its leading number (of the first seven
// characters), clamped into the trackbar's range, is stored and shown by the
// trackbar; true when that changed the parameter. The field goes on showing
// the text as typed, so that it can still be edited; text without a number
// changes nothing.
bool onEditChanged(HWND dialog, int edit, int trackbar, int16_t* field);

// The typed text confirmed (the field loses the focus, or OK): taken as
// onEditChanged takes it, then the field shows the value in force. True when
// the value changed.
bool confirmEditValue(HWND dialog, int edit, int trackbar, int16_t* field);
