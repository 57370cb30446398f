// The preview's render scheduling and the preview frame's own window
// procedure. Renders run on the dialog's thread inside its message handling;
// a filtered render polls the message queue (pollPreviewInterrupt), so the
// handlers here may run nested inside one and then only mark it obsolete
// through previewState.
#pragma once

#include <windows.h>

#include "entry/globals.h"

// Renders (filtered or quick), has the frame repainted, and posts the render
// that a request made meanwhile asked for; previewState is idle afterwards.
void refreshPreview(bool withFilter, Globals* globals, HWND previewFrame);

// The status the renders of a new dialog start from: that of its request
// for the image.
void resetPreviewStatus(OSErr status);

// Asks for a filtered render: posted when nothing renders, otherwise the
// running render is stopped and followed by one.
void requestFilteredRender(HWND dialog);

// True while a render is on the stack, including one that a nested render
// has already set back to idle.
bool previewRenderRunning();

// The dialog's handling of msgRenderFiltered and msgRenderQuick: duplicates
// waiting in the queue are dropped, then one render of that kind runs.
void onRenderMessage(HWND dialog, UINT message, Globals* globals, int previewFrameId);

// Replaces the window procedure of control controlId by previewControlProc
// and attaches the control to the Globals record given as lParam.
void attachPreviewControl(HWND dialog, int controlId, WPARAM wParam, LPARAM lParam);

LRESULT CALLBACK previewControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
