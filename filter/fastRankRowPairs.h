// The network method's radius-1 row pairs on one lane type: two output rows
// at a time, read from the host's rows as they lie where the windows lie
// inside them, and the padded rows they need at the edges. Included by
// fastRankKernels.h alone; the aliasing of stored samples is handled as
// fastRankWindows.h says.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "filter/fastRankWindows.h"

namespace {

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

}  // namespace
