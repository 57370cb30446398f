// A top-level window as it stands on the screen, frame and caption
// included, kept as a PNG file for a person to look at.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct WindowShot {
    int32_t width = 0;
    int32_t height = 0;
    // RGB, three bytes per pixel, row after row.
    std::vector<uint8_t> pixels;
};

// False when the window cannot be read.
bool captureWindow(HWND window, WindowShot* shot);

// The shot as an 8-bit RGB PNG file.
bool saveWindowPng(const WindowShot& shot, const std::string& path);
