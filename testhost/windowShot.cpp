/*
 * Copies a window's pixels into a bitmap in memory, repacks them as RGB and writes such a shot as
 * a PNG.
 */
#include "testhost/windowShot.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

bool captureWindow(HWND window, WindowShot* shot) {
    RECT outer{};
    if (!GetWindowRect(window, &outer)) return false;
    const int32_t width = outer.right - outer.left;
    const int32_t height = outer.bottom - outer.top;
    if (width <= 0 || height <= 0) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first, the order the shot and the PNG use.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    // Four bytes a pixel leave no padding at row ends, so one index runs through the whole image.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // This context covers the frame too and starts at the window's corner, matching the size from
    // GetWindowRect.
    HDC windowDc = GetWindowDC(window);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool captured = false;
    if (bitmap != nullptr) {
        HGDIOBJ previous = SelectObject(memoryDc, bitmap);
        captured = BitBlt(memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY) != 0;
        // GDI may queue drawing; the copy must be finished before the bits are read directly.
        GdiFlush();
        shot->width = width;
        shot->height = height;
        shot->pixels.resize(size_t(width) * height * 3);
        const auto* bgrx = static_cast<const uint8_t*>(bits);
        for (size_t i = 0; i < size_t(width) * height; ++i) {
            // The bitmap holds blue, green, red and an unused byte.
            shot->pixels[i * 3] = bgrx[i * 4 + 2];
            shot->pixels[i * 3 + 1] = bgrx[i * 4 + 1];
            shot->pixels[i * 3 + 2] = bgrx[i * 4];
        }
        // A bitmap cannot be deleted while it is selected into a context.
        SelectObject(memoryDc, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memoryDc);
    ReleaseDC(window, windowDc);
    return captured;
}

bool saveWindowPng(const WindowShot& shot, const std::string& path) {
    return stbi_write_png(path.c_str(), shot.width, shot.height, 3, shot.pixels.data(), shot.width * 3) != 0;
}
