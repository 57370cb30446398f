// The row functions of the rank methods, one per kernel variant; chosen by
// filterRankRows (fastRank.cpp) through the program's dispatch record.
#pragma once

#include <cstdint>

#include "filter/fastRank.h"

// Rows of a plane with radius 1 to 3 by sorted columns and networks.
void networkRowsScalar(RankPlaneJob& job, int32_t firstRow, int32_t endRow);
void networkRowsSse2(RankPlaneJob& job, int32_t firstRow, int32_t endRow);
void networkRowsSse2FineBuckets(RankPlaneJob& job, int32_t firstRow, int32_t endRow);
void networkRowsAvx2(RankPlaneJob& job, int32_t firstRow, int32_t endRow);

// Rows of a plane with any radius by a sliding window histogram.
void histogramRows(RankPlaneJob& job, int32_t firstRow, int32_t endRow);

// The histogram's fine levels under each coarse level. Its memory holds the
// fine counts of every level, then the coarse counts, as uint32_t.
constexpr int32_t histogramFineLevels(int32_t bytesPerSample) { return bytesPerSample == 2 ? 256 : 16; }

// The network method's row memory, rows of rowStride samples: two rings of
// prepared input rows, windowSize sorted rows, a row outside the plane and
// one of counts. Radius 1 keeps a row more in its rings, for two output rows
// at a time.
int32_t networkRowStride(int32_t width, int32_t radius);
constexpr int32_t networkRingRows(int32_t radius) { return radius == 1 ? 4 : 2 * radius + 1; }
constexpr int32_t networkRowCount(int32_t radius) {
    return 2 * networkRingRows(radius) + (2 * radius + 1) + 2;
}

// Row y of the job's plane into out, width samples; returns the largest.
uint32_t readPlaneRow(const RankPlaneJob& job, int32_t y, void* out);
