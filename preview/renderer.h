// Builds the preview picture in previewPixels and previewMask from the image
// the host delivered for the preview, at the current zoom and view centre:
// either quickly from the input, or from a filter pass over the visible part
// of the filter rectangle.
#pragma once

#include "entry/globals.h"

// Returns the status the preview is left with: a filtered render's, that of
// its filter pass, and it shows the input wherever the pass did not complete;
// a render that runs no pass (a quick one, or one without the host's buffers)
// returns statusBefore, the status of the renders before it. Without its
// preview buffers a render does nothing; without the host's input it leaves
// a cleared picture.
OSErr renderPreview(Globals* globals, bool withFilter, OSErr statusBefore);
