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

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "filter/fastRank.h"
#include "filter/fastRankNetwork.h"
#include "filter/fastRankRows.h"

namespace {

template <class F, int... I>
inline void unrolledSteps(F& f, std::integer_sequence<int, I...>) {
    (f(std::integral_constant<int, I>{}), ...);
}

// f(integral_constant<int, i>) for i = 0 .. Count - 1, written out.
template <int Count, class F>
inline void unrolled(F&& f) {
    unrolledSteps(f, std::make_integer_sequence<int, Count>{});
}

template <int Size>
struct ColumnSort {
    static constexpr RankNetwork value = columnSortNetwork(Size);
};

template <int Size, int FirstRank, int LastRank>
struct WindowRanks {
    static constexpr RankNetwork value = windowRankNetwork(Size, FirstRank, LastRank);
};

template <class Lanes>
struct NetworkRows {
    using Sample = typename Lanes::Sample;
    const Sample* input;
    Sample* output;
    int32_t width;
    int32_t height;
    // The padded rows: a ring of prepared input rows, a row of top values for
    // rows outside the plane, the sorted columns and the column counts.
    Sample* ring[7];
    Sample* outside;
    Sample* sorted[7];
    Sample* counts;
    // Padded samples per row that the column stage covers.
    int32_t columnEnd;
};

template <class Lanes, int Radius>
NetworkRows<Lanes> networkRowsOf(const RankPlaneJob& job) {
    using Sample = typename Lanes::Sample;
    constexpr int32_t size = 2 * Radius + 1;
    NetworkRows<Lanes> rows{};
    rows.input = static_cast<const Sample*>(job.input);
    rows.output = static_cast<Sample*>(job.output);
    rows.width = job.width;
    rows.height = job.height;
    Sample* memory = static_cast<Sample*>(job.work);
    for (int32_t i = 0; i < size; ++i) rows.ring[i] = memory + int64_t(i) * job.rowStride;
    rows.outside = memory + int64_t(size) * job.rowStride;
    for (int32_t i = 0; i < size; ++i) rows.sorted[i] = memory + int64_t(size + 1 + i) * job.rowStride;
    rows.counts = memory + int64_t(2 * size + 1) * job.rowStride;
    const int32_t lanes = Lanes::width;
    const int32_t vectorEnd = (job.width + lanes - 1) / lanes * lanes;
    rows.columnEnd = (vectorEnd + 2 * Radius + lanes - 1) / lanes * lanes;
    return rows;
}

// Input row `row` into padded row `padded`: Radius top values, the row in the
// lane domain (left-out samples raised to the top), then top values to the
// end of the column stage.
template <class Lanes, int Radius>
void prepareRow(const NetworkRows<Lanes>& rows, const RankPlaneJob& job, int32_t row,
                typename Lanes::Sample* padded) {
    using Vector = typename Lanes::Vector;
    const typename Lanes::Sample* source = rows.input + int64_t(row) * rows.width;
    const Vector bound = Lanes::splat(job.settings.bound < 0 ? 0 : Lanes::domainOf(uint32_t(job.settings.bound)));
    // The last vector reads past the row, into the next one or the plane's slack.
    for (int32_t x = 0; x < rows.width; x += Lanes::width) {
        Vector v = Lanes::fromSamples(Lanes::load(source + x));
        if (!job.everyAdmitted) v = Lanes::exclude(v, bound);
        Lanes::store(padded + Radius + x, v);
    }
    for (int32_t p = 0; p < Radius; ++p) padded[p] = Lanes::topValue;
    for (int32_t p = Radius + rows.width; p < rows.columnEnd; ++p) padded[p] = Lanes::topValue;
}

// Sorts every padded column of the window's rows; with Counting, also counts
// the admitted samples of each column.
template <class Lanes, int Radius, bool Counting>
void sortColumns(const NetworkRows<Lanes>& rows, const typename Lanes::Sample* const* window) {
    using Vector = typename Lanes::Vector;
    constexpr int size = 2 * Radius + 1;
    for (int32_t p = 0; p < rows.columnEnd; p += Lanes::width) {
        Vector w[size];
        unrolled<size>([&](auto i) { w[i] = Lanes::load(window[i] + p); });
        if constexpr (Counting) {
            Vector count = Lanes::splat(size);
            unrolled<size>([&](auto i) { count = Lanes::add(count, Lanes::isTop(w[i])); });
            Lanes::store(rows.counts + p, count);
        }
        runNetwork<Lanes, ColumnSort<size>>(w);
        unrolled<size>([&](auto i) { Lanes::store(rows.sorted[i] + p, w[ColumnSort<size>::value.rankWire[i]]); });
    }
}

// Wire j × size + i: rank i of window column j for outputs x .. x + lanes - 1.
template <class Lanes, int Radius>
inline void loadWindow(const NetworkRows<Lanes>& rows, int32_t x, typename Lanes::Vector* w) {
    constexpr int size = 2 * Radius + 1;
    unrolled<size>([&](auto j) {
        unrolled<size>([&](auto i) { w[j * size + i] = Lanes::load(rows.sorted[i] + x + j); });
    });
}

// The admitted samples of the windows of outputs x .. x + lanes - 1.
template <class Lanes, int Radius>
inline typename Lanes::Vector windowCount(const NetworkRows<Lanes>& rows, int32_t x) {
    typename Lanes::Vector count = Lanes::load(rows.counts + x);
    unrolled<2 * Radius>([&](auto j) { count = Lanes::add(count, Lanes::load(rows.counts + x + j + 1)); });
    return count;
}

// Output stores may run up to a vector past xEnd: into later outputs of the
// row, the next row or the plane's slack, all written again afterwards.

// Full windows, every sample admitted, no copies: the middle rank.
template <class Lanes, int Radius>
void middleRankRow(const NetworkRows<Lanes>& rows, typename Lanes::Sample* out, int32_t xBegin, int32_t xEnd) {
    constexpr int size = 2 * Radius + 1;
    constexpr int area = size * size;
    using Network = WindowRanks<size, area / 2, area / 2>;
    for (int32_t x = xBegin; x < xEnd; x += Lanes::width) {
        typename Lanes::Vector w[area];
        loadWindow<Lanes, Radius>(rows, x, w);
        runNetwork<Lanes, Network>(w);
        Lanes::store(out + x, Lanes::toSamples(w[Network::value.rankWire[area / 2]]));
    }
}

// Full windows, every sample admitted, 0 < copies < area: A is the area, so
// both ranks are the same for every output.
template <class Lanes, int Radius>
void rankPairRow(const NetworkRows<Lanes>& rows, const typename Lanes::Sample* centre, typename Lanes::Sample* out,
                 int32_t copies, int32_t xBegin, int32_t xEnd) {
    using Vector = typename Lanes::Vector;
    constexpr int size = 2 * Radius + 1;
    constexpr int area = size * size;
    using Network = WindowRanks<size, 0, area - 1>;
    const int32_t lowWire = Network::value.rankWire[(area - copies) / 2];
    const int32_t highWire = Network::value.rankWire[(area + copies) / 2];
    for (int32_t x = xBegin; x < xEnd; x += Lanes::width) {
        Vector w[area];
        loadWindow<Lanes, Radius>(rows, x, w);
        runNetwork<Lanes, Network>(w);
        const Vector v = Lanes::fromSamples(Lanes::load(centre + x));
        Lanes::store(out + x, Lanes::toSamples(Lanes::lower(Lanes::upper(v, w[lowWire]), w[highWire])));
    }
}

// Any windows: A from the column counts, both ranks chosen lane by lane.
template <class Lanes, int Radius, bool Weighted>
void anyRankRow(const NetworkRows<Lanes>& rows, const typename Lanes::Sample* centre, typename Lanes::Sample* out,
                int32_t copies, int32_t xBegin, int32_t xEnd) {
    using Vector = typename Lanes::Vector;
    constexpr int size = 2 * Radius + 1;
    constexpr int area = size * size;
    // Without copies k = A / 2 is at most area / 2; with them every rank may be read.
    using Network = WindowRanks<size, 0, Weighted ? area - 1 : area / 2>;
    constexpr const uint8_t* rankWire = Network::value.rankWire;
    const Vector copyCount = Lanes::splat(copies);
    for (int32_t x = xBegin; x < xEnd; x += Lanes::width) {
        Vector w[area];
        const Vector admitted = windowCount<Lanes, Radius>(rows, x);
        loadWindow<Lanes, Radius>(rows, x, w);
        runNetwork<Lanes, Network>(w);
        const Vector v = Lanes::fromSamples(Lanes::load(centre + x));
        Vector result;
        if constexpr (Weighted) {
            const Vector k = Lanes::halve(Lanes::add(admitted, copyCount));
            const Vector kLow = Lanes::sub(k, copyCount);
            // s[k] over every rank k can reach; s[k - c] over ranks up to
            // (area - 1) / 2, from the bottom when k - c is negative.
            Vector high = w[rankWire[0]];
            unrolled<area - 1>([&](auto i) {
                high = Lanes::raiseIf(Lanes::greater(k, Lanes::splat(i)), w[rankWire[i + 1]], high);
            });
            Vector low = Lanes::splat(Lanes::bottomValue);
            unrolled<area / 2 + 1>([&](auto i) {
                low = Lanes::raiseIf(Lanes::greater(kLow, Lanes::splat(i - 1)), w[rankWire[i]], low);
            });
            result = Lanes::lower(Lanes::upper(v, low), high);
        } else {
            const Vector k = Lanes::halve(admitted);
            result = w[rankWire[0]];
            unrolled<area / 2>([&](auto i) {
                result = Lanes::raiseIf(Lanes::greater(k, Lanes::splat(i)), w[rankWire[i + 1]], result);
            });
            result = Lanes::choose(Lanes::equal(admitted, Lanes::splat(0)), v, result);
        }
        Lanes::store(out + x, Lanes::toSamples(result));
    }
}

template <class Lanes, int Radius>
void anyRankSpan(const NetworkRows<Lanes>& rows, const typename Lanes::Sample* centre, typename Lanes::Sample* out,
                 int32_t copies, int32_t xBegin, int32_t xEnd) {
    if (copies == 0) {
        anyRankRow<Lanes, Radius, false>(rows, centre, out, copies, xBegin, xEnd);
    } else {
        anyRankRow<Lanes, Radius, true>(rows, centre, out, copies, xBegin, xEnd);
    }
}

// Counts for windows that every sample is admitted to: the rows inside the
// plane for each column inside it.
template <class Lanes, int Radius>
void fillPresentCounts(const NetworkRows<Lanes>& rows, int32_t rowsPresent) {
    for (int32_t p = 0; p < rows.columnEnd; ++p) {
        const bool inside = p >= Radius && p < Radius + rows.width;
        rows.counts[p] = typename Lanes::Sample(inside ? rowsPresent : 0);
    }
}

template <class Lanes, int Radius>
void networkRows(RankPlaneJob& job, int32_t firstRow, int32_t endRow) {
    using Sample = typename Lanes::Sample;
    constexpr int32_t size = 2 * Radius + 1;
    const NetworkRows<Lanes> rows = networkRowsOf<Lanes, Radius>(job);
    if (firstRow == 0) {
        for (int32_t p = 0; p < rows.columnEnd; ++p) rows.outside[p] = Lanes::topValue;
    }
    const int32_t width = rows.width;
    const int32_t copies = job.settings.centreCopies;
    for (int32_t y = firstRow; y < endRow; ++y) {
        const int32_t lastNeeded = y + Radius < rows.height ? y + Radius : rows.height - 1;
        for (; job.preparedRows <= lastNeeded; ++job.preparedRows) {
            prepareRow<Lanes, Radius>(rows, job, job.preparedRows, rows.ring[job.preparedRows % size]);
        }
        const Sample* window[size];
        int32_t rowsPresent = 0;
        for (int32_t j = 0; j < size; ++j) {
            const int32_t q = y - Radius + j;
            const bool inside = q >= 0 && q < rows.height;
            window[j] = inside ? rows.ring[q % size] : rows.outside;
            rowsPresent += inside ? 1 : 0;
        }
        const Sample* centre = rows.input + int64_t(y) * width;
        Sample* out = rows.output + int64_t(y) * width;
        if (!job.everyAdmitted) {
            sortColumns<Lanes, Radius, true>(rows, window);
            anyRankSpan<Lanes, Radius>(rows, centre, out, copies, 0, width);
            continue;
        }
        // Every sample admitted: A depends on the window's place only, and
        // is the area wherever the window lies inside the plane.
        sortColumns<Lanes, Radius, false>(rows, window);
        fillPresentCounts<Lanes, Radius>(rows, rowsPresent);
        if (rowsPresent < size || width <= 2 * Radius) {
            anyRankSpan<Lanes, Radius>(rows, centre, out, copies, 0, width);
            continue;
        }
        if (copies == 0) {
            middleRankRow<Lanes, Radius>(rows, out, 0, width);
        } else {
            rankPairRow<Lanes, Radius>(rows, centre, out, copies, 0, width);
        }
        anyRankSpan<Lanes, Radius>(rows, centre, out, copies, 0, Radius);
        anyRankSpan<Lanes, Radius>(rows, centre, out, copies, width - Radius, width);
    }
}

template <class Lanes>
void networkRowsOfRadius(RankPlaneJob& job, int32_t firstRow, int32_t endRow) {
    switch (job.settings.radius) {
        case 1:
            networkRows<Lanes, 1>(job, firstRow, endRow);
            break;
        case 2:
            networkRows<Lanes, 2>(job, firstRow, endRow);
            break;
        default:
            networkRows<Lanes, 3>(job, firstRow, endRow);
            break;
    }
}

}  // namespace
