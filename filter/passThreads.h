// Stripes of work run on threads made for one call: the calling thread is
// thread 0, the others are started here, only while enough stripes are left
// for them, and joined before runStripes returns, so no thread outlives the
// call. Only the calling thread runs
// carryOn, between its stripes and while it waits for the others; the
// other threads run stripes and nothing else.
#pragma once

#include <cstdint>

// The most threads a call uses.
constexpr int32_t maxPassThreads = 64;

// How the pass shares out its work: at most threads threads, none for less
// than threadCost of work (passThreadCount), no stripe of fewer than
// stripeSamples samples or stripeRows rows unless the area is smaller.
// With weighStarts, each thread after the first starts only while the work
// pays for the starts as they are measured (the machine's share-out);
// without, as many as asked for (the seams of tests and benchmarks).
struct PassThreading {
    int32_t threads;
    int64_t threadCost;
    int64_t stripeSamples;
    int32_t stripeRows;
    bool weighStarts;
};

// The module links the machine's share-out; test programs and benchmarks
// link their own choice.
PassThreading passThreading();

// The share-out on a machine of this many processors: a thread for each (at
// most maxPassThreads), with the least work worth a thread and a stripe as
// measured.
PassThreading machineThreading(int32_t processors);

// The threads a pass of this many samples pays for, filtered with a window
// of this radius (0: copied unchanged) at this depth: as many as each get at
// least threading.threadCost of work, estimated as the samples times their
// cost on one thread in picoseconds; at least 1, at most threading.threads.
int32_t passThreadCount(const PassThreading& threading, int64_t samples, int32_t radius, int32_t bytesPerSample);

// That estimate of the pass's work on one thread, in picoseconds (samples
// of at most 2^40 cannot overflow it).
int64_t passCost(int64_t samples, int32_t radius, int32_t bytesPerSample);

struct StripeWork {
    void* context;
    // Stripes 0 .. stripeCount - 1, claimed in order; those from gatedStripe
    // on start only once every stripe before gatedStripe is done and carryOn
    // has been told so and said go on.
    int32_t stripeCount;
    int32_t gatedStripe;
    void (*runStripe)(void* context, int32_t thread, int32_t stripe);
    // Given how many stripes before gatedStripe are done (claimed in order,
    // finished in any); false stops every thread before its next stripe.
    // Called with 0 before the first stripe, again with the same count at
    // times, and last with gatedStripe unless it said stop before.
    bool (*carryOn)(void* context, int32_t stripesDone);
    // The stripes' work on one thread, estimated in picoseconds, against
    // which each further thread's start is weighed; 0 weighs none.
    int64_t workPicoseconds;
};

// Runs the stripes on at most threadCount threads (fewer when threads cannot
// be started or their starts cost more than they save; the calling thread
// alone at worst). True when every stripe ran, false when carryOn said stop.
bool runStripes(const StripeWork& work, int32_t threadCount);
