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
    // The workers keep their rows on the heap. glibc keeps the stacks of
    // ended threads for the next ones up to 40 MB in all: stacks of 8 MB, its
    // default, would be mapped afresh for most of a pass's threads, which
    // doubles the cost of starting them.
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setstacksize(&attributes, size_t(1) << 20);
    pthread_t id;
    const int started = pthread_create(&id, &attributes, threadEntry, const_cast<ThreadStart*>(start));
    pthread_attr_destroy(&attributes);
    if (started != 0) return false;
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
