/*
 * Keeps Ctrl+C and Ctrl+Break in an atomic flag, because Windows runs the handler on a thread of
 * its own while interruptRequested reads the flag from another.
 */
#include "tools/soblen-host/console.h"

#include <windows.h>

#include <atomic>

namespace {

std::atomic<bool> interruptSeen{false};

BOOL WINAPI onConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    interruptSeen = true;
    return TRUE;
}

}  // namespace

bool errorsGoToTerminal() {
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, so its success is the test.
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void catchInterruption() { SetConsoleCtrlHandler(onConsoleControl, TRUE); }

bool interruptRequested() { return interruptSeen; }
