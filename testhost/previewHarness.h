// A window with a preview frame like the parameters dialog's (a STATIC with
// SS_BLACKFRAME | SS_NOTIFY), whose paints go through paintPreview. It lets
// tests, and a person, render and paint the preview without the dialog and
// keep what the frame shows as a PNG.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "entry/globals.h"

// The dialog's identifier for its preview frame.
constexpr int previewHarnessFrameId = 1007;
// Where the frame sits in the harness window's client area.
constexpr int previewHarnessMargin = 10;

struct PreviewHarness {
    HWND window = nullptr;
    HWND frame = nullptr;
    Globals* globals = nullptr;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    WNDPROC staticProc = nullptr;
};

// Opens the window, shown, with a frame of frameWidth × frameHeight that
// paints globals' preview. False when the window cannot be made. The frame
// refers to harness until it is closed: keep it where it is.
bool openPreviewHarness(PreviewHarness* harness, Globals* globals, int32_t frameWidth, int32_t frameHeight);
void closePreviewHarness(PreviewHarness* harness);

// renderPreview, then the frame is invalidated and painted at once; the
// render's status.
OSErr renderAndPaint(PreviewHarness* harness, bool withFilter, OSErr statusBefore);

// What the frame shows on the screen: RGB, three bytes per pixel, row after
// row, frameWidth × frameHeight.
std::vector<uint8_t> captureFrame(const PreviewHarness* harness);

// The captured frame as an 8-bit RGB PNG file.
bool saveFramePng(const PreviewHarness* harness, const std::string& path);
