// moduleTiming: the whole filter pass of the built module (Soblen.8bf), the
// continue selector timed alone, through our host on a 4000 x 3000 image, on
// as many threads as the module takes; run under Wine by scripts/bench.sh for
// both module widths. Prints the fastest of three runs of each case in ms and
// ns per sample.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "testhost/hostAdvanceState.h"
#include "testhost/hostParameters.h"
#include "testhost/hostRun.h"
#include "testhost/pluginModule.h"

namespace {

constexpr int32_t imageWidth = 4000;
constexpr int32_t imageHeight = 3000;

// The fixed seed repeats the same image from one program run to the next, which keeps timings
// comparable. Samples are filled plane by plane within each pixel, the interleaved order that the
// index i counts.
HostImage noisyImage(int32_t planes, int32_t bytesPerSample) {
    HostImage image = makeHostImage(imageHeight, imageWidth, planes, bytesPerSample);
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 24.0);
    // 16-bit samples run from 0 to 32768, not to 65535.
    const double fullScale = bytesPerSample == 2 ? 32768.0 : 255.0;
    size_t i = 0;
    for (int32_t y = 0; y < imageHeight; ++y) {
        for (int32_t x = 0; x < imageWidth; ++x) {
            for (int32_t p = 0; p < planes; ++p, ++i) {
                const double base = 255.0 * (0.5 * x / imageWidth + 0.3 * y / imageHeight + 0.2 * p / planes);
                const double v = std::clamp((base + noise(random)) / 255.0 * fullScale, 0.0, fullScale);
                setSampleAtIndex(image, i, uint16_t(v));
            }
        }
    }
    return image;
}

// One run with the given parameters; the milliseconds its continue calls took,
// or a negative value when the run failed.
double timedRun(HostSession& session, StoredParameters parameters) {
    // The caller uses one session for many runs, so the parameters are stored afresh before each.
    storeParameters(session, parameters);
    beginRun(session);
    OSErr status = callSelector(session, filterSelectorPrepare);
    if (status == noErr) status = callSelector(session, filterSelectorStart);
    // Deliver only when start has left no delivery active. This stays outside the timer, as do the
    // commit and the next delivery below, so the host's work around the continue calls is not
    // counted.
    if (status == noErr && !session.delivery.active) status = deliverRequest(session);
    double milliseconds = 0.0;
    // The module ends the loop by emptying its request: with inRect at 0, 0, 0, 0 the bottom is no
    // longer below the top. Time adds up over the calls if it asks for several pieces.
    while (status == noErr && session.record.inRect.bottom > session.record.inRect.top) {
        const auto start = std::chrono::steady_clock::now();
        status = callSelector(session, filterSelectorContinue);
        milliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Commit comes before the status is looked at, so a delivery is closed after a failed
        // continue too.
        commitDelivery(session);
        if (status == noErr && !session.delivery.active && session.record.inRect.bottom > session.record.inRect.top) {
            status = deliverRequest(session);
        }
    }
    // Finish is called only after success, but endRun follows on every path so that the session
    // can take another run.
    if (status == noErr) status = callSelector(session, filterSelectorFinish);
    endRun(session, false);
    return status == noErr ? milliseconds : -1.0;
}

}  // namespace

int main(int argc, char** argv) {
    PluginModule module;
    // The argument count is tested first, so argv[1] is not used when no path was given; the
    // message below makes the same test before it reads module.error.
    if (argc < 2 || !loadPluginModule(&module, argv[1])) {
        std::fprintf(stderr, "moduleTiming: cannot load the module: %s\n",
                     argc < 2 ? "no path given" : module.error.c_str());
        return 1;
    }
    struct Layout {
        const char* name;
        int16_t mode;
        int32_t planes;
        int32_t bytesPerSample;
    };
    // Planes and bytes per sample must agree with the mode, since the image is built from the
    // former and the session is told the latter.
    const Layout layouts[] = {{"Gray8", plugInModeGrayScale, 1, 1},
                              {"RGB8", plugInModeRGBColor, 3, 1},
                              {"Gray16", plugInModeGray16, 1, 2},
                              {"RGB16", plugInModeRGB48, 3, 2}};
    // Values are in the order amount, weight, threshold; the last case prints as a3/w50/t128.
    const StoredParameters cases[] = {{1, 0, 255}, {2, 0, 255}, {3, 0, 255}, {3, 50, 128}};
    std::printf("%-8s %-14s %10s %12s\n", "layout", "parameters", "ms", "ns/sample");
    for (const Layout& layout : layouts) {
        // The session lives for one turn of this loop, so the last one is gone before the module
        // it calls into is unloaded.
        HostSession session =
            makeHostSession(module.entry, noisyImage(layout.planes, layout.bytesPerSample), layout.mode);
        for (const StoredParameters& p : cases) {
            // A negative best means that no run has succeeded yet. One failed run does not spoil a
            // case: 41, -1 and 39 ms give 39.
            double best = -1.0;
            for (int32_t run = 0; run < 3; ++run) {
                const double ms = timedRun(session, p);
                if (ms >= 0.0 && (best < 0.0 || ms < best)) best = ms;
            }
            const std::string name =
                "a" + std::to_string(p.amount) + "/w" + std::to_string(p.weight) + "/t" + std::to_string(p.threshold);
            // RGB has 4000 * 3000 * 3 = 36 million samples, so a best of 45 ms prints as 45e6 /
            // 36e6 = 1.25 ns per sample.
            const double samples = double(imageWidth) * imageHeight * layout.planes;
            if (best < 0.0) {
                std::printf("%-8s %-14s %10s\n", layout.name, name.c_str(), "failed");
            } else {
                std::printf("%-8s %-14s %10.1f %12.2f\n", layout.name, name.c_str(), best, best * 1e6 / samples);
            }
        }
    }
    unloadPluginModule(&module);
    return 0;
}
