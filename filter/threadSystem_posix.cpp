#include <pthread.h>
#include <time.h>

#include <new>

#include "filter/threadSystem.h"

namespace {

struct PosixSync {
    pthread_mutex_t lock;
    pthread_cond_t changed;
};
static_assert(sizeof(PosixSync) <= sizeof(ThreadSync::storage) && alignof(PosixSync) <= alignof(ThreadSync));

PosixSync& posix(ThreadSync* sync) { return *std::launder(reinterpret_cast<PosixSync*>(sync->storage)); }

void* threadEntry(void* argument) {
    const ThreadStart& start = *static_cast<const ThreadStart*>(argument);
    start.entry(start.argument);
    return nullptr;
}

}  // namespace

void initSync(ThreadSync* sync) { new (sync->storage) PosixSync{PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER}; }

void destroySync(ThreadSync* sync) {
    pthread_cond_destroy(&posix(sync).changed);
    pthread_mutex_destroy(&posix(sync).lock);
}

void lockSync(ThreadSync* sync) { pthread_mutex_lock(&posix(sync).lock); }
void unlockSync(ThreadSync* sync) { pthread_mutex_unlock(&posix(sync).lock); }
void waitSync(ThreadSync* sync) { pthread_cond_wait(&posix(sync).changed, &posix(sync).lock); }
void wakeAllSync(ThreadSync* sync) { pthread_cond_broadcast(&posix(sync).changed); }

bool startThread(SystemThread* thread, const ThreadStart* start) {
    pthread_t id;
    if (pthread_create(&id, nullptr, threadEntry, const_cast<ThreadStart*>(start)) != 0) return false;
    static_assert(sizeof(pthread_t) <= sizeof(uintptr_t));
    thread->handle = uintptr_t(id);
    return true;
}

void joinThread(SystemThread thread) { pthread_join(pthread_t(thread.handle), nullptr); }

int64_t monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
