// Shared set-up of the end-to-end tests: the built module, loaded once per
// test program, and documents of every accepted layout filled with
// reproducible noise.
#pragma once

#include <cstdint>
#include <string>

#include "testhost/hostRun.h"

// The module's entry point; the test fails when the module cannot be loaded.
PluginEntryProc moduleEntry();

// Where the build put the module, as a Windows path.
std::string modulePath();

struct DocumentLayout {
    const char* name;
    int16_t imageMode;
    int32_t planes;
    // Colour planes of the layer and whether a transparency plane follows them.
    int16_t layerPlanes;
    int16_t transparencyMask;
};

// Samples 0..255, or 0..32768 for 16-bit modes, from a fixed seed.
HostImage noiseImage(int32_t rows, int32_t columns, int32_t planes, int32_t bytesPerSample, uint32_t seed);

// A session on a noise document of the layout, announced as the layout says.
HostSession noiseSession(const DocumentLayout& layout, int32_t rows, int32_t columns, uint32_t seed);

std::string rectText(const Rect& r);

inline bool sameRect(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
