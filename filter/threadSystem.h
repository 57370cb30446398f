// The operating system's threads, locks and condition variables, as few as
// the pass's stripes need: POSIX threads natively, the Windows API in the
// Windows builds (whose module then carries no thread library of its own).
#pragma once

#include <cstddef>
#include <cstdint>

// A lock with one condition variable, in room the caller owns.
struct ThreadSync {
    alignas(alignof(std::max_align_t)) unsigned char storage[128];
};

// What a started thread runs; the record must last until the thread is joined.
struct ThreadStart {
    void (*entry)(void* argument);
    void* argument;
};

struct SystemThread {
    uintptr_t handle;
};

void initSync(ThreadSync* sync);
void destroySync(ThreadSync* sync);
void lockSync(ThreadSync* sync);
void unlockSync(ThreadSync* sync);
// Unlocks, waits until woken (or spuriously), locks again.
void waitSync(ThreadSync* sync);
void wakeAllSync(ThreadSync* sync);

// False when the system gives no thread.
bool startThread(SystemThread* thread, const ThreadStart* start);
// Waits for the thread's end and frees what the system kept for it.
void joinThread(SystemThread thread);

// A clock that never goes back, in nanoseconds from some fixed time.
int64_t monotonicNanoseconds();
