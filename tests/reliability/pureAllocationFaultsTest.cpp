// Refused allocations in the pure parts: the filter pass, and the preview as
// the dialog drives it (buffers, set-up, a quick and a filtered render, end).
// Every request of a run is refused in turn, alone and with all that follow:
// the run must end in its documented state with every block given back.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filter/filterPass.h"
#include "preview/previewBuffers.h"
#include "preview/renderer.h"
#include "tests/filter/fakeFilterHost.h"
#include "tests/preview/previewHost.h"
#include "tests/reliability/allocationFaults.h"
#include "tests/support/scriptedPassThreads.h"

namespace {

struct Layout {
    const char* name;
    int16_t imageMode;
    int16_t planes;
    bool transparency;
};

const Layout layouts[] = {
    {"Gray 8", plugInModeGrayScale, 1, false},
    {"RGB 16", plugInModeRGB48, 3, false},
    {"RGB 8 with transparency", plugInModeRGBColor, 3, true},
    {"Gray 16 with transparency", plugInModeGray16, 1, true},
    {"ten planes", plugInModeRGBColor, 10, false},
};

uint32_t noise(uint32_t& state, uint32_t levels) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % levels;
}

void fillNoise(std::vector<uint8_t>& bytes, int32_t sampleSize, uint32_t seed) {
    uint32_t state = seed;
    for (size_t i = 0; i + size_t(sampleSize) <= bytes.size(); i += size_t(sampleSize)) {
        if (sampleSize == 1) {
            bytes[i] = uint8_t(noise(state, 256));
        } else {
            const uint16_t v = uint16_t(noise(state, 32769));
            std::memcpy(&bytes[i], &v, sizeof v);
        }
    }
}

// The refusals of one sweep step: the request-th from now on, alone or with
// all that follow.
struct Refusal {
    int32_t request;
    bool persistent;
};

std::string refusalText(const Refusal& r) {
    return "request " + std::to_string(r.request) + (r.persistent ? " and later" : " alone");
}

void expectNothingLeft(const AllocationCounts& before) {
    const AllocationCounts after = allocationCounts();
    EXPECT_EQ(after.liveWork, before.liveWork) << "working buffers left allocated";
    EXPECT_EQ(after.liveLocked, before.liveLocked);
    EXPECT_EQ(after.strayReleases, before.strayReleases) << "a block released that was never handed out";
}

// The pass over a noise image; the result and the requests it made.
OSErr runPass(FakeFilterHost& host, const Layout& layout, const Refusal& refusal, int32_t* requests) {
    setUpImage(host, layout.imageMode, layout.planes, 17, 11);
    fillNoise(host.in, host.bytesPerSample, 7);
    host.parameters = FilterParameters{2, 10, 200};
    const AllocationCounts before = allocationCounts();
    refuseAllocation(refusal.request, refusal.persistent);
    host.result = runFilterPass(&host.globals, host.result);
    refuseAllocation(0, false);
    *requests = allocationCounts().requests - before.requests;
    expectNothingLeft(before);
    return host.result;
}

// Every request of a pass refused in turn, on 1, 2, 3 threads and the
// machine's: each thread's work memory is among the requests.
void sweepPass(const Layout& layout) {
    FakeFilterHost host;
    int32_t requests = 0;
    ASSERT_EQ(runPass(host, layout, Refusal{0, false}, &requests), noErr);
    ASSERT_GT(requests, 0);
    const std::vector<uint8_t> filtered = host.out;
    for (int32_t n = 1; n <= requests; ++n) {
        for (bool persistent : {false, true}) {
            const Refusal refusal{n, persistent};
            SCOPED_TRACE(refusalText(refusal));
            int32_t made = 0;
            EXPECT_EQ(runPass(host, layout, refusal, &made), memFullErr);
            EXPECT_EQ(host.out, std::vector<uint8_t>(host.out.size(), untouchedByte)) << "output written";
        }
    }
    int32_t made = 0;
    EXPECT_EQ(runPass(host, layout, Refusal{requests + 1, false}, &made), noErr);
    EXPECT_EQ(host.out, filtered) << "a pass after the refusals filters as before";
}

TEST(PassAllocationFaults, EveryRefusedBufferEndsInMemFullErrWithTheOutputUntouched) {
    for (int32_t t = 0; t < comparedThreadCounts; ++t) {
        setPassThreads(comparedThreads(t));
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(std::string(layout.name) + " on " + std::to_string(comparedThreads(t)) + " threads");
            sweepPass(layout);
        }
    }
    setPassThreads(0);
}

// What the dialog's preview leaves to look at: the picture after the quick
// render and after the filtered render, when the buffers were there.
struct PreviewOutcome {
    int32_t bufferRequests = 0;
    int32_t requests = 0;
    bool havePicture = false;
    bool haveTransparency = false;
    OSErr filteredResult = noErr;
    std::vector<uint8_t> quickPicture;
    std::vector<uint8_t> filteredPicture;
};

constexpr int16_t frameRows = 14;
constexpr int16_t frameColumns = 19;

std::vector<uint8_t> picture(const Globals& globals, int32_t bytesPerPixel) {
    if (globals.previewPixels == nullptr) return {};
    return std::vector<uint8_t>(globals.previewPixels,
                                globals.previewPixels + size_t(frameRows) * frameColumns * bytesPerPixel);
}

// The dialog's order: buffers, set-up, one quick render, one filtered render,
// then the buffers are freed. The image is larger than the frame at zoom 1,
// so the filtered render runs a pass over the visible part.
PreviewOutcome runPreview(const Layout& layout, const Refusal& refusal) {
    PreviewHost host(layout.imageMode, layout.planes, 23, 31);
    if (layout.transparency) {
        host.giveTransparency();
        fillNoise(host.layered, host.sampleSize, 5);
    }
    fillNoise(host.input, host.sampleSize, 3);
    host.output = host.input;
    host.parameters = FilterParameters{1, 0, 255};
    host.globals.previewRect = Rect{0, 0, frameRows, frameColumns};
    const int32_t bytesPerPixel = layout.planes + (layout.transparency ? 1 : 0);

    PreviewOutcome outcome;
    const AllocationCounts before = allocationCounts();
    refuseAllocation(refusal.request, refusal.persistent);
    allocatePreviewBuffers(&host.globals);
    outcome.bufferRequests = allocationCounts().requests - before.requests;
    host.result = setupPreview(&host.globals);
    host.result = renderPreview(&host.globals, false, host.result);
    outcome.quickPicture = picture(host.globals, bytesPerPixel);
    host.result = renderPreview(&host.globals, true, host.result);
    outcome.filteredResult = host.result;
    outcome.filteredPicture = picture(host.globals, bytesPerPixel);
    outcome.havePicture = host.globals.previewPixels != nullptr && host.globals.previewMask != nullptr;
    outcome.haveTransparency = host.globals.transparencyPlane != nullptr;
    freePreviewBuffers(&host.globals);
    refuseAllocation(0, false);
    outcome.requests = allocationCounts().requests - before.requests;
    expectNothingLeft(before);
    return outcome;
}

// Colour bytes must match; the transparency byte shows the layer's or,
// where its copy could not be made, opaque.
void expectSamePicture(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected,
                       const Layout& layout, bool haveTransparency) {
    ASSERT_EQ(actual.size(), expected.size());
    const size_t bytesPerPixel = size_t(layout.planes) + (layout.transparency ? 1 : 0);
    int32_t mismatches = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        const bool transparencyByte = layout.transparency && i % bytesPerPixel == bytesPerPixel - 1;
        const uint8_t wanted = transparencyByte && !haveTransparency ? 255 : expected[i];
        if (actual[i] != wanted) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(PreviewAllocationFaults, DialogSetUpAndRendersGoOnWithoutWhatTheyCouldNotGet) {
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const PreviewOutcome baseline = runPreview(layout, Refusal{0, false});
        ASSERT_TRUE(baseline.havePicture);
        ASSERT_EQ(baseline.filteredResult, noErr);
        ASSERT_NE(baseline.quickPicture, baseline.filteredPicture) << "the filtered render should differ";
        for (int32_t n = 1; n <= baseline.requests; ++n) {
            for (bool persistent : {false, true}) {
                const Refusal refusal{n, persistent};
                SCOPED_TRACE(refusalText(refusal));
                const PreviewOutcome outcome = runPreview(layout, refusal);
                if (!outcome.havePicture) {
                    // Without its buffers the preview draws nothing and runs no pass.
                    EXPECT_LE(n, baseline.bufferRequests);
                    EXPECT_EQ(outcome.filteredResult, noErr);
                    continue;
                }
                expectSamePicture(outcome.quickPicture, baseline.quickPicture, layout, outcome.haveTransparency);
                if (persistent || n > baseline.bufferRequests) {
                    // The filtered render's pass was refused: it shows the input.
                    EXPECT_EQ(outcome.filteredResult, memFullErr);
                    expectSamePicture(outcome.filteredPicture, baseline.quickPicture, layout,
                                      outcome.haveTransparency);
                } else {
                    EXPECT_EQ(outcome.filteredResult, noErr);
                    expectSamePicture(outcome.filteredPicture, baseline.filteredPicture, layout,
                                      outcome.haveTransparency);
                }
            }
        }
    }
}

}  // namespace
