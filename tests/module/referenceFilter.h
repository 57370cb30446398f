// Independent expectations of a filter run: the document with the filter
// area replaced, every other sample as it was.
#pragma once

#include "entry/globals.h"
#include "testhost/hostImage.h"

// Threshold 255, Weight 0: the middle element (index count / 2) of each
// window clipped at the area, found by sorting the integer samples.
HostImage plainMedianByBruteForce(const HostImage& image, const Rect& area, int32_t amount);

// Any parameters: the plug-in's reference kernel run over each plane of the
// area as floats, with the pass's conversions to and from the samples.
HostImage filteredByReferenceKernel(const HostImage& image, const Rect& area, const FilterParameters& parameters);
