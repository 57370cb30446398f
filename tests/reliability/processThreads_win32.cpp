/*
 * Counts this process's threads in two independent ways: a system snapshot taken on request, and
 * atomic counters that a thread-local storage callback raises on the starting or ending thread
 * itself.
 */
#include "tests/reliability/processThreads.h"

#include <windows.h>
#include <tlhelp32.h>

#include <atomic>

namespace {

std::atomic<int32_t> threadsStarted{0};
std::atomic<int32_t> threadsEnded{0};

void NTAPI onThreadEvent(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_ATTACH) ++threadsStarted;
    if (reason == DLL_THREAD_DETACH) ++threadsEnded;
}

}  // namespace

// Called by the system for every thread that starts or ends in the process.
extern "C" {
// The linker sorts this section into the runtime's callback table; nothing refers to the pointer,
// so without "used" it could be dropped.
[[gnu::section(".CRT$XLB"), gnu::used]] const PIMAGE_TLS_CALLBACK processThreadsCallback = onThreadEvent;
}

int32_t processThreads() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry{};
    // Thread32First fails unless the size is set.
    entry.dwSize = sizeof(entry);
    int32_t count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        // The snapshot lists the whole system's threads.
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    }
    CloseHandle(snapshot);
    return count;
}

ThreadEvents threadEvents() { return ThreadEvents{threadsStarted.load(), threadsEnded.load()}; }

// A thread started before the reset but ending after it counts only as ended.
void resetThreadEvents() {
    threadsStarted = 0;
    threadsEnded = 0;
}
