#include "filter/passThreads.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

struct StripeRun {
    const StripeWork* work;
    std::mutex lock;
    std::condition_variable changed;
    // All guarded by lock.
    int32_t nextStripe;
    int32_t finished;
    int32_t doneBeforeGate;
    bool gateOpen;
    bool stopping;
};

bool claimable(const StripeRun& run) {
    return run.nextStripe < run.work->stripeCount && (run.nextStripe < run.work->gatedStripe || run.gateOpen);
}

void finishStripe(StripeRun& run, int32_t stripe) {
    const std::lock_guard<std::mutex> held(run.lock);
    ++run.finished;
    if (stripe < run.work->gatedStripe) ++run.doneBeforeGate;
    run.changed.notify_all();
}

void runWorker(StripeRun* run, int32_t thread) {
    for (;;) {
        int32_t stripe = 0;
        {
            std::unique_lock<std::mutex> held(run->lock);
            // Waits at the gate until the calling thread opens it or stops.
            while (!run->stopping && run->nextStripe < run->work->stripeCount && !claimable(*run))
                run->changed.wait(held);
            if (run->stopping || !claimable(*run)) return;
            stripe = run->nextStripe++;
        }
        run->work->runStripe(run->work->context, thread, stripe);
        finishStripe(*run, stripe);
    }
}

// The calling thread's share: stripes when there are any to take, carryOn
// whenever more stripes before the gate are done. False when it said stop.
bool runCaller(StripeRun& run) {
    const StripeWork& work = *run.work;
    int32_t reported = 0;
    std::unique_lock<std::mutex> held(run.lock);
    for (;;) {
        const bool gateDue = !run.gateOpen && run.doneBeforeGate == work.gatedStripe;
        if (run.doneBeforeGate != reported || gateDue) {
            const int32_t done = run.doneBeforeGate;
            held.unlock();
            const bool goOn = work.carryOn(work.context, done);
            held.lock();
            reported = done;
            if (!goOn) {
                run.stopping = true;
                run.changed.notify_all();
                return false;
            }
            if (done == work.gatedStripe) {
                run.gateOpen = true;
                run.changed.notify_all();
            }
            continue;
        }
        if (run.finished == work.stripeCount) return true;
        if (claimable(run)) {
            const int32_t stripe = run.nextStripe++;
            held.unlock();
            work.runStripe(work.context, 0, stripe);
            held.lock();
            ++run.finished;
            if (stripe < work.gatedStripe) ++run.doneBeforeGate;
            run.changed.notify_all();
            continue;
        }
        run.changed.wait(held);
    }
}

}  // namespace

PassThreading machineThreading() {
    const unsigned processors = std::thread::hardware_concurrency();
    PassThreading threading{};
    threading.threads = processors == 0 ? 1 : int32_t(std::min(processors, unsigned(maxPassThreads)));
    threading.threadSamples = 65536;
    threading.stripeSamples = 32768;
    threading.stripeRows = 8;
    return threading;
}

bool runStripes(const StripeWork& work, int32_t threadCount) {
    if (!work.carryOn(work.context, 0)) return false;
    StripeRun run{};
    run.work = &work;
    std::thread threads[maxPassThreads - 1];
    const int32_t wanted = std::min({threadCount, maxPassThreads, std::max(work.stripeCount, 1)}) - 1;
    int32_t started = 0;
    // A thread that cannot be had leaves its share to the others.
    try {
        for (; started < wanted; ++started) threads[started] = std::thread(runWorker, &run, started + 1);
    } catch (...) {
    }
    const bool carried = runCaller(run);
    for (int32_t t = 0; t < started; ++t) threads[t].join();
    return carried;
}
