// The preview's scheduling in the built module: requests coalesced while
// nothing renders, a running filtered render stopped by a new value, a zoom
// step, a press on the preview, OK, Cancel, a close or a quit, and the one
// previewState shared by renders nested in each other's polls. The steps
// that come while a render runs are taken by the plug-in's own poll.
//
// The document is large and Amount is 3, and the view is zoomed out to 20 %,
// so that a filtered render polls several times per plane: 520 rows of each
// of three planes, checked at rows 0, 200 and 400, make 13 progress calls.
#include <gtest/gtest.h>

#include "ui/previewState.h"  // msgRenderFiltered
#include "testhost/hostParameters.h"
#include "testhost/hostRun.h"
#include "tests/module/referenceFilter.h"
#include "tests/ui/dialogFixture.h"
#include "tests/ui/expectedPreview.h"

namespace {

const DocumentLayout rgb = {"RGB", plugInModeRGBColor, 3, 0, 0};
constexpr int32_t rows = 800;
constexpr int32_t columns = 1000;
constexpr int32_t callsPerPass = 13;
// A progress call in the middle of a pass: after it the pass polls again at
// row 400 of the first plane, where the step is taken.
constexpr int32_t midPass = 3;

const StoredParameters opened{3, 0, 255};

struct Scheduling : testing::Test {
    HostSession session;
    HostImage document;

    void SetUp() override {
        session = noiseSession(rgb, rows, columns, 11);
        storeParameters(session, opened);
        document = session.image;
    }

    PreviewView view(const DisplayedPixels& shown, int16_t level = renderingZoomLevel) const {
        return PreviewView{shown.map.bounds.right, shown.map.bounds.bottom, level, double(rows / 2),
                           double(columns / 2)};
    }
    std::vector<uint8_t> filtered(const PreviewView& v, int16_t threshold) const {
        return expectedFilteredPicture(document, Rect{0, 0, rows, columns}, v, FilterParameters{3, 0, threshold});
    }
    // What the filtering run leaves with Amount 3 and this Threshold.
    HostImage filteredDocument(int16_t threshold) const {
        return filteredByReferenceKernel(document, Rect{0, 0, rows, columns}, FilterParameters{3, 0, threshold});
    }
    StoredParameters stored() const {
        StoredParameters values{};
        EXPECT_TRUE(storedParameters(session, &values));
        return values;
    }
    // The calls of one whole pass at the zoomed-out level, as the last zoom
    // step's filtered render made them.
    std::vector<ProgressCall> wholePass(const DialogRun& run) const {
        return progressIn(eventsBetween(run.recording, renderStarter - 1, renderStarter));
    }
};

bool sameCalls(const std::vector<ProgressCall>& a, const std::vector<ProgressCall>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].done != b[i].done || a[i].total != b[i].total) return false;
    }
    return true;
}

std::vector<ProgressCall> slice(const std::vector<ProgressCall>& calls, size_t from, size_t to) {
    return std::vector<ProgressCall>(calls.begin() + std::min(from, calls.size()),
                                     calls.begin() + std::min(to, calls.size()));
}

int32_t differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return -1;
    int32_t count = 0;
    for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
    return count;
}

TEST_F(Scheduling, RequestsMadeWhileNothingRendersGiveOneFilteredRender) {
    // Three accepted values in a row (2, 20, 200) before the dialog gets to
    // the first request.
    const std::vector<DialogStep> steps = {keysInto(idThresholdEdit, "200"), look(), click(idOk)};
    const DialogRun run = runWithDialog(session, steps);
    ASSERT_EQ(run.status, noErr);
    const std::vector<DialogEvent> events = eventsBetween(run.recording, 0, 1);
    EXPECT_EQ(startedPasses(events), 1);
    EXPECT_EQ(completedPasses(events), 1);
    const std::vector<DisplayedPixels> paints = paintsIn(events);
    ASSERT_FALSE(paints.empty());
    EXPECT_EQ(differences(paints.back().pixels, filtered(view(paints.back(), 1), 200)), 0);
}

TEST_F(Scheduling, AChangeStopsTheRunningRenderAndOneRenderWithTheLatestValueFollows) {
    const DialogRun run = runWithDialog(
        session, withRenderRunning({during(slide(idThresholdSlider, 150), midPass),
                                    during(slide(idThresholdSlider, 200), midPass), look(), click(idOk)}));
    ASSERT_EQ(run.status, noErr) << "an interrupted preview does not cancel the run";
    const std::vector<ProgressCall> pass = wholePass(run);
    ASSERT_EQ(pass.size(), size_t(callsPerPass));

    // Each render stops at the poll after the step's progress call.
    EXPECT_TRUE(sameCalls(progressIn(eventsBetween(run.recording, renderStarter, firstStep)), slice(pass, 0, midPass)));
    const std::vector<DialogEvent> second = eventsBetween(run.recording, firstStep, firstStep + 1);
    EXPECT_TRUE(sameCalls(progressIn(second), slice(pass, 0, midPass)));
    // What the stopped render left is the view unfiltered.
    const std::vector<DisplayedPixels> stopped = paintsIn(second);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(differences(stopped[0].pixels, expectedPicture(document, view(stopped[0]))), 0);

    const std::vector<DialogEvent> last = eventsBetween(run.recording, firstStep + 1, firstStep + 2);
    EXPECT_EQ(startedPasses(last), 1);
    EXPECT_EQ(completedPasses(last), 1);
    const std::vector<DisplayedPixels> paints = paintsIn(last);
    ASSERT_EQ(paints.size(), 2u);
    EXPECT_EQ(differences(paints[0].pixels, expectedPicture(document, view(paints[0]))), 0);
    EXPECT_EQ(differences(paints[1].pixels, filtered(view(paints[1]), 200)), 0);
    EXPECT_EQ(stored().threshold, 200);
    EXPECT_EQ(session.image.bytes, filteredDocument(200).bytes);
}

TEST_F(Scheduling, AZoomStepDuringARenderGivesAQuickThenAFilteredRenderAtTheNewLevel) {
    const struct {
        int32_t button;
        int16_t level;
        const char* label;
    } cases[] = {{idZoomIn, 4, "25%"}, {idZoomOut, 6, "17%"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        const DialogRun run =
            runWithDialog(session, withRenderRunning({during(click(c.button), midPass), look(), click(idOk)}));
        ASSERT_EQ(run.status, noErr);
        EXPECT_EQ(before(run.recording, firstStep + 1).texts.at(idZoomLabel), c.label);
        const std::vector<DialogEvent> events = eventsBetween(run.recording, firstStep, firstStep + 1);
        EXPECT_EQ(startedPasses(events), 1);
        EXPECT_EQ(completedPasses(events), 1);
        const std::vector<DisplayedPixels> paints = paintsIn(events);
        ASSERT_EQ(paints.size(), 2u);
        EXPECT_EQ(differences(paints[0].pixels, expectedPicture(document, view(paints[0], c.level))), 0);
        EXPECT_EQ(differences(paints[1].pixels, filtered(view(paints[1], c.level), 100)), 0);
    }
}

struct Ending {
    const char* name;
    DialogStep step;
    OSErr status;
};

TEST_F(Scheduling, AnEndDuringARenderWaitsForTheRenderToStopAndNothingRendersAfterIt) {
    const Ending endings[] = {
        {"OK", click(idOk), noErr},
        {"Cancel", click(idCancel), userCanceledErr},
        {"close box", closeBox(), userCanceledErr},
        {"a close waiting in the queue", postClose(), userCanceledErr},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        SetUp();
        const DialogRun run = runWithDialog(session, withRenderRunning({during(e.step, midPass)}));
        EXPECT_EQ(run.status, e.status);
        const std::vector<ProgressCall> pass = wholePass(run);
        EXPECT_TRUE(
            sameCalls(progressIn(eventsBetween(run.recording, renderStarter, firstStep)), slice(pass, 0, midPass)));
        const std::vector<DialogEvent> after = eventsBetween(run.recording, firstStep, -1);
        EXPECT_TRUE(progressIn(after).empty()) << "a render ran after the end";
        if (e.status == noErr) {
            EXPECT_EQ(stored().threshold, 100);
            EXPECT_EQ(session.image.bytes, filteredDocument(100).bytes);
        } else {
            EXPECT_EQ(stored().threshold, 255) << "restored";
            EXPECT_EQ(session.image.bytes, document.bytes);
        }
    }
}

TEST_F(Scheduling, APressStopsTheRenderTheDragPansWithQuickRendersAndTheReleaseFilters) {
    const DialogRun run = runWithDialog(
        session, withRenderRunning({during(press(50, 50), midPass), moveTo(40, 45), moveTo(30, 30), release(30, 30),
                                    look(), click(idOk)}));
    ASSERT_EQ(run.status, noErr);
    EXPECT_TRUE(progressIn(eventsBetween(run.recording, firstStep, firstStep + 1)).empty());

    const std::vector<DisplayedPixels> start = paintsIn(eventsBetween(run.recording, firstStep, firstStep + 1));
    ASSERT_FALSE(start.empty());
    PreviewView v = view(start.back());
    const struct {
        int32_t dx;
        int32_t dy;
    } moves[] = {{-10, -5}, {-10, -15}};
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE("move " + std::to_string(i + 1));
        const std::vector<DialogEvent> events = eventsBetween(run.recording, firstStep + 1 + i, firstStep + 2 + i);
        EXPECT_TRUE(progressIn(events).empty()) << "the drag renders quickly";
        expectedPan(document, &v, moves[i].dx, moves[i].dy);
        // Another test's window passing over the dialog can add a paint of
        // the same picture.
        const std::vector<DisplayedPixels> paints = paintsIn(events);
        ASSERT_FALSE(paints.empty());
        for (const DisplayedPixels& shown : paints) EXPECT_EQ(differences(shown.pixels, expectedPicture(document, v)), 0);
    }
    // The drag moved the centre against the pointer, five image pixels to
    // each frame pixel.
    EXPECT_EQ(v.centreV, rows / 2 + 5 * 20);
    EXPECT_EQ(v.centreH, columns / 2 + 5 * 20);
    const std::vector<DialogEvent> released = eventsBetween(run.recording, firstStep + 3, firstStep + 4);
    EXPECT_EQ(startedPasses(released), 1);
    EXPECT_EQ(completedPasses(released), 1);
    const std::vector<DisplayedPixels> paints = paintsIn(released);
    ASSERT_FALSE(paints.empty());
    EXPECT_EQ(differences(paints.back().pixels, filtered(v, 100)), 0);
}

TEST_F(Scheduling, APressAndReleaseWaitingTogetherStopTheRenderAndOneFilteredRenderFollows) {
    const DialogRun run =
        runWithDialog(session, withRenderRunning({during(tap(50, 50), midPass), look(), click(idOk)}));
    ASSERT_EQ(run.status, noErr);
    const std::vector<ProgressCall> stopped = progressIn(eventsBetween(run.recording, renderStarter, firstStep));
    EXPECT_TRUE(sameCalls(stopped, slice(wholePass(run), 0, midPass)));
    const std::vector<DialogEvent> events = eventsBetween(run.recording, firstStep, firstStep + 1);
    EXPECT_EQ(startedPasses(events), 1);
    EXPECT_EQ(completedPasses(events), 1);
    const std::vector<DisplayedPixels> paints = paintsIn(events);
    ASSERT_FALSE(paints.empty());
    EXPECT_EQ(differences(paints.back().pixels, filtered(view(paints.back()), 100)), 0);
}

// The press handler stops only a running render: a press and a release
// while nothing renders leave the scheduler free for every later request,
// and nothing of the preview is left behind for the filtering run.
TEST_F(Scheduling, APressWhileNothingRendersLeavesLaterRequestsAlone) {
    constexpr UINT hostNote = WM_APP + 0x55;
    static PluginEntryProc moduleEntryPoint = nullptr;
    moduleEntryPoint = session.entry;
    // The host has something of its own queued while the plug-in filters.
    session.entry = [](int16_t selector, void* record, intptr_t* data, int16_t* result) {
        if (selector == filterSelectorContinue) PostThreadMessageA(GetCurrentThreadId(), hostNote, 0, 0);
        moduleEntryPoint(selector, record, data, result);
    };
    const DialogRun run = runWithDialog(
        session, {press(20, 20), release(20, 20), typeInto(idThresholdEdit, "100"), look(), click(idOk)});
    ASSERT_EQ(run.status, noErr);
    for (int32_t step : {1, 2}) {
        SCOPED_TRACE(step == 1 ? "after the release" : "after a new value");
        const std::vector<DialogEvent> events = eventsBetween(run.recording, step, step + 1);
        EXPECT_EQ(startedPasses(events), 1);
        EXPECT_EQ(completedPasses(events), 1);
    }
    MSG note;
    EXPECT_TRUE(PeekMessageA(&note, nullptr, hostNote, hostNote, PM_REMOVE))
        << "the filtering run took the host's message";
}

// A render can start while the button is held, from a typed value; a drag
// step then stops it like a press, and the release filters the moved view.
TEST_F(Scheduling, ADragStepDuringARenderStopsItAndTheReleaseFiltersTheMovedView) {
    std::vector<DialogStep> steps(renderingZoomLevel - 1, click(idZoomOut));
    steps.push_back(press(50, 50));
    steps.push_back(typeInto(idThresholdEdit, "100"));
    const int32_t moveStep = int32_t(steps.size());
    steps.push_back(during(moveTo(40, 40), midPass));
    steps.push_back(release(40, 40));
    steps.push_back(look());
    steps.push_back(click(idOk));
    const DialogRun run = runWithDialog(session, steps);
    ASSERT_EQ(run.status, noErr);
    EXPECT_TRUE(progressIn(eventsBetween(run.recording, moveStep, moveStep + 1)).empty());
    const std::vector<DialogEvent> released = eventsBetween(run.recording, moveStep + 1, moveStep + 2);
    EXPECT_EQ(startedPasses(released), 1);
    EXPECT_EQ(completedPasses(released), 1);
    const std::vector<DisplayedPixels> paints = paintsIn(released);
    ASSERT_FALSE(paints.empty());
    PreviewView v = view(paints.back());
    expectedPan(document, &v, -10, -10);
    EXPECT_EQ(differences(paints.back().pixels, filtered(v, 100)), 0);
}

// A render request that the poll finds while a render runs is not nested in
// it: it stops the running render, and one render follows, whose picture
// the preview comes to rest on.
TEST_F(Scheduling, ARenderRequestFoundByThePollStopsTheRenderAndOneRenderFollows) {
    const DialogRun run = runWithDialog(
        session, withRenderRunning({during(postToDialog(msgRenderFiltered), midPass), look(), click(idOk)}));
    ASSERT_EQ(run.status, noErr);
    const std::vector<ProgressCall> pass = wholePass(run);
    EXPECT_TRUE(sameCalls(progressIn(eventsBetween(run.recording, renderStarter, firstStep)), slice(pass, 0, midPass)));
    const std::vector<DialogEvent> events = eventsBetween(run.recording, firstStep, firstStep + 1);
    EXPECT_TRUE(sameCalls(progressIn(events), pass)) << "one whole render after the stopped one";
    const std::vector<DisplayedPixels> paints = paintsIn(events);
    ASSERT_FALSE(paints.empty());
    EXPECT_EQ(differences(paints.back().pixels, filtered(view(paints.back()), 100)), 0);
}

// An end found together with a render request waits for the running render
// to stop, and nothing renders after it.
TEST_F(Scheduling, AnEndFoundWithARenderRequestEndsTheDialogOnceTheRenderStops) {
    const DialogRun run = runWithDialog(
        session, withRenderRunning({during(postToDialog(msgRenderFiltered), midPass), during(postCommand(idOk), 1)}));
    ASSERT_EQ(run.status, noErr);
    EXPECT_EQ(progressIn(eventsBetween(run.recording, firstStep, firstStep + 1)).size(), 1u)
        << "the render that followed the request stopped at its first poll after the OK";
    EXPECT_TRUE(progressIn(eventsBetween(run.recording, firstStep + 1, -1)).empty()) << "a render after the end";
    EXPECT_EQ(session.image.bytes, filteredDocument(100).bytes);
}

TEST_F(Scheduling, AQuitDuringARenderStopsItAndEndsTheDialogAsCancelled) {
    const DialogRun run = runWithDialog(session, withRenderRunning({during(quit(), midPass)}));
    EXPECT_EQ(run.status, userCanceledErr);
    EXPECT_TRUE(progressIn(eventsBetween(run.recording, firstStep, -1)).empty());
    EXPECT_EQ(stored().threshold, 255);
    EXPECT_EQ(session.image.bytes, document.bytes);
    MSG quitMessage;
    EXPECT_TRUE(PeekMessageA(&quitMessage, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit is the host's";
}

}  // namespace
