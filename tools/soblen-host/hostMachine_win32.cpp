/*
 * Asks Windows whether a dialog can be shown, and how much memory a run may use.
 */
#include "tools/soblen-host/hostMachine.h"

#include <windows.h>

bool screenForDialogs(std::string* reason) {
    // Without a display Wine still runs, but cannot make a window; on
    // Windows a service has no desktop that takes input.
    HDESK desktop = OpenInputDesktop(0, FALSE, GENERIC_READ);
    if (desktop != nullptr) CloseDesktop(desktop);
    // Making a real window, never shown, tests what a dialog will need; both handles are released
    // before the result is judged.
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (probe != nullptr) DestroyWindow(probe);
    if (desktop == nullptr || probe == nullptr || GetSystemMetrics(SM_CXSCREEN) <= 0) {
        *reason = "there is no display to show the dialog on";
        return false;
    }
    return true;
}

MemoryBound memoryBound() {
    MEMORYSTATUSEX status{};
    // GlobalMemoryStatusEx fails unless the structure's size is set first.
    status.dwLength = sizeof status;
    const std::string shortfall = "more than the host could get";
    if (sizeof(void*) == 4) {
        const std::string limit = "more than this 32-bit host can address";
        return GlobalMemoryStatusEx(&status) ? MemoryBound{status.ullAvailVirtual, status.ullAvailVirtual, limit, limit}
                                             : MemoryBound{UINT64_MAX, UINT64_MAX, limit, limit};
    }
    // When the query fails, the largest value stands for no known bound, so a run is not refused
    // for its size.
    if (!GlobalMemoryStatusEx(&status)) return MemoryBound{UINT64_MAX, UINT64_MAX, shortfall, shortfall};
    // Shifting by 20 turns bytes into MB: 17179869184 becomes 16384.
    return MemoryBound{status.ullTotalPhys, status.ullAvailPhys,
                       "more than this computer's memory (" + std::to_string(status.ullTotalPhys >> 20) + " MB)",
                       shortfall};
}
