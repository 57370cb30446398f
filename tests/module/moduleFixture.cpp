/*
 * Gives the tests a loaded plug-in entry point and host sessions on repeatable noise. noiseSession
 * takes the sample size from the layout's mode, fills an image through noiseImage and binds it to
 * the entry from moduleEntry, which loads the module on its first call and keeps it for later
 * ones.
 */
#include "tests/module/moduleFixture.h"

#include <gtest/gtest.h>

#include "testhost/hostRecord.h"
#include "testhost/pluginModule.h"

std::string modulePath() { return windowsPathOf(SOBLEN_MODULE_PATH); }

// A failed load is remembered too and not retried, so each later call fails with the same message.
PluginEntryProc moduleEntry() {
    static PluginModule module;
    static bool loaded = loadPluginModule(&module, modulePath());
    EXPECT_TRUE(loaded) << module.error;
    return module.entry;
}

HostImage noiseImage(int32_t rows, int32_t columns, int32_t planes, int32_t bytesPerSample, uint32_t seed) {
    HostImage image = makeHostImage(rows, columns, planes, bytesPerSample);
    // 32769 levels, because 32768 is itself a valid 16-bit sample.
    const uint32_t levels = bytesPerSample == 2 ? 32769 : 256;
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < sampleCount(image); ++i) {
        state = state * 1664525u + 1013904223u;
        // The low 8 bits of the state are dropped because they repeat after short periods.
        setSampleAtIndex(image, i, uint16_t((state >> 8) % levels));
    }
    return image;
}

HostSession noiseSession(const DocumentLayout& layout, int32_t rows, int32_t columns, uint32_t seed) {
    const int32_t bps = bytesPerSampleOfMode(layout.imageMode);
    HostSession session =
        makeHostSession(moduleEntry(), noiseImage(rows, columns, layout.planes, bps, seed), layout.imageMode);
    session.settings.layerPlanes = layout.layerPlanes;
    session.settings.transparencyMask = layout.transparencyMask;
    if (layout.transparencyMask != 0) session.settings.filterCase = filterCaseEditableTransparencyNoSelection;
    return session;
}

std::string rectText(const Rect& r) {
    return "(" + std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
           std::to_string(r.right) + ")";
}
