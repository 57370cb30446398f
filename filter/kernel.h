// The weighted middle-rank kernel: the new value of one sample from its
// square window in one float plane, and the settings it runs with.
#pragma once

#include <cstdint>

#include "filter/filterParameters.h"

struct KernelSettings {
    int32_t windowSize;    // odd window edge, 2 × radius + 1
    int32_t centreCopies;  // extra copies of the centre sample in the list
    float thresholdLevel;  // samples above this level are left out
};

// The settings of a parameter block. Values outside the dialog's ranges are
// derived without overflow: a negative Amount counts as 0, a negative Weight
// gives no copies, and a copy count beyond int32 saturates.
KernelSettings kernelSettings(const FilterParameters& parameters);

// The qsort ordering of two floats by the sign of their difference; NaN
// compares equal to everything.
int compareSamples(const void* a, const void* b);

// The middle element (index count / 2) of the ascending list of the window's
// samples inside the plane that are at or below thresholdLevel, plus
// centreCopies copies of the centre; the centre itself when the list is
// empty. scratch needs room for centreCopies + the window's samples inside
// the plane (windowSize² always suffices). Plane samples are never NaN: the
// sort needs a consistent ordering.
float weightedMiddleRank(const float* plane, int32_t width, int32_t height, int32_t column, int32_t row,
                         float* scratch, int32_t windowSize, int32_t centreCopies, float thresholdLevel);
