#include "filter/passThreads.h"

#include <pthread.h>

#include <algorithm>

// POSIX threads directly, here and in both Windows builds (whose compilers
// bring them), so that the module carries none of the C++ library's thread
// classes, which throw and need its exception and string support.
namespace {

struct StripeRun;

struct Worker {
    StripeRun* run;
    int32_t thread;
};

struct StripeRun {
    const StripeWork* work;
    pthread_mutex_t lock;
    pthread_cond_t changed;
    // All guarded by lock.
    int32_t nextStripe;
    int32_t finished;
    int32_t doneBeforeGate;
    bool gateOpen;
    bool stopping;
    // Threads 1 .. started, and how many are wanted; changed by the calling
    // thread only.
    int32_t started;
    int32_t wanted;
    pthread_t threads[maxPassThreads];
    Worker workers[maxPassThreads];
};

bool claimable(const StripeRun& run) {
    return run.nextStripe < run.work->stripeCount && (run.nextStripe < run.work->gatedStripe || run.gateOpen);
}

// With the lock held.
void noteFinished(StripeRun& run, int32_t stripe) {
    ++run.finished;
    if (stripe < run.work->gatedStripe) ++run.doneBeforeGate;
    pthread_cond_broadcast(&run.changed);
}

void* runWorker(void* argument);

// The calling thread starts the others, one after another, each only while
// more stripes are left than threads to take them: starting a thread can
// cost more than the stripes it would run.
void startThreads(StripeRun& run) {
    for (int32_t t = 1; t <= run.wanted; ++t) {
        pthread_mutex_lock(&run.lock);
        const bool worthIt = !run.stopping && run.work->stripeCount - run.nextStripe > run.started;
        pthread_mutex_unlock(&run.lock);
        if (!worthIt) return;
        run.workers[t] = Worker{&run, t};
        if (pthread_create(&run.threads[t], nullptr, runWorker, &run.workers[t]) != 0) return;
        run.started = t;
    }
}

void* runWorker(void* argument) {
    const Worker& worker = *static_cast<const Worker*>(argument);
    StripeRun& run = *worker.run;
    pthread_mutex_lock(&run.lock);
    for (;;) {
        // Waits at the gate until the calling thread opens it or stops.
        while (!run.stopping && run.nextStripe < run.work->stripeCount && !claimable(run))
            pthread_cond_wait(&run.changed, &run.lock);
        if (run.stopping || !claimable(run)) break;
        const int32_t stripe = run.nextStripe++;
        pthread_mutex_unlock(&run.lock);
        run.work->runStripe(run.work->context, worker.thread, stripe);
        pthread_mutex_lock(&run.lock);
        noteFinished(run, stripe);
    }
    pthread_mutex_unlock(&run.lock);
    return nullptr;
}

// The calling thread's share: stripes when there are any to take, carryOn
// whenever more stripes before the gate are done. False when it said stop.
bool runCaller(StripeRun& run) {
    const StripeWork& work = *run.work;
    int32_t reported = 0;
    bool carried = true;
    pthread_mutex_lock(&run.lock);
    for (;;) {
        const bool gateDue = !run.gateOpen && run.doneBeforeGate == work.gatedStripe;
        if (run.doneBeforeGate != reported || gateDue) {
            const int32_t done = run.doneBeforeGate;
            pthread_mutex_unlock(&run.lock);
            const bool goOn = work.carryOn(work.context, done);
            pthread_mutex_lock(&run.lock);
            reported = done;
            if (!goOn) {
                run.stopping = true;
                pthread_cond_broadcast(&run.changed);
                carried = false;
                break;
            }
            if (done == work.gatedStripe) {
                run.gateOpen = true;
                pthread_cond_broadcast(&run.changed);
            }
            continue;
        }
        if (run.finished == work.stripeCount) break;
        if (claimable(run)) {
            const int32_t stripe = run.nextStripe++;
            pthread_mutex_unlock(&run.lock);
            work.runStripe(work.context, 0, stripe);
            pthread_mutex_lock(&run.lock);
            noteFinished(run, stripe);
            continue;
        }
        pthread_cond_wait(&run.changed, &run.lock);
    }
    pthread_mutex_unlock(&run.lock);
    return carried;
}

}  // namespace

PassThreading machineThreading(int32_t processors) {
    PassThreading threading{};
    threading.threads = std::clamp(processors, 1, maxPassThreads);
    threading.threadSamples = 65536;
    threading.stripeSamples = 32768;
    threading.stripeRows = 8;
    return threading;
}

bool runStripes(const StripeWork& work, int32_t threadCount) {
    if (!work.carryOn(work.context, 0)) return false;
    StripeRun run{&work, PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, 0, 0, 0, false, false, 0, 0, {}, {}};
    run.wanted = std::min({threadCount, maxPassThreads, std::max(work.stripeCount, 1)}) - 1;
    // A thread that cannot be had leaves its share to the others.
    startThreads(run);
    const bool carried = runCaller(run);
    for (int32_t t = 1; t <= run.started; ++t) pthread_join(run.threads[t], nullptr);
    pthread_cond_destroy(&run.changed);
    pthread_mutex_destroy(&run.lock);
    return carried;
}
