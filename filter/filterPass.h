// The filter pass: filters Globals.filterArea of the host's input buffer into
// its output buffer, plane by plane, with progress, abort and preview
// interruption. Both passes return their status: noErr after a complete
// pass, userCanceledErr when the host's abort check or the preview's
// interruption stopped it, memFullErr when a working buffer cannot be had.
// An empty area filters nothing, calls nothing and returns statusBefore, the
// status the caller held until then.
//
// runFilterPass filters the samples as integers (fastRank.h), read straight
// from the host's input, in row stripes on as many threads as the machine
// has (passThreads.h); only the calling thread calls the host.
// runReferenceFilterPass holds them as floats and calls weightedMiddleRank
// for every sample. Both give the same output, the same callbacks and the same
// results; the first needs less memory and far less time.
#pragma once

#include <cstdint>

#include "entry/globals.h"
#include "filter/fastRank.h"
#include "filter/kernel.h"

// At most this many planes of a pixel are filtered; further planes are
// neither read nor written.
constexpr int32_t maxFilteredPlanes = 8;

OSErr runFilterPass(Globals* globals, OSErr statusBefore);

// Rows of filterArea, count of them from row first on, every step-th.
struct PassRows {
    int32_t first;
    int32_t step;
    int32_t count;
};

// runFilterPass on those rows alone, each with its whole window, so that
// every row it writes holds what the whole pass gives there; no other row is
// filtered or written. Its checks and progress are those of the whole pass,
// each made once the rows before it are done. The count is cut at the area's
// last row; none left is an empty area.
OSErr runFilterPassOnRows(Globals* globals, const PassRows& rows, OSErr statusBefore);
OSErr runReferenceFilterPass(Globals* globals, OSErr statusBefore);

void fillColumnBytes(Globals* globals);

// The stages of runReferenceFilterPass.
void loadPlanes(Globals* globals, int32_t bytesPerSample, int32_t planeCount, float* const* planes);
OSErr filterPlanes(Globals* globals, float* const* planes, int32_t planeCount, int32_t width, int32_t height);
void storePlanes(Globals* globals, int32_t bytesPerSample, int32_t planeCount, float* const* planes);

// The kernel settings of the parameters for an area of width × height, with
// the radius and the centre copies bounded where larger values can change no
// result on that area; the scratch list then stays within the area's size.
KernelSettings areaKernelSettings(const FilterParameters& parameters, int32_t width, int32_t height);

// The most window samples inside an area of width × height that the kernel
// can gather with windows of windowSize.
int64_t windowSampleLimit(int32_t windowSize, int32_t width, int32_t height);
