// The filter pass: filters Globals.filterArea of the host's input buffer into
// its output buffer, plane by plane, with progress, abort and preview
// interruption. Status goes to the result slot.
#pragma once

#include <cstdint>

#include "entry/globals.h"

// At most this many planes of a pixel are filtered; further planes are
// neither read nor written.
constexpr int32_t maxFilteredPlanes = 8;

void runFilterPass(Globals* globals);

void fillColumnBytes(Globals* globals);
void loadPlanes(Globals* globals, int32_t bytesPerSample, int32_t planeCount, float* const* planes);
void filterPlanes(Globals* globals, float* const* planes, int32_t planeCount, int32_t width, int32_t height);
void storePlanes(Globals* globals, int32_t bytesPerSample, int32_t planeCount, float* const* planes);
