// Builds the preview picture in previewPixels and previewMask from the image
// the host delivered for the preview, at the current zoom and view centre:
// either quickly from the input, or from a filter pass over the visible part
// of the filter rectangle.
#pragma once

#include "entry/globals.h"

// A filtered render leaves the filter pass's status in the result slot and
// shows the input wherever the pass did not complete; a quick render leaves
// the slot alone. Without its preview buffers a render does nothing; without
// the host's input it leaves a cleared picture.
void renderPreview(Globals* globals, bool withFilter);
