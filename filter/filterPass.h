// The filter pass: filters Globals.filterArea of the host's input buffer into
// its output buffer, plane by plane, with progress, abort and preview
// interruption. Status goes to the result slot.
//
// runFilterPass filters the samples as integers (fastRank.h);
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

void runFilterPass(Globals* globals);
void runReferenceFilterPass(Globals* globals);

void fillColumnBytes(Globals* globals);

// The stages of runFilterPass after fillColumnBytes. Sample planes hold
// width × height samples (uint8_t, or uint16_t for 16-bit modes). A pixel of
// one sample is filtered straight from the host's input into its plane; other
// pixels are loaded into planes first, and filterSamplePlanes filters each
// plane in place or, with a spare, into the spare, whose buffer then takes
// the plane's place. It makes the checks and progress of the pass and returns
// false when a check said stop.
bool samplePlanesReadInput(const FilterRecord* record);
void loadSamplePlanes(Globals* globals, int32_t bytesPerSample, int32_t planeCount, void* const* planes);
bool filterSamplePlanes(Globals* globals, void** planes, void** spare, int32_t planeCount, int32_t width,
                        int32_t height, const RankSettings& settings, void* work);
void storeSamplePlanes(Globals* globals, int32_t bytesPerSample, int32_t planeCount, void* const* planes);

// The stages of runReferenceFilterPass.
void loadPlanes(Globals* globals, int32_t bytesPerSample, int32_t planeCount, float* const* planes);
void filterPlanes(Globals* globals, float* const* planes, int32_t planeCount, int32_t width, int32_t height);
void storePlanes(Globals* globals, int32_t bytesPerSample, int32_t planeCount, float* const* planes);

// The kernel settings of the parameters for an area of width × height, with
// the radius and the centre copies bounded where larger values can change no
// result on that area; the scratch list then stays within the area's size.
KernelSettings areaKernelSettings(const FilterParameters& parameters, int32_t width, int32_t height);

// The most window samples inside an area of width × height that the kernel
// can gather with windows of windowSize.
int64_t windowSampleLimit(int32_t windowSize, int32_t width, int32_t height);
