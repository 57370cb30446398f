#include "filter/passThreads.h"

#include <algorithm>

#include "filter/threadSystem.h"

// The system's threads directly, so that the module carries none of the C++
// library's thread classes, which throw and need its exception and string
// support.
namespace {

struct StripeRun;

struct Worker {
    StripeRun* run;
    int32_t thread;
    ThreadStart start;
};

struct StripeRun {
    const StripeWork* work;
    ThreadSync sync;
    // All guarded by sync.
    int32_t nextStripe;
    int32_t finished;
    int32_t doneBeforeGate;
    bool gateOpen;
    bool stopping;
    // Threads 1 .. started, and how many are wanted; changed by the calling
    // thread only.
    int32_t started;
    int32_t wanted;
    SystemThread threads[maxPassThreads];
    Worker workers[maxPassThreads];
};

bool claimable(const StripeRun& run) {
    return run.nextStripe < run.work->stripeCount && (run.nextStripe < run.work->gatedStripe || run.gateOpen);
}

// With the lock held.
void noteFinished(StripeRun& run, int32_t stripe) {
    ++run.finished;
    if (stripe < run.work->gatedStripe) ++run.doneBeforeGate;
    wakeAllSync(&run.sync);
}

void runWorker(void* argument);

// The calling thread starts the others, one after another, each only while
// more stripes are left than threads to take them: starting a thread can
// cost more than the stripes it would run. And, with the work known, only
// while it pays: with starts of cost c one after another, n threads end W
// of work after about W / n + c (n - 1) / 2, which one more thread shortens
// only while W > c n (n + 1) / 2. A start costs some 50 microseconds on a
// Linux machine, but ten times that under Wine, so c is measured.
void startThreads(StripeRun& run) {
    int64_t startsPicoseconds = 0;
    const int64_t work = run.work->workPicoseconds;
    for (int32_t t = 1; t <= run.wanted; ++t) {
        lockSync(&run.sync);
        const bool worthIt = !run.stopping && run.work->stripeCount - run.nextStripe > run.started;
        unlockSync(&run.sync);
        if (!worthIt) return;
        if (t > 1 && work > 0 && startsPicoseconds / (t - 1) * (int64_t(t) * (t + 1) / 2) >= work) return;
        Worker& worker = run.workers[t];
        worker = Worker{&run, t, ThreadStart{runWorker, &worker}};
        const int64_t before = monotonicNanoseconds();
        if (!startThread(&run.threads[t], &worker.start)) return;
        startsPicoseconds += std::max<int64_t>(monotonicNanoseconds() - before, 0) * 1000;
        run.started = t;
    }
}

void runWorker(void* argument) {
    const Worker& worker = *static_cast<const Worker*>(argument);
    StripeRun& run = *worker.run;
    lockSync(&run.sync);
    for (;;) {
        // Waits at the gate until the calling thread opens it or stops.
        while (!run.stopping && run.nextStripe < run.work->stripeCount && !claimable(run))
            waitSync(&run.sync);
        if (run.stopping || !claimable(run)) break;
        const int32_t stripe = run.nextStripe++;
        unlockSync(&run.sync);
        run.work->runStripe(run.work->context, worker.thread, stripe);
        lockSync(&run.sync);
        noteFinished(run, stripe);
    }
    unlockSync(&run.sync);
}

// The calling thread's share: stripes when there are any to take, carryOn
// whenever more stripes before the gate are done. False when it said stop.
bool runCaller(StripeRun& run) {
    const StripeWork& work = *run.work;
    int32_t reported = 0;
    bool carried = true;
    lockSync(&run.sync);
    for (;;) {
        const bool gateDue = !run.gateOpen && run.doneBeforeGate == work.gatedStripe;
        if (run.doneBeforeGate != reported || gateDue) {
            const int32_t done = run.doneBeforeGate;
            unlockSync(&run.sync);
            const bool goOn = work.carryOn(work.context, done);
            lockSync(&run.sync);
            reported = done;
            if (!goOn) {
                run.stopping = true;
                wakeAllSync(&run.sync);
                carried = false;
                break;
            }
            if (done == work.gatedStripe) {
                run.gateOpen = true;
                wakeAllSync(&run.sync);
            }
            continue;
        }
        if (run.finished == work.stripeCount) break;
        if (claimable(run)) {
            const int32_t stripe = run.nextStripe++;
            unlockSync(&run.sync);
            work.runStripe(work.context, 0, stripe);
            lockSync(&run.sync);
            noteFinished(run, stripe);
            continue;
        }
        waitSync(&run.sync);
    }
    unlockSync(&run.sync);
    return carried;
}

}  // namespace

// Picoseconds per sample of the pass on one thread, by radius 0 .. 3 (wider
// windows cost more still) and depth, as measured on 4000 x 3000 images.
constexpr int64_t sampleCosts[2][4] = {{140, 210, 850, 2300}, {350, 550, 1650, 4400}};

PassThreading machineThreading(int32_t processors) {
    PassThreading threading{};
    threading.threads = std::clamp(processors, 1, maxPassThreads);
    // Below about 0.25 ms of work a thread gains less than it costs; for the
    // narrowest windows, which move the most bytes for their work, that is
    // also about where the memory stops feeding more threads.
    threading.threadCost = 230'000'000;
    threading.stripeSamples = 32768;
    threading.stripeRows = 8;
    threading.weighStarts = true;
    return threading;
}

int64_t passCost(int64_t samples, int32_t radius, int32_t bytesPerSample) {
    return std::max<int64_t>(samples, 0) * sampleCosts[bytesPerSample == 2 ? 1 : 0][std::clamp(radius, 0, 3)];
}

int32_t passThreadCount(const PassThreading& threading, int64_t samples, int32_t radius, int32_t bytesPerSample) {
    const int32_t most = std::clamp(threading.threads, 1, maxPassThreads);
    // Compared as a quotient: samples times cost can exceed 64 bits.
    const int64_t affordable = std::max<int64_t>(samples, 0) / std::max<int64_t>(threading.threadCost, 1);
    if (affordable >= most) return most;
    const int64_t work = passCost(samples, radius, bytesPerSample);
    return int32_t(std::clamp<int64_t>(work / std::max<int64_t>(threading.threadCost, 1), 1, most));
}

bool runStripes(const StripeWork& work, int32_t threadCount) {
    if (!work.carryOn(work.context, 0)) return false;
    // With no stripe before the gate, that first call was the go: the threads
    // take stripes as soon as they start, not once the last has started.
    StripeRun run{&work, {}, 0, 0, 0, work.gatedStripe == 0, false, 0, 0, {}, {}};
    initSync(&run.sync);
    run.wanted = std::min({threadCount, maxPassThreads, std::max(work.stripeCount, 1)}) - 1;
    // A thread that cannot be had leaves its share to the others.
    startThreads(run);
    const bool carried = runCaller(run);
    for (int32_t t = 1; t <= run.started; ++t) joinThread(run.threads[t]);
    destroySync(&run.sync);
    return carried;
}
