// The preview's private buffers and the whole-image request it works from.
// The dialog allocates the buffers and sets up the preview when it opens and
// frees them when it ends.
#pragma once

#include "entry/globals.h"

// previewPixels ((planes + 1) × W × H bytes), previewMask (W × H) and, when
// the layer has a separate transparency, transparencyPlane (one byte per
// image pixel), for the frame in previewRect. A buffer that exists is kept;
// one that cannot be had stays null.
void allocatePreviewBuffers(Globals* globals);

// Asks the host for the whole image as input, output and mask, copies the
// layer transparency into transparencyPlane, and starts the view at zoom
// level 1 centred on the filter rectangle. Returns advanceState's status for
// the image. When the host fails to deliver, the record's data pointers are
// cleared, so that nothing reads a buffer that was not delivered.
OSErr setupPreview(Globals* globals);

// Releases the three buffers and clears their pointers.
void freePreviewBuffers(Globals* globals);
