// The zoom buttons' arithmetic: the levels they may reach and the
// magnification the zoom label shows.
#pragma once

#include <cstdint>

#include "entry/globals.h"

// "+" stops at 1200 %.
constexpr int16_t smallestZoomLevel = -10;
// "-" never goes beyond the level at which the label would no longer show a
// whole percentage.
constexpr int16_t largestLabelledZoomLevel = 200;

// The largest level "-" may reach for the preview frame in previewRect: the
// first level, 100 % or further out, at which the frame shows the whole
// filter rectangle, so that zooming out stops once the picture is in view.
// Bounded so that the view window's extent, the frame's larger side times
// the level, fits in 16 bits, and so that the label stays at 1 % or more.
int16_t largestZoomLevel(const Globals* globals);

// The level after one press of "+" (step -1) or "-" (step +1); the level
// itself when it is already at the end in that direction.
int16_t steppedZoomLevel(const Globals* globals, int32_t step);

// The magnification of the current level as the label shows it: 100 / scale
// to the nearest whole percent.
int32_t zoomPercent(const Globals* globals);
