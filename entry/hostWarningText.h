// The small text routines the host warning is built from. A text is a
// length byte followed by its characters in a buffer of warningTextSize
// bytes; the routines keep a zero byte right after the last character, so a
// text holds at most warningTextMaxLength characters and can be shown as a
// C string from its second byte on. Longer results are cut, silently.
#pragma once

#include <cstdint>

constexpr int32_t warningTextSize = 256;
constexpr int32_t warningTextMaxLength = 254;

// Appends source[start] .. source[start + count - 1]; as much as fits.
void appendText(uint8_t* text, const uint8_t* source, int32_t start, int32_t count);

// Replaces every ^0, ^1 and ^2 of text by replacement text 0, 1 or 2 (a
// length-prefixed text, or null for none, which removes the placeholder). A
// caret before anything else is ordinary text. The replacements themselves
// are not searched for placeholders.
void substitutePlaceholders(uint8_t* text, const uint8_t* replacement0, const uint8_t* replacement1,
                            const uint8_t* replacement2);

// value in base 10, with a minus sign when negative.
void formatInteger(int32_t value, uint8_t* out);

// A value from 0 to below 2^31 with the given number of decimals, rounded
// half up at the first digit beyond them; a last requested digit of 0 is
// dropped once when more than one decimal is asked for, and at least one
// decimal is always written (3.0 with one decimal gives "3.0"). A value
// outside that range gives an empty text.
void formatDecimal(uint8_t* out, double value, int32_t decimals);
