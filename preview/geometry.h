// The arithmetic of the preview's view: the scale of a zoom level, the image
// window that the preview frame shows, dragging the view, and the overlap of
// two rectangles. Pure arithmetic on the Globals record and the host's image
// size; nothing here draws, allocates or calls the host.
#pragma once

#include <cstdint>

#include "entry/globals.h"

// Half away from zero, then toward zero: 2.5 gives 3, -2.5 gives -3.
inline int64_t roundHalfAway(double x) { return int64_t(x >= 0.0 ? x + 0.5 : x - 0.5); }

// Image pixels per preview pixel along each axis: zoomLevel for levels of 1
// and more, 1 / (2 - zoomLevel) below that.
double zoomScale(const Globals* globals);

// The image window, in image coordinates, that the preview frame shows. It
// spans exactly ceil(frame size × scale) rows and columns; on an axis where
// the image is at least that large it lies inside the image, otherwise it is
// centred on the image and reaches beyond it on both sides.
void computeViewWindow(const Globals* globals, Rect* window);

// Moves the view centre against a mouse movement of dx, dy preview pixels, so
// that the image follows the pointer, and keeps the window inside the image.
void panView(Globals* globals, int32_t dx, int32_t dy);

// The overlap of a and b, each axis on its own: an axis without overlap gives
// 0, 0. Either rectangle may be given upside down; out may be a or b.
void intersectRect(Rect* out, const Rect* a, const Rect* b);
