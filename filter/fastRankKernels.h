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
// Included only by the files of one instruction set each. Everything here has
// internal linkage, so that code built for one instruction set is never
// linked in place of another's.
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
    // Held here, where no store to the rows can change them.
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

template <class Lanes>
const typename Lanes::Sample* hostRow(const NetworkRows<Lanes>& rows, int32_t row) {
    return reinterpret_cast<const typename Lanes::Sample*>(rows.host + row * rows.hostRowBytes);
}

template <class Lanes>
void prefetchRowEdges(const NetworkRows<Lanes>& rows, int32_t row) {
    const auto* first = reinterpret_cast<const char*>(hostRow(rows, row));
    const char* end = first + int64_t(rows.width) * int64_t(sizeof(typename Lanes::Sample));
    for (int32_t line = 0; line < 128; line += 64) {
        __builtin_prefetch(first + line);
        __builtin_prefetch(end - 1 - line);
    }
}

// The largest of count samples, read in the lane domain. The last vector
// ends at the row's end, over samples already read, so that no sample is
// read one at a time unless the row is shorter than a vector.
template <class Lanes>
[[gnu::noinline]] uint32_t largestOfRow(const typename Lanes::Sample* row, int32_t count) {
    if (count < Lanes::width) {
        uint32_t largest = 0;
        for (int32_t x = 0; x < count; ++x) largest = std::max<uint32_t>(largest, row[x]);
        return largest;
    }
    typename Lanes::Vector top = Lanes::fromSamples(Lanes::load(row + count - Lanes::width));
    for (int32_t x = 0; x + Lanes::width < count; x += Lanes::width) {
        top = Lanes::upper(top, Lanes::fromSamples(Lanes::load(row + x)));
    }
    // The lane domain's map is its own inverse.
    return Lanes::domainOf(Lanes::largestLane(top));
}

// Row `row` into slot `slot` for windows that read the host's row: the
// padded row's columns that only the edges read, and the row's largest
// sample (late: the largest of the samples those columns hold).
template <class Lanes>
[[gnu::noinline]] void prepareRowEdges(const NetworkRows<Lanes>& rows, RankPlaneJob& job, int32_t row, int32_t slot,
                                       bool late) {
    const typename Lanes::Sample* host = hostRow(rows, row);
    // Every sample admitted: no row's largest is asked for.
    job.rowLargest[slot] = job.everyAdmitted || late ? 0 : largestOfRow<Lanes>(host, rows.width);
    job.largestOfEdges[slot] = late;
    using Sample = typename Lanes::Sample;
    Sample* samples = rows.samples[slot];
    const int32_t rowEnd = rows.pad + rows.width;
    for (int32_t p = 0; p < rows.pad; ++p) samples[p] = Lanes::topValue;
    for (int32_t p = rowEnd; p < rows.columnEnd; ++p) samples[p] = Lanes::topValue;
    for (const auto& [begin, end] : {std::pair{rows.pad, rows.leftEnd}, std::pair{rows.rightBegin, rowEnd}}) {
        std::memcpy(samples + begin, host + (begin - rows.pad), size_t(end - begin) * sizeof(Sample));
        if constexpr (!Lanes::samplesAsLanes) {
            for (int32_t p = begin; p < end; ++p) samples[p] = Lanes::domainOf(samples[p]);
        }
    }
    job.rowWhole[slot] = false;
    if (late) {
        const int32_t rightFirst = rows.rightBegin - rows.pad;
        job.rowLargest[slot] = std::max(largestOfRow<Lanes>(host, rows.leftEnd - rows.pad),
                                        largestOfRow<Lanes>(host + rightFirst, rows.width - rightFirst));
    }
    // Rows with copies and left-out samples are filtered one at a time.
    if (job.everyAdmitted || job.settings.centreCopies != 0) return;
    // The edges of windows with a left-out sample read the admitted ring.
    const uint32_t bound = uint32_t(job.settings.bound);
    Sample* admitted = rows.admitted[slot];
    const typename Lanes::Vector boundVector = Lanes::splat(Lanes::domainOf(bound));
    // Both spans start and end at whole vectors.
    for (const auto& [begin, end] : {std::pair{0, rows.leftEnd}, std::pair{rows.rightBegin, rows.columnEnd}}) {
        for (int32_t p = begin; p < end; p += Lanes::width) {
            Lanes::store(admitted + p, Lanes::exclude(Lanes::load(samples + p), boundVector));
        }
    }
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
    // A copy of its own, which no store to the output can change.
    const NetworkRows<Lanes> rows = shared;
    using Vector = typename Lanes::Vector;
    constexpr int size = 2 * Radius + 1;
    // The rows' places too, which would otherwise be read again for every vector.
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

// Ranks 2 and 6 of a 3 × 3 window from its sorted columns (wire j × 3 + i:
// rank i of column j), the bounds of the result with four copies, in 20
// steps. With the lows, the middles and the highs each sorted too, the
// window is a tableau t, rows and columns ascending: rank 2 is the least of
// max(t01, t10), t02 and t20, and rank 6 the largest of min(t21, t12), t20
// and t02.
template <class Lanes>
[[gnu::always_inline]] inline typename Lanes::Vector clampToRanks2And6(const typename Lanes::Vector* w,
                                                                       typename Lanes::Vector v) {
    const auto lowsBelow = Lanes::lower(w[0], w[3]);
    const auto lowsAbove = Lanes::upper(w[0], w[3]);
    const auto largestLow = Lanes::upper(lowsAbove, w[6]);
    const auto middleLow = Lanes::upper(lowsBelow, Lanes::lower(lowsAbove, w[6]));
    const auto highsBelow = Lanes::lower(w[2], w[5]);
    const auto highsAbove = Lanes::upper(w[2], w[5]);
    const auto smallestHigh = Lanes::lower(highsBelow, w[8]);
    const auto middleHigh = Lanes::lower(highsAbove, Lanes::upper(highsBelow, w[8]));
    const auto smallestMiddle = Lanes::lower(Lanes::lower(w[1], w[4]), w[7]);
    const auto largestMiddle = Lanes::upper(Lanes::upper(w[1], w[4]), w[7]);
    const auto rank2 = Lanes::lower(Lanes::upper(middleLow, smallestMiddle), Lanes::lower(largestLow, smallestHigh));
    const auto rank6 = Lanes::upper(Lanes::lower(middleHigh, largestMiddle), Lanes::upper(largestLow, smallestHigh));
    return Lanes::lower(Lanes::upper(v, rank2), rank6);
}

// Full windows, every sample admitted, no copies: the middle rank.
template <class Lanes, int Radius>
[[gnu::noinline]] void middleRankRow(const NetworkRows<Lanes>& shared, typename Lanes::Sample* out, int32_t xBegin,
                                     int32_t xEnd) {
    // A copy of its own, which no store to the output can change.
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
    // A copy of its own, which no store to the output can change.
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
    // A copy of its own, which no store to the output can change.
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
    // A copy of its own, which no store to the output can change.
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
    // A copy of its own, which no store to the output can change.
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
    // A copy of its own, which no store to the sorted rows can change.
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

// Radius 1, output rows y and y + 1 from the host's input rows y - 1 ..
// y + 2, for outputs xBegin .. xEnd - 1, whose windows lie inside the rows:
// each column's two middle samples, ordered once, make the sorted column of
// both windows with the sample above or below them. Every sample admitted:
// without copies the middle; with c copies, as rankPairRow, the window is the
// area, so both ranks are the same for every output. Copies is 0, 4 (the
// bounds picked by hand) or anyCopies. For 16-bit samples, returns whether
// every sample of the input rows' outputs xBegin .. xEnd - 1 is at or below
// the bound.
constexpr int32_t anyCopies = -1;
template <class Lanes, int32_t Copies>
[[gnu::noinline]] bool columnPairRows(const NetworkRows<Lanes>& shared, const typename Lanes::Sample* const* rowsIn,
                                      typename Lanes::Sample* const* rowsOut, int32_t copies, uint32_t bound,
                                      int32_t xBegin, int32_t xEnd) {
    // Copies of their own, which no store to the output can change.
    const NetworkRows<Lanes> rows = shared;
    const typename Lanes::Sample* const input[4] = {rowsIn[0], rowsIn[1], rowsIn[2], rowsIn[3]};
    typename Lanes::Sample* const out[2] = {rowsOut[0], rowsOut[1]};
    using Vector = typename Lanes::Vector;
    using Network = WindowRanks<3, (9 - 8) / 2, (9 - 1) / 2, (9 + 1) / 2, (9 + 8) / 2>;
    const int32_t lowWire = Network::value.rankWire[(9 - copies) / 2];
    const int32_t highWire = Network::value.rankWire[(9 + copies) / 2];
    // Window column j of output x is input column x + (j - 1) × step.
    const int32_t step = rows.step;
    Vector largest = Lanes::splat(Lanes::bottomValue);
    for (int32_t x = xBegin; x < xEnd; x += Lanes::width) {
        // The middle rows' ordered pairs, then each output row's window in
        // turn, so that no more than one window is held at a time.
        Vector low[3];
        Vector high[3];
        unrolled<3>([&](auto j) {
            const int32_t p = x + (j - 1) * step;
            const Vector b = Lanes::fromSamples(Lanes::load(input[1] + p));
            const Vector c = Lanes::fromSamples(Lanes::load(input[2] + p));
            low[j] = Lanes::lower(b, c);
            high[j] = Lanes::upper(b, c);
        });
        unrolled<2>([&](auto r) {
            Vector w[9];
            unrolled<3>([&](auto j) {
                const Vector other = Lanes::fromSamples(Lanes::load(input[3 * r] + x + (j - 1) * step));
                w[3 * j] = Lanes::lower(other, low[j]);
                w[3 * j + 1] = Lanes::upper(low[j], Lanes::lower(other, high[j]));
                w[3 * j + 2] = Lanes::upper(other, high[j]);
            });
            // The middle column's largest: both rows' windows cover the input
            // rows' outputs. Only 16-bit samples can lie above full scale.
            if constexpr (sizeof(typename Lanes::Sample) == 2) largest = Lanes::upper(largest, w[5]);
            if constexpr (Copies == 4) {
                const Vector v = Lanes::fromSamples(Lanes::load(input[r + 1] + x));
                storeOutputs<Lanes>(rows, out[r], x, Lanes::toSamples(clampToRanks2And6<Lanes>(w, v)));
            } else if constexpr (Copies == anyCopies) {
                runNetwork<Lanes, Network>(w);
                const Vector v = Lanes::fromSamples(Lanes::load(input[r + 1] + x));
                storeOutputs<Lanes>(rows, out[r], x,
                                    Lanes::toSamples(Lanes::lower(Lanes::upper(v, w[lowWire]), w[highWire])));
            } else {
                storeOutputs<Lanes>(rows, out[r], x, Lanes::toSamples(middleOfColumns<Lanes>(w)));
            }
        });
    }
    return Lanes::every(Lanes::notAbove(largest, Lanes::splat(Lanes::domainOf(bound))));
}

// Radius 1, no copies, output rows y and y + 1 from the host's input rows
// y - 1 .. y + 2 as columnPairRows, for windows with left-out samples. With
// L of the window's 9 samples left out, the middle of the admitted ones is
// rank 4 of the window once floor(L / 2) left-out samples are made the bottom
// value (the others stay above every admitted sample), or, with none
// admitted, the centre in place of the left-out sample that rank 4 then is.
// Each sorted column of 3, with L_j left out, gives up floor(L_j / 2) of
// them: with two or more, its middle. A window's second column gives up one
// more when the first holds an odd number, its third when the first two
// together do: the column then moves up by one under the bottom value,
// dropping a left-out top. The columns and their parities are made once for
// both rows, a block at a time, just before the block's windows read them.
template <class Lanes>
[[gnu::noinline]] void halvedPairRows(const NetworkRows<Lanes>& shared, const typename Lanes::Sample* const* rowsIn,
                                      typename Lanes::Sample* const* rowsOut, uint32_t bound, int32_t xBegin,
                                      int32_t xEnd) {
    using Sample = typename Lanes::Sample;
    // Copies of their own, which no store to the output can change.
    const NetworkRows<Lanes> rows = shared;
    const Sample* const input[4] = {rowsIn[0], rowsIn[1], rowsIn[2], rowsIn[3]};
    Sample* const out[2] = {rowsOut[0], rowsOut[1]};
    using Vector = typename Lanes::Vector;
    constexpr int32_t lanes = Lanes::width;
    // The columns of a block of outputs and of the samples beside it, small
    // enough to stay in the first-level cache.
    constexpr int32_t blockVectors = 16;
    constexpr int32_t block = blockVectors * lanes;
    constexpr int32_t columnSamples = block + lanes + 2 * largestPairStep<Lanes>;
    // Row r's columns: ranks 0 to 2 in columns[4 r] to [4 r + 2], the
    // parity of its left-out samples in [4 r + 3].
    alignas(32) Sample columns[8][columnSamples];
    const int32_t step = rows.step;
    const Vector boundVector = Lanes::splat(Lanes::domainOf(bound));
    const Vector bottom = Lanes::splat(Lanes::bottomValue);
    for (int32_t blockBegin = xBegin; blockBegin < xEnd; blockBegin += block) {
        const int32_t blockEnd = std::min(blockBegin + block, xEnd);
        // Host sample `origin` is sample 0 of the columns; the last vector
        // is moved back to end at the row's end.
        const int32_t origin = blockBegin - step;
        Vector largest = bottom;
        for (int32_t p = origin; p < blockEnd + step; p += lanes) {
            const int32_t q = std::min(p, rows.width - lanes);
            const int32_t i = q - origin;
            const Vector b = Lanes::fromSamples(Lanes::load(input[1] + q));
            const Vector c = Lanes::fromSamples(Lanes::load(input[2] + q));
            const Vector low = Lanes::lower(b, c);
            const Vector high = Lanes::upper(b, c);
            const Vector bAbove = Lanes::above(b, boundVector);
            const Vector cAbove = Lanes::above(c, boundVector);
            const Vector middleOdd = Lanes::differ(bAbove, cAbove);
            unrolled<2>([&](auto r) {
                const Vector other = Lanes::fromSamples(Lanes::load(input[3 * r] + q));
                const Vector otherAbove = Lanes::above(other, boundVector);
                const Vector s0 = Lanes::lower(other, low);
                const Vector s1 = Lanes::upper(low, Lanes::lower(other, high));
                const Vector s2 = Lanes::upper(other, high);
                largest = Lanes::upper(largest, s2);
                const Vector two = Lanes::above(s1, boundVector);
                Lanes::store(columns[4 * r] + i, Lanes::bottomIf(two, s0));
                Lanes::store(columns[4 * r + 1] + i, Lanes::choose(two, s0, s1));
                Lanes::store(columns[4 * r + 2] + i, s2);
                Lanes::store(columns[4 * r + 3] + i, Lanes::differ(middleOdd, otherAbove));
            });
        }
        // Every window of the block whole: the middle of its columns.
        const bool mixed = !Lanes::every(Lanes::notAbove(largest, boundVector));
        for (int32_t x = blockBegin; x < blockEnd; x += lanes) {
            // Window column j of output x is host sample x + (j - 1) × step,
            // column x - blockBegin + j × step.
            const int32_t i = x - blockBegin;
            unrolled<2>([&](auto r) {
                const Sample(*column)[columnSamples] = columns + 4 * r;
                Vector w[9];
                unrolled<3>([&](auto j) {
                    unrolled<3>([&](auto k) { w[3 * j + k] = Lanes::load(column[k] + i + j * step); });
                });
                if (!mixed) {
                    storeOutputs<Lanes>(rows, out[r], x, Lanes::toSamples(middleOfColumns<Lanes>(w)));
                    return;
                }
                const Vector firstOdd = Lanes::load(column[3] + i);
                const Vector secondOdd = Lanes::load(column[3] + i + step);
                const Vector thirdOdd = Lanes::load(column[3] + i + 2 * step);
                const auto moveUp = [&](auto j, Vector mask) {
                    w[3 * j + 2] = Lanes::choose(mask, w[3 * j + 1], w[3 * j + 2]);
                    w[3 * j + 1] = Lanes::choose(mask, w[3 * j], w[3 * j + 1]);
                    w[3 * j] = Lanes::bottomIf(mask, w[3 * j]);
                };
                moveUp(std::integral_constant<int, 1>{}, Lanes::both(firstOdd, secondOdd));
                moveUp(std::integral_constant<int, 2>{}, Lanes::both(Lanes::differ(firstOdd, secondOdd), thirdOdd));
                const Vector middle = middleOfColumns<Lanes>(w);
                const Vector centre = Lanes::fromSamples(Lanes::load(input[r + 1] + x));
                storeOutputs<Lanes>(rows, out[r], x,
                                    Lanes::toSamples(Lanes::choose(Lanes::above(middle, boundVector), centre, middle)));
            });
        }
    }
}

// Radius 1: output rows y and y + 1 at once when both windows lie inside the
// plane's rows, the host's rows can be read as they lie and, with copies,
// every sample of the four rows is admitted; false, with nothing written,
// otherwise. The vectors before pairBegin and those from rightBegin on come
// from the sorted columns.
template <class Lanes>
[[gnu::noinline]] bool rowPairOfRadius1(const NetworkRows<Lanes>& rows, RankPlaneJob& job, int32_t y,
                                        int32_t endRow) {
    using Sample = typename Lanes::Sample;
    if (!rows.direct || y < 1 || y + 1 >= endRow || y + 2 >= rows.height) return false;
    const uint32_t bound = uint32_t(job.settings.bound);
    const int32_t copies = job.settings.centreCopies;
    for (; job.preparedRows <= y + 2; ++job.preparedRows) {
        const int32_t row = job.preparedRows;
        // With copies, a row after one with a sample left out is likely to
        // have one too, and the single rows then read all of it: it is
        // prepared whole at once.
        const bool afterLeftOut = row > 0 && job.rowLargest[(row - 1) % rows.ring] > bound;
        if (copies != 0 && afterLeftOut) {
            prepareRow<Lanes, 1>(rows, job, row, row % rows.ring);
        } else {
            prepareRowEdges<Lanes>(rows, job, row, row % rows.ring, rows.lateLargest || rows.halvedPairs);
        }
        // The next pair's new rows are first read at their edges, out of
        // the order the rows are read in: asked for ahead.
        if (row + 2 < rows.height) prefetchRowEdges(rows, row + 2);
    }
    int32_t slots[4];
    for (int32_t j = 0; j < 4; ++j) slots[j] = (y - 1 + j) % rows.ring;
    // Only 16-bit samples can lie above the host's full scale.
    constexpr bool lateRows = sizeof(Sample) == 2;
    const auto learnWholeRows = [&] {
        for (int32_t j = 0; j < 4; ++j) {
            if (job.largestOfEdges[slots[j]]) prepareRowEdges<Lanes>(rows, job, y - 1 + j, slots[j], false);
        }
    };
    // A row whose largest covers only its edges is known to hold a left-out
    // sample when they do; windows with one are right for any samples.
    bool leftOut[4];
    bool anyLeftOut = false;
    const Sample* host[4];
    for (int32_t j = 0; j < 4; ++j) {
        leftOut[j] = job.rowLargest[slots[j]] > bound;
        if (leftOut[j] && copies != 0) return false;
        anyLeftOut = anyLeftOut || leftOut[j];
        host[j] = hostRow(rows, y - 1 + j);
    }
    Sample* out[2] = {rows.output + int64_t(y) * job.outputStride, rows.output + int64_t(y + 1) * job.outputStride};
    const int32_t xBegin = rows.pairBegin;
    const int32_t xEnd = rows.rightBegin;
    if (rows.halvedPairs || anyLeftOut) {
        halvedPairRows<Lanes>(rows, host, out, bound, xBegin, xEnd);
    } else {
        const bool admitted =
            copies == 0   ? columnPairRows<Lanes, 0>(rows, host, out, copies, bound, xBegin, xEnd)
            : copies == 4 ? columnPairRows<Lanes, 4>(rows, host, out, copies, bound, xBegin, xEnd)
                          : columnPairRows<Lanes, anyCopies>(rows, host, out, copies, bound, xBegin, xEnd);
        if (lateRows && !admitted) {
            // A left-out sample that only the rows' edges were looked at
            // for: the rows' whole largest, and the pair again over what was
            // written.
            learnWholeRows();
            return rowPairOfRadius1<Lanes>(rows, job, y, endRow);
        }
        for (int32_t slot : slots) job.largestOfEdges[slot] = false;
    }
    for (int32_t r = 0; r < 2; ++r) {
        const Sample* centre = rows.samples[slots[r + 1]] + rows.pad;
        const bool windowLeftOut = leftOut[r] || leftOut[r + 1] || leftOut[r + 2];
        if (windowLeftOut) {
            const Sample* window[3] = {rows.admitted[slots[r]], rows.admitted[slots[r + 1]], rows.admitted[slots[r + 2]]};
            sortColumns<Lanes, 1, true>(rows, window, 0, rows.leftEnd);
            sortColumns<Lanes, 1, true>(rows, window, rows.rightBegin, rows.columnEnd);
            job.countedRows = -1;
            anyRankSpan<Lanes, 1>(rows, centre, out[r], copies, 0, rows.pairBegin);
            anyRankSpan<Lanes, 1>(rows, centre, out[r], copies, rows.rightBegin, rows.width);
            continue;
        }
        const Sample* window[3] = {rows.samples[slots[r]], rows.samples[slots[r + 1]], rows.samples[slots[r + 2]]};
        if (job.countedRows != 3) {
            fillPresentCounts<Lanes, 1>(rows, 3);
            job.countedRows = 3;
        }
        sortColumns<Lanes, 1, false>(rows, window, 0, rows.leftEnd);
        sortColumns<Lanes, 1, false>(rows, window, rows.rightBegin, rows.columnEnd);
        for (const auto& [begin, end] : {std::pair{0, rows.pairBegin}, std::pair{rows.rightBegin, rows.width}}) {
            if (copies == 0) {
                middleRankRow<Lanes, 1>(rows, out[r], begin, end);
            } else {
                rankPairRow<Lanes, 1, RadiusOneBuckets, 0>(rows, centre, out[r], copies, begin, end);
            }
        }
        anyRankSpan<Lanes, 1>(rows, centre, out[r], copies, 0, rows.pad);
        anyRankSpan<Lanes, 1>(rows, centre, out[r], copies, rows.width - rows.pad, rows.width);
    }
    return true;
}

template <class Lanes, int Radius, int Shape>
void networkRows(RankPlaneJob& job, int32_t firstRow, int32_t endRow) {
    using Sample = typename Lanes::Sample;
    constexpr int32_t size = 2 * Radius + 1;
    const NetworkRows<Lanes> rows = networkRowsOf<Lanes, Radius>(job);
    // A constant, so that no shared function is called from here.
    constexpr int32_t rowCount = networkRowCount(Radius);
    if (!job.workReady) {
        // Room past the rows is read, never used; zeroed so that it is never undefined.
        std::memset(job.work, 0, size_t(rowCount) * size_t(job.rowStride) * sizeof(Sample));
        for (int32_t p = 0; p < rows.columnEnd; ++p) rows.outside[p] = Lanes::topValue;
        job.workReady = true;
    }
    const int32_t width = rows.width;
    const int32_t copies = job.settings.centreCopies;
    for (int32_t y = firstRow; y < endRow; ++y) {
        if constexpr (Radius == 1) {
            if (rowPairOfRadius1<Lanes>(rows, job, y, endRow)) {
                ++y;
                continue;
            }
        }
        const int32_t lastNeeded = y + Radius < rows.height ? y + Radius : rows.height - 1;
        for (; job.preparedRows <= lastNeeded; ++job.preparedRows) {
            prepareRow<Lanes, Radius>(rows, job, job.preparedRows, job.preparedRows % rows.ring);
        }
        // Rows prepared for the host's rows to be read are made whole.
        for (int32_t q = std::max(0, y - Radius); rows.direct && q <= lastNeeded; ++q) {
            if (!job.rowWhole[q % rows.ring]) prepareRow<Lanes, Radius>(rows, job, q, q % rows.ring);
        }
        // Rows whose samples are all admitted need no exclusion: A then
        // depends on the window's place only.
        int32_t rowsPresent = 0;
        bool allAdmitted = true;
        for (int32_t j = 0; j < size; ++j) {
            const int32_t q = y - Radius + j;
            if (q < 0 || q >= rows.height) continue;
            ++rowsPresent;
            allAdmitted = allAdmitted && job.rowLargest[q % rows.ring] <= uint32_t(job.settings.bound);
        }
        const Sample* window[size];
        for (int32_t j = 0; j < size; ++j) {
            const int32_t q = y - Radius + j;
            const bool inside = q >= 0 && q < rows.height;
            window[j] = !inside           ? rows.outside
                        : allAdmitted ? rows.samples[q % rows.ring]
                                      : rows.admitted[q % rows.ring];
        }
        const Sample* centre = rows.samples[y % rows.ring] + rows.pad;
        Sample* out = rows.output + int64_t(y) * job.outputStride;
        // Without copies, from radius 2 on, the columns are sorted Halved
        // and the column counts are their codes.
        const bool halved = Radius > 1 && copies == 0;
        if (!allAdmitted) {
            if (halved) {
                sortColumns<Lanes, Radius, true, (Radius > 1)>(rows, window, 0, rows.columnEnd);
            } else {
                sortColumns<Lanes, Radius, true>(rows, window, 0, rows.columnEnd);
            }
            job.countedRows = -1;
            anyRankSpan<Lanes, Radius>(rows, centre, out, copies, 0, width);
            continue;
        }
        sortColumns<Lanes, Radius, false>(rows, window, 0, rows.columnEnd);
        if (job.countedRows != rowsPresent) {
            if (halved) {
                fillPresentCodes<Lanes, Radius>(rows, rowsPresent);
            } else {
                fillPresentCounts<Lanes, Radius>(rows, rowsPresent);
            }
            job.countedRows = rowsPresent;
        }
        if (rowsPresent < size || width <= 2 * rows.pad) {
            if (halved) halvePresentColumns<Lanes, Radius>(rows, rowsPresent, 0, rows.columnEnd);
            anyRankSpan<Lanes, Radius>(rows, centre, out, copies, 0, width);
            continue;
        }
        // The area wherever the window lies inside the plane.
        if (copies == 0) {
            middleRankRow<Lanes, Radius>(rows, out, 0, width);
        } else {
            using Buckets = PairBuckets<Shape, Radius>;
            inCopyBucket<Buckets>(copies, [&](auto bucket) {
                rankPairRow<Lanes, Radius, Buckets, decltype(bucket)::value>(rows, centre, out, copies, 0, width);
            });
        }
        if (halved) {
            // The columns outside the plane, which the edges' windows read,
            // each once (the interior's are the same halved).
            const int32_t lanes = Lanes::width;
            const int32_t leftEnd = std::min(rows.columnEnd, (rows.pad + lanes - 1) / lanes * lanes);
            const int32_t rightBegin = std::max(leftEnd, (rows.pad + width) / lanes * lanes);
            halvePresentColumns<Lanes, Radius>(rows, size, 0, leftEnd);
            halvePresentColumns<Lanes, Radius>(rows, size, rightBegin, rows.columnEnd);
        }
        anyRankSpan<Lanes, Radius>(rows, centre, out, copies, 0, rows.pad);
        anyRankSpan<Lanes, Radius>(rows, centre, out, copies, width - rows.pad, width);
    }
    // Streamed rows reach memory before another thread reads them.
    if (rows.streamed) Lanes::fence();
}

template <class Lanes, int Shape>
void networkRowsOfRadius(RankPlaneJob& job, int32_t firstRow, int32_t endRow) {
    switch (job.settings.radius) {
        case 1:
            networkRows<Lanes, 1, Shape>(job, firstRow, endRow);
            break;
        case 2:
            networkRows<Lanes, 2, Shape>(job, firstRow, endRow);
            break;
        default:
            networkRows<Lanes, 3, Shape>(job, firstRow, endRow);
            break;
    }
}

}  // namespace
