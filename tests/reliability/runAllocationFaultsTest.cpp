// Whole filter runs through our host with every allocation request of the
// run refused in turn, alone and with all that follow: parameters, prepare,
// start with the scripting reader and the dialog's preview, continue with
// the pass, finish. Each run must end in the documented result code, leave
// the document and the output buffer alone unless it completed, keep no
// block beyond the record and the parameter block the host holds for it,
// and leave a host that can run the filter again.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "testhost/handleSuite.h"
#include "testhost/hostCallbacks.h"
#include "testhost/hostRun.h"
#include "testhost/hostScripting.h"
#include "tests/reliability/faultTarget.h"

namespace {

struct Layout {
    const char* name;
    int16_t imageMode;
    int32_t planes;
    int16_t layerPlanes;
    int16_t transparencyMask;
    // The planes handed to the filter, when not all of them: the layer's
    // transparency kept apart, which the preview copies.
    int16_t handed;
};

const Layout layouts[] = {
    {"Gray", plugInModeGrayScale, 1, 0, 0, -1},
    {"RGB48 with transparency", plugInModeRGB48, 4, 3, 1, -1},
    {"RGB with its transparency apart", plugInModeRGBColor, 4, 3, 1, 3},
};

constexpr int32_t hostIdOther = 0;
constexpr int32_t hostIdFireworks = 1;

struct HostCase {
    const char* name;
    int32_t hostId;
    // The host's handle and descriptor suites, with a descriptor to replay.
    bool suites;
    bool askForParameters;
};

const HostCase hostCases[] = {
    {"no suites, no dialog", hostIdOther, false, false},
    {"no suites, dialog", hostIdOther, false, true},
    {"suites, replay with dialog", hostIdOther, true, true},
    {"Fireworks, host handles", hostIdFireworks, true, true},
    {"Fireworks, own handles", hostIdFireworks, false, true},
};

const FaultTarget& target() {
    static std::string error;
    static const FaultTarget* loaded = faultTarget(&error);
    if (loaded == nullptr) ADD_FAILURE() << error;
    return *loaded;
}

int32_t requestsSoFar() {
    AllocationCounts counts{};
    target().allocationCounts(&counts);
    return counts.requests;
}

// The requests made during each selector call of a run, counted from the
// run's start.
struct SelectorSpan {
    int16_t selector;
    int32_t first;
    int32_t last;
};

std::vector<SelectorSpan>* tracedSpans = nullptr;
int32_t traceOrigin = 0;
// The output as the host held it when the final pass began: the dialog's
// filtered previews have written into the output buffer before that.
std::vector<uint8_t> outputBeforePass;

void tracingEntry(int16_t selector, void* record, intptr_t* data, int16_t* result) {
    const int32_t before = requestsSoFar();
    if (selector == filterSelectorContinue && activeSession() != nullptr) {
        outputBeforePass = activeSession()->output.bytes;
    }
    target().entry(selector, record, data, result);
    if (tracedSpans != nullptr) {
        tracedSpans->push_back(SelectorSpan{selector, before - traceOrigin + 1, requestsSoFar() - traceOrigin});
    }
}

HostImage noiseImage(const Layout& layout, int32_t rows, int32_t columns) {
    const int32_t bytesPerSample = layout.imageMode == plugInModeRGB48 || layout.imageMode == plugInModeGray16 ? 2 : 1;
    HostImage image = makeHostImage(rows, columns, layout.planes, bytesPerSample);
    const uint32_t levels = bytesPerSample == 2 ? 32769 : 256;
    uint32_t state = 12345;
    for (size_t i = 0; i < sampleCount(image); ++i) {
        state = state * 1664525u + 1013904223u;
        setSampleAtIndex(image, i, uint16_t((state >> 8) % levels));
    }
    return image;
}

HostSession newSession(const Layout& layout, const HostCase& host) {
    HostSession session = makeHostSession(tracingEntry, noiseImage(layout, 21, 26), layout.imageMode);
    session.settings.layerPlanes = layout.layerPlanes;
    session.settings.transparencyMask = layout.transparencyMask;
    if (layout.transparencyMask != 0) session.settings.filterCase = filterCaseEditableTransparencyNoSelection;
    if (layout.handed >= 0) {
        session.settings.planes = layout.handed;
        session.settings.filterCase = filterCaseProtectedTransparencyNoSelection;
    }
    if (host.suites) offerHostSuites(session);
    return session;
}

// A run on the session; the suites case replays a descriptor and shows the
// dialog.
OSErr runOnce(HostSession& session, const HostCase& host) {
    if (host.suites) {
        const std::vector<DescriptorItem> replay = {
            {fourCharCode("Amnt"), typeInteger, 2},
            {fourCharCode("Wigt"), typeInteger, 10},
            {fourCharCode("Thsh"), typeInteger, 200},
        };
        EXPECT_TRUE(passDescriptor(session, replay, plugInDialogDisplay));
    }
    return runFilter(session, host.askForParameters);
}

// The blocks the plug-in may keep after a run: its record (for Fireworks in
// a handle, of its own when the host's suite is not there) and the parameter
// block it made for the host's parameters handle.
std::vector<const void*> keptBlocks(const HostSession& session, const HostCase& host) {
    std::vector<const void*> kept;
    auto keepBlock = [&kept](const void* block) {
        if (block != nullptr && target().allocationIsLive(block)) kept.push_back(block);
    };
    auto keepPluginHandle = [&kept, &keepBlock](const void* handle) {
        if (handle == nullptr || !target().allocationIsLive(handle)) return;
        kept.push_back(handle);
        keepBlock(*static_cast<void* const*>(handle));
    };
    const void* slot = reinterpret_cast<const void*>(session.data);
    if (host.hostId == hostIdFireworks) {
        keepPluginHandle(slot);
    } else {
        keepBlock(slot);
    }
    keepPluginHandle(session.parameters);
    return kept;
}

struct Refusal {
    int32_t request;
    bool persistent;
};

// The documented result of a run whose request-th request was refused: the
// pass cannot do without its buffers, and no selector runs without the
// record; for Fireworks the record's first call also fails with its
// parameter block. A single refusal elsewhere is made up for: the parameter
// block is made again at start, and the dialog goes on without what it could
// not get.
OSErr expectedResult(const std::vector<SelectorSpan>& spans, const HostCase& host, const Refusal& refusal) {
    if (refusal.persistent) return memFullErr;
    for (size_t call = 0; call < spans.size(); ++call) {
        const SelectorSpan& span = spans[call];
        if (refusal.request < span.first || refusal.request > span.last) continue;
        if (span.selector == filterSelectorContinue) return memFullErr;
        if (call == 0 && (host.hostId == hostIdFireworks || refusal.request == span.first)) return memFullErr;
        return noErr;
    }
    return noErr;
}

std::string describe(const Refusal& r) {
    return "request " + std::to_string(r.request) + (r.persistent ? " and later" : " alone");
}

struct Baseline {
    HostImage filtered;
    std::vector<SelectorSpan> spans;
    int32_t requests = 0;
};

Baseline baselineRun(const Layout& layout, const HostCase& host) {
    HostSession session = newSession(layout, host);
    Baseline baseline;
    tracedSpans = &baseline.spans;
    traceOrigin = requestsSoFar();
    EXPECT_EQ(runOnce(session, host), noErr);
    tracedSpans = nullptr;
    baseline.requests = requestsSoFar() - traceOrigin;
    baseline.filtered = session.image;
    return baseline;
}

void checkRefusedRun(const Layout& layout, const HostCase& host, const Baseline& baseline, const Refusal& refusal) {
    HostSession session = newSession(layout, host);
    const HostImage original = session.image;
    AllocationCounts before{};
    target().allocationCounts(&before);

    outputBeforePass = original.bytes;
    target().refuseAllocation(refusal.request, refusal.persistent ? 1 : 0);
    const OSErr result = runOnce(session, host);
    target().refuseAllocation(0, 0);

    EXPECT_EQ(result, expectedResult(baseline.spans, host, refusal));
    if (result == noErr) {
        EXPECT_EQ(session.image.bytes, baseline.filtered.bytes) << "a completed run filters as always";
    } else {
        EXPECT_EQ(session.image.bytes, original.bytes) << "the document changed";
        EXPECT_EQ(session.output.bytes, outputBeforePass) << "the failed pass wrote into the output buffer";
    }
    EXPECT_EQ(session.inputWrites, 0);
    EXPECT_EQ(session.guardOverwrites, 0);

    AllocationCounts after{};
    target().allocationCounts(&after);
    EXPECT_EQ(after.liveWork, before.liveWork) << "working buffers left allocated";
    EXPECT_EQ(after.liveLocked - before.liveLocked, int32_t(keptBlocks(session, host).size()))
        << "blocks kept that neither the record nor the parameters handle holds";
    EXPECT_EQ(after.strayReleases, before.strayReleases);

    // The same host, its data slot and parameters handle as the run left
    // them, filters the document again without a fault.
    session.image = original;
    EXPECT_EQ(runOnce(session, host), noErr);
    EXPECT_EQ(session.image.bytes, baseline.filtered.bytes);
}

TEST(RunAllocationFaults, EveryRefusalEndsInTheDocumentedResultWithNothingLeaked) {
    for (const HostCase& host : hostCases) {
        if (host.hostId != hostIdOther && target().pretendHost == nullptr) continue;
        SCOPED_TRACE(host.name);
        if (target().pretendHost != nullptr) target().pretendHost(host.hostId);
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(layout.name);
            resetHostHandles();
            resetHostDescriptors();
            const Baseline baseline = baselineRun(layout, host);
            ASSERT_GT(baseline.requests, 0);
            // The dialog's preview buffers and filtered render are among the
            // requests swept.
            const bool dialogShown = host.askForParameters;
            for (const SelectorSpan& span : baseline.spans) {
                if (span.selector == filterSelectorStart) {
                    EXPECT_EQ(span.last >= span.first, dialogShown);
                }
            }
            for (int32_t n = 1; n <= baseline.requests; ++n) {
                for (bool persistent : {false, true}) {
                    const Refusal refusal{n, persistent};
                    SCOPED_TRACE(describe(refusal));
                    checkRefusedRun(layout, host, baseline, refusal);
                }
            }
        }
        if (target().pretendHost != nullptr) target().pretendHost(hostIdOther);
    }
}

}  // namespace
