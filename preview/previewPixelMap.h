// How the preview picture is described to the host's displayPixels: the
// interleaved 8-bit previewPixels as a PSPixelMap, with the floating
// selection's mask or the layer's transparency as its PSPixelMask.
#pragma once

#include "entry/globals.h"

// Fills map (and mask, when one applies; map->masks then points to it).
// False when there is no picture to hand over: the preview buffers are
// missing.
bool describePreview(const Globals* globals, PSPixelMap* map, PSPixelMask* mask);
