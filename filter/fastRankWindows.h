// The network method on one lane type: each input row is copied into a
// padded row in the lane domain, where samples left out of windows (outside
// the plane, or not admitted) become the top value; the window's columns are
// sorted, and their merge gives the ranks a result needs.
//
// With A admitted window samples, sorted s0 <= s1 <= ... (left-out samples
// after them), c copies of the centre v and k = (A + c) / 2, the kernel's
// list holds v at indices b .. b + e + c - 1 (b samples below v, e equal to
// it), so its element k is s[k] when k < b, s[k - c] when k >= b + e + c, and
// v otherwise: clamp(v, s[k - c], s[k]), with s[negative] the bottom. An
// empty list (A + c = 0) keeps v.
//
// The sorted columns and the ranks of their windows, for networkRows
// (fastRankKernels.h) and the radius-1 row pairs (fastRankRowPairs.h).
//
// Included only by the files of one kernel variant each, through
// fastRankKernels.h. Everything here has internal linkage, so that code
// built for one instruction set is never linked in place of another's.
//
// The functions that store samples take the rows' record as `shared` and
// work on a copy of their own, with the places of the rows they read in
// locals: 8-bit samples are of a character type, whose stores may change any
// object as far as the compiler knows, and it would read every field of the
// shared record again after each store.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "filter/fastRank.h"
#include "filter/fastRankNetwork.h"
#include "filter/fastRankRows.h"

namespace {

template <class F, int... I>
[[gnu::always_inline]] inline void unrolledSteps(F& f, std::integer_sequence<int, I...>) {
    (f(std::integral_constant<int, I>{}), ...);
}

// f(integral_constant<int, i>) for i = 0 .. Count - 1, written out.
template <int Count, class F>
[[gnu::always_inline]] inline void unrolled(F&& f) {
    unrolledSteps(f, std::make_integer_sequence<int, Count>{});
}

template <int Size>
struct ColumnSort {
    static constexpr RankNetwork value = columnSortNetwork(Size);
};

template <int Size, int FirstRank, int LastRank, int OtherFirst = 0, int OtherLast = -1>
struct WindowRanks {
    static constexpr RankNetwork value = windowRankNetwork(Size, FirstRank, LastRank, OtherFirst, OtherLast);
};

// Which wire holds each rank, for ranks chosen as the rows run: the rest of
// a network is read at compile time only, and so takes no room in the module.
template <class Network, int Ranks>
constexpr std::array<uint8_t, Ranks> rankWiresOf() {
    std::array<uint8_t, Ranks> wires{};
    for (int i = 0; i < Ranks; ++i) wires[size_t(i)] = Network::value.rankWire[i];
    return wires;
}

// Copy counts 1 .. area - 1 fall into buckets of neighbouring counts, First
// the lowest count of each, each with its networks pruned to the ranks that
// its counts can read. Each bucket is a copy of a kernel in the module: at
// radius 3 the interior's fixed rank pairs take two, and the ranks chosen
// lane by lane, which only windows with left-out samples and the edges'
// need, one.
template <int Radius, int... First>
struct CopyBuckets {
    static constexpr int area = (2 * Radius + 1) * (2 * Radius + 1);
    static constexpr int count = sizeof...(First);
    static constexpr int firsts[count] = {First...};
    static constexpr int lowest(int bucket) { return firsts[bucket]; }
    static constexpr int highest(int bucket) { return bucket + 1 < count ? firsts[bucket + 1] - 1 : area - 1; }
    static int of(int32_t copies) {
        int bucket = 0;
        while (bucket + 1 < count && copies >= firsts[bucket + 1]) ++bucket;
        return bucket;
    }
};

template <class F, int... B>
[[gnu::always_inline]] inline void inBucketSteps(int32_t bucket, F& f, std::integer_sequence<int, B...>) {
    ((bucket == B ? (f(std::integral_constant<int, B>{}), 0) : 0), ...);
}

// The rank pairs' buckets in two shapes, each kernel variant taking one.
// Fine, for the kernels that a module runs on most machines (AVX2 in the
// 64-bit one, SSE2 in the 32-bit one): at 5 x 5 four buckets, whose bounds
// make the largest of their merges smallest: 148 to 153 steps' results,
// against 124 for the middle alone and up to 172 with two buckets of even
// spans; at 7 x 7 three of even spans: 414 to 456 steps' results, against
// 458 and 478 with two. Coarse, two at both sizes, for the 64-bit module's
// SSE2 kernels, for its size. Radius 1 takes one bucket in both.
enum PairBucketShape : int {
    fineBuckets = 0,
    coarseBuckets = 1,
};
using RadiusOneBuckets = CopyBuckets<1, 1>;
template <int Shape, int Radius>
struct PairBucketsOf;
template <int Shape>
struct PairBucketsOf<Shape, 1> {
    using type = RadiusOneBuckets;
};
template <int Shape>
struct PairBucketsOf<Shape, 2> {
    using type = std::conditional_t<Shape == fineBuckets, CopyBuckets<2, 1, 8, 12, 16>, CopyBuckets<2, 1, 13>>;
};
template <int Shape>
struct PairBucketsOf<Shape, 3> {
    using type = std::conditional_t<Shape == fineBuckets, CopyBuckets<3, 1, 17, 33>, CopyBuckets<3, 1, 25>>;
};
template <int Shape, int Radius>
using PairBuckets = typename PairBucketsOf<Shape, Radius>::type;
template <int Radius>
using ChosenRankBuckets = std::conditional_t<Radius == 2, CopyBuckets<2, 1, 13>, CopyBuckets<Radius, 1>>;

// f(integral_constant<int, b>) for the bucket b of Buckets that copies (1 or more) fall into.
template <class Buckets, class F>
[[gnu::always_inline]] inline void inCopyBucket(int32_t copies, F&& f) {
    inBucketSteps(Buckets::of(copies), f, std::make_integer_sequence<int, Buckets::count>{});
}

// The most samples from one pixel to the next that the row pairs take.
template <class Lanes>
constexpr int32_t largestPairStep = std::max(Lanes::width, 4);

template <class Lanes>
struct NetworkRows {
    using Sample = typename Lanes::Sample;
    Sample* output;
    int32_t width;
    int32_t height;
    // The padded rows: rings of prepared input rows as they are and with
    // left-out samples raised to the top (row q in slot q % ring), a row of
    // top values for rows outside the plane, the sorted columns and the
    // column counts.
    int32_t ring;
    Sample* samples[rankWindowRows];
    Sample* admitted[rankWindowRows];
    Sample* outside;
    Sample* sorted[rankWindowRows];
    Sample* counts;
    // Samples from one pixel to the next (the planes interleaved in the
    // rows), and the top values before and after each row: Radius pixels.
    int32_t step;
    int32_t pad;
    // Padded samples per row that the column stage covers.
    int32_t columnEnd;
    bool streamed;
    bool capped;
    // Radius 1 on rows of samples side by side: outputs from pairBegin, the
    // first vector whose windows lie inside the row, to rightBegin read the
    // host's rows as they are, the others the padded rows before leftEnd and
    // from rightBegin.
    bool direct;
    // A bound at or above the host's full scale leaves out only samples
    // above it, which hosts do not make: the row pairs then look for them as
    // they filter, instead of reading each row once more before.
    bool lateLargest;
    // Row pairs without copies, where samples can be left out, filtered by
    // halvedPairRows whatever their samples: their rows' largest covers
    // only what the edges read.
    bool halvedPairs;
    const uint8_t* host;
    int64_t hostRowBytes;
    int32_t leftEnd;
    int32_t rightBegin;
    int32_t pairBegin;
};

template <class Lanes, int Radius>
NetworkRows<Lanes> networkRowsOf(const RankPlaneJob& job) {
    using Sample = typename Lanes::Sample;
    constexpr int32_t size = 2 * Radius + 1;
    NetworkRows<Lanes> rows{};
    rows.output = static_cast<Sample*>(job.output);
    rows.streamed = job.streamed;
    rows.capped = job.capped;
    rows.step = job.interleaved;
    rows.pad = Radius * rows.step;
    rows.width = job.width * rows.step;
    rows.height = job.height;
    Sample* memory = static_cast<Sample*>(job.work);
    auto row = [&](int32_t i) { return memory + int64_t(i) * job.rowStride; };
    rows.ring = networkRingRows(Radius);
    for (int32_t i = 0; i < rows.ring; ++i) {
        rows.samples[i] = row(i);
        // Every sample admitted: both rings are one.
        rows.admitted[i] = job.everyAdmitted ? rows.samples[i] : row(rows.ring + i);
    }
    for (int32_t i = 0; i < size; ++i) rows.sorted[i] = row(2 * rows.ring + i);
    rows.outside = row(2 * rows.ring + size);
    rows.counts = row(2 * rows.ring + size + 1);
    const int32_t lanes = Lanes::width;
    const int32_t vectorEnd = (rows.width + lanes - 1) / lanes * lanes;
    rows.columnEnd = (vectorEnd + 2 * rows.pad + lanes - 1) / lanes * lanes;
    rows.pairBegin = (std::max(lanes, rows.pad) + lanes - 1) / lanes * lanes;
    rows.leftEnd = std::min(rows.columnEnd, (rows.pairBegin + 2 * rows.pad + lanes - 1) / lanes * lanes);
    rows.rightBegin = std::max(rows.leftEnd, (rows.width - rows.pad) / lanes * lanes);
    rows.host = job.pixels + (job.interleaved > 1 ? 0 : int64_t(job.plane) * job.bytesPerSample);
    rows.hostRowBytes = job.rowBytes;
    const bool sideBySide = job.interleaved > 1 || job.pixelBytes == job.bytesPerSample;
    const bool aligned = reinterpret_cast<uintptr_t>(rows.host) % sizeof(Sample) == 0 &&
                         job.rowBytes % int64_t(sizeof(Sample)) == 0;
    rows.direct = Radius == 1 && sideBySide && aligned && rows.rightBegin - rows.leftEnd >= 2 * lanes &&
                  rows.step <= largestPairStep<Lanes>;
    rows.lateLargest = sizeof(Sample) == 2 && rows.direct && !job.everyAdmitted &&
                       uint32_t(job.settings.bound) >= 32768;
    rows.halvedPairs = rows.direct && !job.everyAdmitted && job.settings.centreCopies == 0 && !rows.lateLargest;
    return rows;
}

// Input row `row` into ring slot `slot`: Radius pixels of top values, the
// row in the lane domain, then top values to the end of the column stage; in
// the admitted ring, samples above the bound are raised to the top.
template <class Lanes, int Radius>
[[gnu::noinline]] void prepareRow(const NetworkRows<Lanes>& rows, RankPlaneJob& job, int32_t row, int32_t slot) {
    using Vector = typename Lanes::Vector;
    typename Lanes::Sample* samples = rows.samples[slot];
    typename Lanes::Sample* admitted = rows.admitted[slot];
    job.rowLargest[slot] = readPlaneRow(job, row, samples + rows.pad);
    const int32_t rowBegin = rows.pad;
    const int32_t rowEnd = rows.pad + rows.width;
    const int32_t columnEnd = rows.columnEnd;
    const bool everyAdmitted = job.everyAdmitted;
    // The last vector runs past the row, into room rewritten below.
    const Vector bound = Lanes::splat(Lanes::domainOf(uint32_t(job.settings.bound)));
    // Nothing to do when the samples are their lane values and all admitted.
    if (!Lanes::samplesAsLanes || !everyAdmitted) {
        for (int32_t x = rowBegin; x < rowEnd; x += Lanes::width) {
            const Vector v = Lanes::fromSamples(Lanes::load(samples + x));
            if constexpr (!Lanes::samplesAsLanes) Lanes::store(samples + x, v);
            if (!everyAdmitted) Lanes::store(admitted + x, Lanes::exclude(v, bound));
        }
    }
    for (int32_t p = 0; p < rowBegin; ++p) samples[p] = admitted[p] = Lanes::topValue;
    for (int32_t p = rowEnd; p < columnEnd; ++p) samples[p] = admitted[p] = Lanes::topValue;
    job.rowWhole[slot] = true;
    job.largestOfEdges[slot] = false;
}

// Stores a sorted column s whose top 2 h samples or more are the top value,
// moved up by h, where moves[k] is set exactly when h > k: rank i takes rank
// i - h of s, the bottom value where that is below rank 0. Where i + h is
// the size or more, both rank i - h and the rank the smaller moves take are
// the top value, so those moves are left out; so are those that only take
// the bottom value again.
template <class Lanes, int Size, int Steps>
[[gnu::always_inline]] inline void storeMovedUp(const typename Lanes::Vector* s, const typename Lanes::Vector* moves,
                                                typename Lanes::Sample* const* sorted, int32_t p) {
    unrolled<Size>([&](auto i) {
        typename Lanes::Vector v = s[i];
        unrolled<Steps>([&](auto k) {
            constexpr int from = int(i) - int(k) - 1;
            if constexpr (from >= -1 && int(i) + int(k) + 1 < Size) {
                if constexpr (from >= 0) {
                    v = Lanes::choose(moves[k], s[from], v);
                } else {
                    v = Lanes::bottomIf(moves[k], v);
                }
            }
        });
        Lanes::store(sorted[i] + p, v);
    });
}

// Sorts the padded columns of the window's rows from pBegin (a multiple of
// the lanes) to pEnd; with Counting, also counts the admitted samples of each
// column. With Halved, half the left-out samples of a column, rounded down,
// become the bottom value, and the column's count is its window code
// instead: 8 if its admitted count a is odd, plus 1 if a > 0.
template <class Lanes, int Radius, bool Counting, bool Halved = false>
[[gnu::noinline]] void sortColumns(const NetworkRows<Lanes>& shared, const typename Lanes::Sample* const* window,
                                   int32_t pBegin, int32_t pEnd) {
    const NetworkRows<Lanes> rows = shared;
    using Vector = typename Lanes::Vector;
    constexpr int size = 2 * Radius + 1;
    const typename Lanes::Sample* in[size];
    unrolled<size>([&](auto i) { in[i] = window[i]; });
    for (int32_t p = pBegin; p < pEnd; p += Lanes::width) {
        Vector w[size];
        unrolled<size>([&](auto i) { w[i] = Lanes::load(in[i] + p); });
        if constexpr (Counting && !Halved) {
            Vector count = Lanes::splat(size);
            unrolled<size>([&](auto i) { count = Lanes::add(count, Lanes::isTop(w[i])); });
            Lanes::store(rows.counts + p, count);
        }
        runNetwork<Lanes, ColumnSort<size>>(w);
        Vector s[size];
        unrolled<size>([&](auto i) { s[i] = w[ColumnSort<size>::value.rankWire[i]]; });
        if constexpr (Halved) {
            // The L left-out samples are the column's top L, all the top
            // value: floor(L / 2) of them at the bottom is the column moved
            // up by h = floor(L / 2), and h > k exactly when rank
            // size - 2 (k + 1) is left out.
            Vector atLeast[Radius];
            unrolled<Radius>([&](auto k) { atLeast[k] = Lanes::isTop(s[size - 2 * (k + 1)]); });
            const Vector none = Lanes::splat(0);
            Vector odd = none;
            unrolled<size>([&](auto i) { odd = Lanes::differ(odd, Lanes::isTop(s[i])); });
            // a > 0 when rank 0 is admitted; taking away its mask, -1, adds 1.
            const Vector code = Lanes::sub(Lanes::choose(odd, none, Lanes::splat(8)),
                                           Lanes::equal(Lanes::isTop(s[0]), none));
            Lanes::store(rows.counts + p, code);
            storeMovedUp<Lanes, size, Radius>(s, atLeast, rows.sorted, p);
        } else {
            unrolled<size>([&](auto i) { Lanes::store(rows.sorted[i] + p, s[i]); });
        }
    }
}

// Wire j × size + i: rank i of window column j for outputs x .. x + lanes - 1.
template <class Lanes, int Radius>
[[gnu::always_inline]] inline void loadWindow(const NetworkRows<Lanes>& rows, int32_t x, typename Lanes::Vector* w) {
    constexpr int size = 2 * Radius + 1;
    unrolled<size>([&](auto j) {
        unrolled<size>([&](auto i) { w[j * size + i] = Lanes::load(rows.sorted[i] + x + j * rows.step); });
    });
}

// The admitted samples of the windows of outputs x .. x + lanes - 1.
template <class Lanes, int Radius>
[[gnu::always_inline]] inline typename Lanes::Vector windowCount(const NetworkRows<Lanes>& rows, int32_t x) {
    typename Lanes::Vector count = Lanes::load(rows.counts + x);
    unrolled<2 * Radius>(
        [&](auto j) { count = Lanes::add(count, Lanes::load(rows.counts + x + (j + 1) * rows.step)); });
    return count;
}

// Outputs x .. x + lanes - 1, those before the row's end only: the output
// holds no more than the plane's samples.
template <class Lanes>
inline void storeOutputs(const NetworkRows<Lanes>& rows, typename Lanes::Sample* out, int32_t x,
                         typename Lanes::Vector v) {
    using Sample = typename Lanes::Sample;
    if constexpr (sizeof(Sample) == 2) {
        if (rows.capped) v = Lanes::toSamples(Lanes::lower(Lanes::fromSamples(v), Lanes::splat(Lanes::domainOf(32768))));
    }
    const int32_t width = rows.width;
    if (x + Lanes::width <= width) {
        if (rows.streamed && x % Lanes::width == 0) {
            Lanes::stream(out + x, v);
        } else {
            Lanes::store(out + x, v);
        }
        return;
    }
    Sample lanes[Lanes::width];
    Lanes::store(lanes, v);
    std::memcpy(out + x, lanes, size_t(width - x) * sizeof(Sample));
}

// The middle of a 3 × 3 window from its sorted columns (wire j × 3 + i:
// rank i of column j): the middle of the largest low, the middle of the
// middles and the smallest high, in 12 steps where the pruned merge takes 20.
template <class Lanes>
[[gnu::always_inline]] inline typename Lanes::Vector middleOfColumns(const typename Lanes::Vector* w) {
    const auto middle = [](auto a, auto b, auto c) {
        return Lanes::upper(Lanes::lower(a, b), Lanes::lower(Lanes::upper(a, b), c));
    };
    const auto largestLow = Lanes::upper(Lanes::upper(w[0], w[3]), w[6]);
    const auto smallestHigh = Lanes::lower(Lanes::lower(w[2], w[5]), w[8]);
    return middle(largestLow, middle(w[1], w[4], w[7]), smallestHigh);
}

// Full windows, every sample admitted, no copies: the middle rank.
template <class Lanes, int Radius>
[[gnu::noinline]] void middleRankRow(const NetworkRows<Lanes>& shared, typename Lanes::Sample* out, int32_t xBegin,
                                     int32_t xEnd) {
    const NetworkRows<Lanes> rows = shared;
    constexpr int size = 2 * Radius + 1;
    constexpr int area = size * size;
    using Network = WindowRanks<size, area / 2, area / 2>;
    for (int32_t x = xBegin; x < xEnd; x += Lanes::width) {
        typename Lanes::Vector w[area];
        loadWindow<Lanes, Radius>(rows, x, w);
        if constexpr (Radius == 1) {
            storeOutputs<Lanes>(rows, out, x, Lanes::toSamples(middleOfColumns<Lanes>(w)));
        } else {
            runNetwork<Lanes, Network>(w);
            storeOutputs<Lanes>(rows, out, x, Lanes::toSamples(w[Network::value.rankWire[area / 2]]));
        }
    }
}

// Full windows, every sample admitted, 0 < copies < area: A is the area, so
// both ranks, (area - c) / 2 and (area + c) / 2, are the same for every
// output. Bucket is one of Buckets.
template <class Lanes, int Radius, class Buckets, int Bucket>
[[gnu::noinline]] void rankPairRow(const NetworkRows<Lanes>& shared, const typename Lanes::Sample* centre,
                                   typename Lanes::Sample* out, int32_t copies, int32_t xBegin, int32_t xEnd) {
    const NetworkRows<Lanes> rows = shared;
    using Vector = typename Lanes::Vector;
    constexpr int size = 2 * Radius + 1;
    constexpr int area = size * size;
    constexpr int fewest = Buckets::lowest(Bucket);
    constexpr int most = Buckets::highest(Bucket);
    using Network = WindowRanks<size, (area - most) / 2, (area - fewest) / 2, (area + fewest) / 2, (area + most) / 2>;
    static constexpr std::array<uint8_t, area> rankWire = rankWiresOf<Network, area>();
    constexpr int lowFirst = (area - most) / 2;
    constexpr int lowRanks = (area - fewest) / 2 - lowFirst + 1;
    constexpr int highFirst = (area + fewest) / 2;
    constexpr int highRanks = (area + most) / 2 - highFirst + 1;
    // The four buckets' few ranks at 5 x 5 are chosen by masks made once: an
    // index would send the whole window to memory, where it can otherwise
    // stay in registers. (At 7 x 7 it goes there either way.)
    constexpr bool byMasks = Radius == 2 && lowRanks <= 5 && highRanks <= 5;
    Vector lowIs[byMasks ? lowRanks : 1];
    Vector highIs[byMasks ? highRanks : 1];
    if constexpr (byMasks) {
        unrolled<lowRanks>([&](auto i) { lowIs[i] = Lanes::splat((area - copies) / 2 == lowFirst + i ? -1 : 0); });
        unrolled<highRanks>([&](auto i) { highIs[i] = Lanes::splat((area + copies) / 2 == highFirst + i ? -1 : 0); });
    }
    [[maybe_unused]] const int32_t lowWire = rankWire[(area - copies) / 2];
    [[maybe_unused]] const int32_t highWire = rankWire[(area + copies) / 2];
    for (int32_t x = xBegin; x < xEnd; x += Lanes::width) {
        Vector w[area];
        loadWindow<Lanes, Radius>(rows, x, w);
        runNetwork<Lanes, Network>(w);
        Vector low;
        Vector high;
        if constexpr (byMasks) {
            low = w[rankWire[lowFirst]];
            unrolled<lowRanks - 1>(
                [&](auto i) { low = Lanes::choose(lowIs[i + 1], w[rankWire[lowFirst + i + 1]], low); });
            high = w[rankWire[highFirst]];
            unrolled<highRanks - 1>(
                [&](auto i) { high = Lanes::choose(highIs[i + 1], w[rankWire[highFirst + i + 1]], high); });
        } else {
            low = w[lowWire];
            high = w[highWire];
        }
        const Vector v = Lanes::load(centre + x);
        storeOutputs<Lanes>(rows, out, x, Lanes::toSamples(Lanes::lower(Lanes::upper(v, low), high)));
    }
}

// Any window, its sorted columns w with left-out samples at the top, A of
// them admitted, centre v: the ranks chosen lane by lane. Without copies
// k = A / 2 is at most area / 2.
template <class Lanes, int Radius>
[[gnu::always_inline]] inline typename Lanes::Vector middleOfAdmitted(typename Lanes::Vector* w,
                                                                      typename Lanes::Vector admitted,
                                                                      typename Lanes::Vector centre) {
    constexpr int size = 2 * Radius + 1;
    constexpr int area = size * size;
    using Network = WindowRanks<size, 0, area / 2>;
    constexpr const uint8_t* rankWire = Network::value.rankWire;
    runNetwork<Lanes, Network>(w);
    const typename Lanes::Vector k = Lanes::halve(admitted);
    typename Lanes::Vector result = w[rankWire[0]];
    unrolled<area / 2>(
        [&](auto i) { result = Lanes::raiseIf(Lanes::greater(k, Lanes::splat(i)), w[rankWire[i + 1]], result); });
    return Lanes::choose(Lanes::equal(admitted, Lanes::splat(0)), centre, result);
}

// With copies c of a bucket: k = (A + c) / 2 lies in c / 2 .. (area + c) / 2
// and k - c at most (area - c) / 2; s[k] and s[k - c] over those ranks only.
template <class Lanes, int Radius, int Bucket>
[[gnu::always_inline]] inline typename Lanes::Vector weightedRank(typename Lanes::Vector* w,
                                                                  typename Lanes::Vector admitted,
                                                                  typename Lanes::Vector copyCount,
                                                                  typename Lanes::Vector centre) {
    using Vector = typename Lanes::Vector;
    using Buckets = ChosenRankBuckets<Radius>;
    constexpr int size = 2 * Radius + 1;
    constexpr int area = size * size;
    constexpr int fewest = Buckets::lowest(Bucket);
    constexpr int highFirst = fewest / 2;
    constexpr int highLast = (area + Buckets::highest(Bucket)) / 2;
    constexpr int lowLast = (area - fewest) / 2;
    using Network = WindowRanks<size, 0, highLast>;
    constexpr const uint8_t* rankWire = Network::value.rankWire;
    runNetwork<Lanes, Network>(w);
    const Vector k = Lanes::halve(Lanes::add(admitted, copyCount));
    const Vector kLow = Lanes::sub(k, copyCount);
    Vector high = w[rankWire[highFirst]];
    unrolled<highLast - highFirst>([&](auto i) {
        high = Lanes::raiseIf(Lanes::greater(k, Lanes::splat(highFirst + i)), w[rankWire[highFirst + i + 1]], high);
    });
    // From the bottom when k - c is negative.
    Vector low = Lanes::splat(Lanes::bottomValue);
    unrolled<lowLast + 1>(
        [&](auto i) { low = Lanes::raiseIf(Lanes::greater(kLow, Lanes::splat(i - 1)), w[rankWire[i]], low); });
    return Lanes::lower(Lanes::upper(centre, low), high);
}

// Any windows, no copies, columns sorted Halved: with L = area - A left out,
// L_j of them in column j, the column holds floor(L_j / 2) bottom values
// under its admitted samples, M in all, and the top values above them. The
// middle of the admitted samples, s[A / 2], is rank M + A / 2 of the whole
// window; with o of the columns holding an odd number of admitted samples,
// M + A / 2 = area / 2 - Radius + o / 2, which the window's code (the sum of
// its columns' codes: 8 o plus the columns with an admitted sample) gives.
// A code of 0 is an empty list, which keeps the centre.
template <class Lanes, int Radius>
[[gnu::noinline]] void halvedMiddleRow(const NetworkRows<Lanes>& shared, const typename Lanes::Sample* centre,
                                       typename Lanes::Sample* out, int32_t xBegin, int32_t xEnd) {
    const NetworkRows<Lanes> rows = shared;
    using Vector = typename Lanes::Vector;
    constexpr int size = 2 * Radius + 1;
    constexpr int area = size * size;
    constexpr int lowest = area / 2 - Radius;
    using Network = WindowRanks<size, lowest, area / 2>;
    constexpr const uint8_t* rankWire = Network::value.rankWire;
    for (int32_t x = xBegin; x < xEnd; x += Lanes::width) {
        Vector w[area];
        const Vector code = windowCount<Lanes, Radius>(rows, x);
        loadWindow<Lanes, Radius>(rows, x, w);
        runNetwork<Lanes, Network>(w);
        Vector result = w[rankWire[lowest]];
        // o / 2 > i when the code is at least 16 (i + 1).
        unrolled<Radius>([&](auto i) {
            result = Lanes::raiseIf(Lanes::greater(code, Lanes::splat(16 * (i + 1) - 1)), w[rankWire[lowest + i + 1]],
                                    result);
        });
        result = Lanes::choose(Lanes::equal(code, Lanes::splat(0)), Lanes::load(centre + x), result);
        storeOutputs<Lanes>(rows, out, x, Lanes::toSamples(result));
    }
}

// Any windows: A from the column counts.
template <class Lanes, int Radius>
[[gnu::noinline]] void middleOfAdmittedRow(const NetworkRows<Lanes>& shared, const typename Lanes::Sample* centre,
                                           typename Lanes::Sample* out, int32_t xBegin, int32_t xEnd) {
    const NetworkRows<Lanes> rows = shared;
    constexpr int size = 2 * Radius + 1;
    for (int32_t x = xBegin; x < xEnd; x += Lanes::width) {
        typename Lanes::Vector w[size * size];
        const typename Lanes::Vector admitted = windowCount<Lanes, Radius>(rows, x);
        loadWindow<Lanes, Radius>(rows, x, w);
        storeOutputs<Lanes>(rows, out, x,
                            Lanes::toSamples(middleOfAdmitted<Lanes, Radius>(w, admitted, Lanes::load(centre + x))));
    }
}

template <class Lanes, int Radius, int Bucket>
[[gnu::noinline]] void weightedRankRow(const NetworkRows<Lanes>& shared, const typename Lanes::Sample* centre,
                                       typename Lanes::Sample* out, int32_t copies, int32_t xBegin, int32_t xEnd) {
    const NetworkRows<Lanes> rows = shared;
    constexpr int size = 2 * Radius + 1;
    const typename Lanes::Vector copyCount = Lanes::splat(copies);
    for (int32_t x = xBegin; x < xEnd; x += Lanes::width) {
        typename Lanes::Vector w[size * size];
        const typename Lanes::Vector admitted = windowCount<Lanes, Radius>(rows, x);
        loadWindow<Lanes, Radius>(rows, x, w);
        const typename Lanes::Vector v = Lanes::load(centre + x);
        storeOutputs<Lanes>(rows, out, x,
                            Lanes::toSamples(weightedRank<Lanes, Radius, Bucket>(w, admitted, copyCount, v)));
    }
}

// Without copies, from radius 2 on, the columns sorted Halved and their codes.
template <class Lanes, int Radius>
[[gnu::noinline]] void anyRankSpan(const NetworkRows<Lanes>& rows, const typename Lanes::Sample* centre,
                                   typename Lanes::Sample* out, int32_t copies, int32_t xBegin, int32_t xEnd) {
    if (copies == 0) {
        if constexpr (Radius == 1) {
            middleOfAdmittedRow<Lanes, Radius>(rows, centre, out, xBegin, xEnd);
        } else {
            halvedMiddleRow<Lanes, Radius>(rows, centre, out, xBegin, xEnd);
        }
        return;
    }
    inCopyBucket<ChosenRankBuckets<Radius>>(copies, [&](auto bucket) {
        weightedRankRow<Lanes, Radius, decltype(bucket)::value>(rows, centre, out, copies, xBegin, xEnd);
    });
}

// Counts for windows that every sample is admitted to: the rows inside the
// plane for each column inside it.
template <class Lanes, int Radius>
[[gnu::noinline]] void fillPresentCounts(const NetworkRows<Lanes>& rows, int32_t rowsPresent) {
    for (int32_t p = 0; p < rows.columnEnd; ++p) {
        const bool inside = p >= rows.pad && p < rows.pad + rows.width;
        rows.counts[p] = typename Lanes::Sample(inside ? rowsPresent : 0);
    }
}

// The codes of sortColumns Halved for windows that every sample is
// admitted to: rowsPresent admitted samples in each column inside the plane,
// none in the others.
template <class Lanes, int Radius>
[[gnu::noinline]] void fillPresentCodes(const NetworkRows<Lanes>& rows, int32_t rowsPresent) {
    const int32_t code = (rowsPresent % 2 != 0 ? 8 : 0) + 1;
    for (int32_t p = 0; p < rows.columnEnd; ++p) {
        const bool inside = p >= rows.pad && p < rows.pad + rows.width;
        rows.counts[p] = typename Lanes::Sample(inside ? code : 0);
    }
}

// The sorted columns pBegin .. pEnd (multiples of the lanes) of rows whose
// samples are all admitted, with their codes from fillPresentCodes, made as
// sortColumns Halved makes them: each column raised by half its left-out
// samples, rounded down, with bottom values under it. A column's left-out
// samples are those outside the plane, known by place; an admitted sample
// may be the top value too.
template <class Lanes, int Radius>
[[gnu::noinline]] void halvePresentColumns(const NetworkRows<Lanes>& shared, int32_t rowsPresent, int32_t pBegin,
                                           int32_t pEnd) {
    const NetworkRows<Lanes> rows = shared;
    using Vector = typename Lanes::Vector;
    constexpr int size = 2 * Radius + 1;
    const Vector none = Lanes::splat(0);
    const Vector insideShift = Lanes::splat((size - rowsPresent) / 2);
    for (int32_t p = pBegin; p < pEnd; p += Lanes::width) {
        // Columns outside the plane have code 0 and no admitted sample.
        const Vector shift =
            Lanes::choose(Lanes::equal(Lanes::load(rows.counts + p), none), Lanes::splat(Radius), insideShift);
        Vector w[size];
        unrolled<size>([&](auto i) { w[i] = Lanes::load(rows.sorted[i] + p); });
        Vector moves[Radius];
        unrolled<Radius>([&](auto k) { moves[k] = Lanes::greater(shift, Lanes::splat(int(k))); });
        storeMovedUp<Lanes, size, Radius>(w, moves, rows.sorted, p);
    }
}

}  // namespace
