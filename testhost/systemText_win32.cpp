/*
 * Converts text by asking the system twice, first for the length and then for the characters, and
 * turns error codes into short reasons. Common codes have fixed words here; the others take the
 * system's own message, which comes as UTF-16 and goes through utf8TextOf.
 */
#include "testhost/systemText.h"

#include <windows.h>

std::wstring wideTextOf(const std::string& text) {
    if (text.empty()) return {};
    // MB_ERR_INVALID_CHARS makes malformed UTF-8 fail with length 0. Without it the bad bytes
    // would be replaced, and the name could reach a different file. Passing the size means that no
    // terminator is counted and that zero characters inside the text are kept.
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), &wide[0], length);
    return wide;
}

std::string utf8TextOf(const std::wstring& text) {
    if (text.empty()) return {};
    // With no flags, an unpaired surrogate becomes the replacement character and does not fail the
    // call.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string utf8(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &utf8[0], length, nullptr, nullptr);
    return utf8;
}

std::string reasonOfSystemError(unsigned long code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND: return "no such file";
        case ERROR_PATH_NOT_FOUND: return "no such folder";
        case ERROR_ACCESS_DENIED: return "permission denied";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return "in use by another program";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return "disk full";
        case ERROR_WRITE_PROTECT: return "the disk is write-protected";
        case ERROR_NOT_READY: return "the drive is not ready";
        case ERROR_INVALID_NAME: return "not a valid file name";
        case ERROR_FILENAME_EXCED_RANGE: return "the name is too long";
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return "out of memory";
        case ERROR_READ_FAULT:
        case ERROR_CRC: return "the disk could not be read";
        case ERROR_WRITE_FAULT: return "the disk could not be written";
        case ERROR_MOD_NOT_FOUND: return "no such file, or a library it needs is missing";
        case ERROR_BAD_EXE_FORMAT: return "not a module for this host's processor";
        default: break;
    }
    // The system allocates the buffer and stores its address here, hence the cast below. Inserts
    // such as %1 stay as text, since no arguments are passed for them.
    wchar_t* message = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, DWORD(code), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    // On failure message is still null and length 0, which gives an empty text; LocalFree accepts
    // null.
    std::wstring text(message != nullptr ? message : L"", length);
    LocalFree(message);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.')) text.pop_back();
    // The line end and full stop are gone by now, so the code in brackets can follow on the same
    // line.
    if (text.empty()) return "system error " + std::to_string(code);
    return utf8TextOf(text) + " (system error " + std::to_string(code) + ")";
}

// This changes how the console shows the bytes; output sent to a file or pipe is unaffected.
void useUtf8Console() { SetConsoleOutputCP(CP_UTF8); }
