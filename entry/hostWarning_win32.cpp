/*
 * Builds the message in one length-prefixed buffer, first loaded, then substituted, then shown as
 * a C string.
 */
#include "entry/hostWarning.h"

#include <windows.h>

#include "entry/hostWarningText.h"

void showHostWarning(void* moduleInstance, void* ownerWindow, int32_t stringId, const uint8_t* text0,
                     const uint8_t* text1, const uint8_t* text2) {
    uint8_t message[warningTextSize] = {};
    if (stringId > 0) {
        char loaded[warningTextSize] = {};
        // At most 254 characters and a terminator are copied; a failed load returns 0 and leaves
        // the message empty.
        const int length = LoadStringA(static_cast<HINSTANCE>(moduleInstance), UINT(stringId), loaded, 255);
        appendText(message, reinterpret_cast<const uint8_t*>(loaded), 0, length > 0 ? length : 0);
    }
    substitutePlaceholders(message, text0, text1, text2);
    MessageBoxA(static_cast<HWND>(ownerWindow), reinterpret_cast<const char*>(message + 1), nullptr,
                MB_ICONWARNING | MB_OK);
}
