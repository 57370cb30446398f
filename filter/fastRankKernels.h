// The network method on one lane type (fastRankWindows.h): the rows of a
// plane of radius 1 to 3, for the file of each kernel variant. Everything
// here has internal linkage, as there.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "filter/fastRankRowPairs.h"

namespace {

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
