// Slim reader/writer locks and condition variables, which need no cleaning
// up, and threads started by CreateThread: the workers call nothing of the C
// runtime that keeps data per thread.
#include <windows.h>

#include <new>

#include "filter/threadSystem.h"

namespace {

struct WindowsSync {
    SRWLOCK lock;
    CONDITION_VARIABLE changed;
};
static_assert(sizeof(WindowsSync) <= sizeof(ThreadSync::storage) && alignof(WindowsSync) <= alignof(ThreadSync));

WindowsSync& windows(ThreadSync* sync) { return *std::launder(reinterpret_cast<WindowsSync*>(sync->storage)); }

DWORD WINAPI threadEntry(LPVOID argument) {
    const ThreadStart& start = *static_cast<const ThreadStart*>(argument);
    start.entry(start.argument);
    return 0;
}

}  // namespace

void initSync(ThreadSync* sync) { new (sync->storage) WindowsSync{SRWLOCK_INIT, CONDITION_VARIABLE_INIT}; }
void destroySync(ThreadSync*) {}
void lockSync(ThreadSync* sync) { AcquireSRWLockExclusive(&windows(sync).lock); }
void unlockSync(ThreadSync* sync) { ReleaseSRWLockExclusive(&windows(sync).lock); }
void waitSync(ThreadSync* sync) { SleepConditionVariableSRW(&windows(sync).changed, &windows(sync).lock, INFINITE, 0); }
void wakeAllSync(ThreadSync* sync) { WakeAllConditionVariable(&windows(sync).changed); }

bool startThread(SystemThread* thread, const ThreadStart* start) {
    HANDLE handle = CreateThread(nullptr, 0, threadEntry, const_cast<ThreadStart*>(start), 0, nullptr);
    if (handle == nullptr) return false;
    thread->handle = reinterpret_cast<uintptr_t>(handle);
    return true;
}

void joinThread(SystemThread thread) {
    HANDLE handle = reinterpret_cast<HANDLE>(thread.handle);
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
}

int64_t monotonicNanoseconds() {
    LARGE_INTEGER counter{};
    LARGE_INTEGER frequency{};
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    // In two parts, so that the product cannot overflow after a long uptime.
    const int64_t perSecond = frequency.QuadPart;
    return counter.QuadPart / perSecond * 1'000'000'000 + counter.QuadPart % perSecond * 1'000'000'000 / perSecond;
}
