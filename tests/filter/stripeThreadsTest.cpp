// Stripes on threads: every stripe once, the gated ones only after the
// calling thread's go, carryOn on the calling thread alone with counts that
// only grow, and a stop after which each other thread finishes at most the
// stripe it had taken.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "filter/passThreads.h"

namespace {

struct Recorder {
    int32_t stripeCount = 0;
    int32_t gatedStripe = 0;
    // carryOn says stop at this call (1 for the first); 0 never.
    int32_t stopAtCall = 0;
    std::thread::id caller;
    std::vector<std::atomic<int32_t>> runs;
    std::atomic<int32_t> started{0};
    std::atomic<bool> gateSaidGo{false};
    std::atomic<int32_t> gatedBeforeGo{0};
    std::atomic<int32_t> startedAfterStop{0};
    std::atomic<bool> stopped{false};
    int32_t calls = 0;
    int32_t lastDone = 0;
    bool countsGrow = true;
    bool calledElsewhere = false;
    std::atomic<int32_t> threadsSeen{0};
    std::vector<std::atomic<bool>> threadUsed;
};

void runStripe(void* context, int32_t thread, int32_t stripe) {
    Recorder& r = *static_cast<Recorder*>(context);
    if (r.stopped) ++r.startedAfterStop;
    if (stripe >= r.gatedStripe && !r.gateSaidGo) ++r.gatedBeforeGo;
    if (!r.threadUsed[size_t(thread)].exchange(true)) ++r.threadsSeen;
    ++r.runs[size_t(stripe)];
    ++r.started;
    // So that the threads are likely to overlap; nothing depends on it.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

bool carryOn(void* context, int32_t done) {
    Recorder& r = *static_cast<Recorder*>(context);
    if (std::this_thread::get_id() != r.caller) r.calledElsewhere = true;
    if (done < r.lastDone || done > r.gatedStripe) r.countsGrow = false;
    r.lastDone = done;
    ++r.calls;
    if (r.calls == r.stopAtCall) {
        r.stopped = true;
        return false;
    }
    if (done == r.gatedStripe) r.gateSaidGo = true;
    return true;
}

void prepare(Recorder& r, int32_t stripes, int32_t gated, int32_t stopAt) {
    r.stripeCount = stripes;
    r.gatedStripe = gated;
    r.stopAtCall = stopAt;
    r.caller = std::this_thread::get_id();
    r.runs = std::vector<std::atomic<int32_t>>(size_t(stripes));
    r.threadUsed = std::vector<std::atomic<bool>>(maxPassThreads);
}

TEST(PassThreads, EveryStripeRunsOnceAndTheGatedOnesAfterTheGo) {
    // Up to the most threads a call takes, with stripes enough for all.
    for (int32_t threads : {1, 2, 3, 8, maxPassThreads}) {
        for (int32_t gated : {0, 5, 80}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, gate at " + std::to_string(gated));
            Recorder r;
            prepare(r, 80, gated, 0);
            EXPECT_TRUE(runStripes(StripeWork{&r, 80, gated, runStripe, carryOn, 0}, threads));
            for (const std::atomic<int32_t>& runs : r.runs) EXPECT_EQ(runs, 1);
            EXPECT_EQ(r.gatedBeforeGo, 0);
            EXPECT_TRUE(r.countsGrow);
            EXPECT_EQ(r.lastDone, gated);
            // With nothing before the gate, the first call is the go and the
            // only one: the threads need not wait for another.
            if (gated == 0) {
                EXPECT_EQ(r.calls, 1);
            }
            EXPECT_FALSE(r.calledElsewhere);
            EXPECT_LE(r.threadsSeen, threads);
        }
    }
}

TEST(PassThreads, AStopEndsEveryThreadWithinOneStripe) {
    for (int32_t threads : {1, 2, 8}) {
        // The first call comes before any stripe, the second once some are
        // done: how many depends on the threads' timing, so no later call is
        // sure to come.
        for (int32_t stopAt : {1, 2}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, stop at call " + std::to_string(stopAt));
            Recorder r;
            prepare(r, 60, 50, stopAt);
            EXPECT_FALSE(runStripes(StripeWork{&r, 60, 50, runStripe, carryOn, 0}, threads));
            EXPECT_EQ(r.calls, stopAt);
            // A stripe another thread took as the stop came may still start.
            EXPECT_LE(r.startedAfterStop, threads - 1);
            EXPECT_EQ(r.gatedBeforeGo, 0);
            // Nothing starts when told at once, before the first stripe.
            if (stopAt == 1) {
                EXPECT_EQ(r.started, 0);
            }
        }
    }
}

TEST(PassThreads, NoThreadStartsThatCostsMoreThanItSaves) {
    // Work of a picosecond pays for no start after the first, whose cost is
    // not known before it is made; still every stripe runs once.
    for (int32_t gated : {0, 30}) {
        SCOPED_TRACE("gate at " + std::to_string(gated));
        Recorder r;
        prepare(r, 30, gated, 0);
        EXPECT_TRUE(runStripes(StripeWork{&r, 30, gated, runStripe, carryOn, 1}, 8));
        for (const std::atomic<int32_t>& runs : r.runs) EXPECT_EQ(runs, 1);
        EXPECT_LE(r.threadsSeen, 2);
        EXPECT_FALSE(r.threadUsed[2]);
    }
}

TEST(PassThreads, ThreadsFollowTheWork) {
    const PassThreading machine = machineThreading(15);
    const int64_t megapixels[] = {0, 1, 2, 6, 12, 36, 200, int64_t(1) << 40};
    for (int32_t bytesPerSample : {1, 2}) {
        for (int32_t radius : {0, 1, 2, 3, 9}) {
            int32_t fewer = 1;
            for (int64_t m : megapixels) {
                SCOPED_TRACE(std::to_string(bytesPerSample) + " bytes, radius " + std::to_string(radius) + ", " +
                             std::to_string(m) + " Msamples");
                const int32_t threads = passThreadCount(machine, m << 20, radius, bytesPerSample);
                EXPECT_GE(threads, fewer);
                EXPECT_LE(threads, machine.threads);
                // More work per sample never takes fewer threads.
                if (radius < 9) {
                    EXPECT_LE(threads, passThreadCount(machine, m << 20, radius + 1, bytesPerSample));
                }
                if (bytesPerSample == 1) {
                    EXPECT_LE(threads, passThreadCount(machine, m << 20, radius, 2));
                }
                fewer = threads;
            }
        }
    }
    // A small area is not worth a thread; the narrowest window on a 12 Mpixel
    // grey image gains nothing from the last threads, a wide one needs all.
    EXPECT_EQ(passThreadCount(machine, 256 * 256, 1, 1), 1);
    EXPECT_LT(passThreadCount(machine, 4000 * 3000, 1, 1), machine.threads);
    EXPECT_EQ(passThreadCount(machine, 4000 * 3000, 3, 1), machine.threads);
    EXPECT_EQ(passThreadCount(machineThreading(200), int64_t(1) << 40, 3, 2), maxPassThreads);
    // The least cost of 1 lets every stripe have a thread of its own.
    for (int32_t asked : {1, 2, 3, 15}) EXPECT_EQ(passThreadCount(PassThreading{asked, 1, 1, 1, false}, 16, 0, 1), asked);
}

}  // namespace
