#include "preview/previewPaint.h"

#include "preview/previewPixelMap.h"

namespace {

// What the frame looks like when nothing can be drawn into it: the static
// frame control as it is without the preview.
void paintEmptyFrame(HWND previewFrame, HDC dc) {
    RECT client{};
    GetClientRect(previewFrame, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
    FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

}  // namespace

void locatePreviewFrame(HWND dialog, int controlId, Rect* out) {
    RECT frame{};
    GetWindowRect(GetDlgItem(dialog, controlId), &frame);
    POINT topLeft{frame.left, frame.top};
    POINT bottomRight{frame.right, frame.bottom};
    ScreenToClient(dialog, &topLeft);
    ScreenToClient(dialog, &bottomRight);
    *out = Rect{int16_t(topLeft.y), int16_t(topLeft.x), int16_t(bottomRight.y), int16_t(bottomRight.x)};
}

void paintPreview(Globals* globals, HWND previewFrame) {
    RECT frame{};
    GetWindowRect(previewFrame, &frame);
    // The frame's outer corner in its own client coordinates: (0, 0) unless
    // the frame has a border.
    POINT origin{frame.left, frame.top};
    ScreenToClient(previewFrame, &origin);

    PSPixelMap map{};
    PSPixelMask mask{};
    const bool havePicture = describePreview(globals, &map, &mask);
    const DisplayPixelsProc displayPixels = globals->filterRecord->displayPixels;

    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(previewFrame, &paint);
    if (havePicture && displayPixels != nullptr) {
        displayPixels(&map, &map.bounds, origin.y, origin.x, dc);
    } else {
        paintEmptyFrame(previewFrame, dc);
    }
    EndPaint(previewFrame, &paint);
}
