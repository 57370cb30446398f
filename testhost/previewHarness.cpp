/*
 * Shows the preview in a real window outside its dialog and copies the painted pixels out again.
 * Opening builds a popup window with a static control as the frame and replaces the control's
 * window procedure, so that painting goes to paintPreview. A window property leads from the
 * frame's handle back to the harness, which therefore has to stay at the same address until it is
 * closed. Rendering repaints at once, so a capture made afterwards reads the new picture.
 */
#include "testhost/previewHarness.h"

#include "preview/previewPaint.h"
#include "preview/renderer.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

constexpr char harnessClass[] = "SoblenPreviewHarness";
constexpr char harnessProperty[] = "SoblenPreviewHarness";

LRESULT CALLBACK frameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* harness = static_cast<PreviewHarness*>(GetPropA(frame, harnessProperty));
    // The static control never sees this message, so paintPreview has to validate the frame
    // itself; otherwise Windows would keep producing WM_PAINT and pumpMessages would not end.
    if (message == WM_PAINT && harness != nullptr && harness->globals != nullptr) {
        paintPreview(harness->globals, frame);
        return 0;
    }
    // Reached once closePreviewHarness has removed the property: the saved procedure can no longer
    // be looked up.
    if (harness == nullptr) return DefWindowProcA(frame, message, wParam, lParam);
    return CallWindowProcA(harness->staticProc, frame, message, wParam, lParam);
}

bool registerHarnessClass() {
    WNDCLASSA windowClass{};
    // The class stays registered after a harness closes, and registering it a second time would
    // fail.
    if (GetClassInfoA(GetModuleHandleA(nullptr), harnessClass, &windowClass)) return true;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
    windowClass.lpszClassName = harnessClass;
    return RegisterClassA(&windowClass) != 0;
}

void pumpMessages() {
    MSG message;
    // Handles what is waiting for this thread's windows and returns when the queue is empty,
    // without blocking.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace

bool openPreviewHarness(PreviewHarness* harness, Globals* globals, int32_t frameWidth, int32_t frameHeight) {
    *harness = PreviewHarness{};
    if (!registerHarnessClass()) return false;
    RECT outer{0, 0, frameWidth + 2 * previewHarnessMargin, frameHeight + 2 * previewHarnessMargin};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    // Grows the wanted client area by the borders and caption. Left and top become negative, so
    // the window size is taken as a difference.
    AdjustWindowRect(&outer, style, FALSE);
    // Never the active window: dialog tests that run beside this one keep
    // the keyboard focus where their steps put it.
    harness->window = CreateWindowExA(WS_EX_NOACTIVATE, harnessClass, "Soblen preview", style, 0, 0, outer.right - outer.left,
                                      outer.bottom - outer.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (harness->window == nullptr) return false;
    // Without SS_NOTIFY a static control lets mouse messages through to its parent.
    harness->frame = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_BLACKFRAME,
                                     previewHarnessMargin, previewHarnessMargin, frameWidth, frameHeight,
                                     harness->window, reinterpret_cast<HMENU>(INT_PTR(previewHarnessFrameId)),
                                     GetModuleHandleA(nullptr), nullptr);
    if (harness->frame == nullptr) {
        DestroyWindow(harness->window);
        harness->window = nullptr;
        return false;
    }
    harness->globals = globals;
    harness->frameWidth = frameWidth;
    harness->frameHeight = frameHeight;
    harness->staticProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(harness->frame, GWLP_WNDPROC));
    SetPropA(harness->frame, harnessProperty, harness);
    // Comes last because frameProc needs the property and staticProc as soon as a message arrives.
    SetWindowLongPtrA(harness->frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&frameProc));
    UpdateWindow(harness->window);
    pumpMessages();
    return true;
}

void closePreviewHarness(PreviewHarness* harness) {
    // Removed before the window is destroyed, so messages sent during destruction no longer reach
    // the harness. The null checks allow closing after a failed open.
    if (harness->frame != nullptr) RemovePropA(harness->frame, harnessProperty);
    if (harness->window != nullptr) DestroyWindow(harness->window);
    pumpMessages();
    *harness = PreviewHarness{};
}

OSErr renderAndPaint(PreviewHarness* harness, bool withFilter, OSErr statusBefore) {
    const OSErr status = renderPreview(harness->globals, withFilter, statusBefore);
    InvalidateRect(harness->frame, nullptr, FALSE);
    // Paints immediately instead of waiting for the queue, whatever status the rendering gave.
    UpdateWindow(harness->frame);
    pumpMessages();
    return status;
}

std::vector<uint8_t> captureFrame(const PreviewHarness* harness) {
    const int32_t width = harness->frameWidth;
    const int32_t height = harness->frameHeight;
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first, in the order the result needs.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC frameDc = GetDC(harness->frame);
    HDC memoryDc = CreateCompatibleDC(frameDc);
    HBITMAP bitmap = CreateDIBSection(frameDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr) {
        HGDIOBJ previous = SelectObject(memoryDc, bitmap);
        BitBlt(memoryDc, 0, 0, width, height, frameDc, 0, 0, SRCCOPY);
        // GDI may delay drawing calls, so they must be finished before the bits are read directly.
        GdiFlush();
        const auto* bgrx = static_cast<const uint8_t*>(bits);
        for (size_t i = 0; i < size_t(width) * height; ++i) {
            // Reverses blue, green, red and drops the fourth byte: 10 20 30 00 becomes 30 20 10.
            // Without a bitmap the result stays all zero.
            rgb[i * 3] = bgrx[i * 4 + 2];
            rgb[i * 3 + 1] = bgrx[i * 4 + 1];
            rgb[i * 3 + 2] = bgrx[i * 4];
        }
        // A bitmap cannot be deleted while it is selected into a device context.
        SelectObject(memoryDc, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memoryDc);
    ReleaseDC(harness->frame, frameDc);
    return rgb;
}

bool saveFramePng(const PreviewHarness* harness, const std::string& path) {
    const std::vector<uint8_t> rgb = captureFrame(harness);
    // Rows are packed without padding, so a width of 5 gives a stride of 15 bytes.
    return stbi_write_png(path.c_str(), harness->frameWidth, harness->frameHeight, 3, rgb.data(),
                          harness->frameWidth * 3) != 0;
}
