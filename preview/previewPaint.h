// Painting the preview through the host (Windows only): where the preview
// frame lies in the dialog, and the frame's paint through displayPixels.
#pragma once

#include <windows.h>

#include "entry/globals.h"

// The window rectangle of dialog item controlId in the dialog's client
// coordinates.
void locatePreviewFrame(HWND dialog, int controlId, Rect* out);

// Answers the frame's WM_PAINT: hands the preview picture to the host's
// displayPixels. A host without displayPixels, or a preview without its
// buffers, gets an empty frame in the dialog's colours instead.
void paintPreview(Globals* globals, HWND previewFrame);
