// The parameters dialog worked through the system's input, as a person's
// hands work it: keys and typed characters to the focused control, presses,
// double clicks, drags and releases on the preview, also while a filtered
// render runs and across two dialogs in one host process.
//
// The document is large and Amount is 3, and the view is zoomed out to 20 %
// for the renders that steps are taken in, so that a filtered render polls
// several times per plane (13 progress calls per pass).
#include <gtest/gtest.h>

#include "ui/previewState.h"  // msgRenderFiltered
#include "testhost/hostParameters.h"
#include "tests/module/referenceFilter.h"
#include "tests/ui/dialogFixture.h"
#include "tests/ui/expectedPreview.h"

namespace {

const DocumentLayout rgb = {"RGB", plugInModeRGBColor, 3, 0, 0};
constexpr int32_t rows = 800;
constexpr int32_t columns = 1000;
// After this progress call the pass polls again, at row 400 of its first
// plane, where a step posted at it is taken.
constexpr int32_t midPass = 3;

const StoredParameters opened{3, 0, 255};

int32_t differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return -1;
    int32_t count = 0;
    for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
    return count;
}

bool sameParameters(const StoredParameters& a, const StoredParameters& b) {
    return a.amount == b.amount && a.weight == b.weight && a.threshold == b.threshold;
}

std::string parametersText(const StoredParameters& p) {
    return std::to_string(p.amount) + "/" + std::to_string(p.weight) + "/" + std::to_string(p.threshold);
}

// The left button, should a step have left it down, comes up: the person
// lifts the finger wherever the pointer is.
void liftTheButton() {
    if ((GetAsyncKeyState(VK_LBUTTON) & 0x8000) == 0) return;
    INPUT up{};
    up.type = INPUT_MOUSE;
    up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &up, sizeof(INPUT));
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

struct DialogInput : testing::Test {
    HostSession session;
    HostImage document;

    void SetUp() override { openSession(); }
    void TearDown() override { liftTheButton(); }

    void openSession() {
        session = noiseSession(rgb, rows, columns, 13);
        storeParameters(session, opened);
        document = session.image;
    }

    PreviewView view(const DisplayedPixels& shown, int16_t level) const {
        return PreviewView{shown.map.bounds.right, shown.map.bounds.bottom, level, double(rows / 2),
                           double(columns / 2)};
    }
    std::vector<uint8_t> filtered(const PreviewView& v, const FilterParameters& p) const {
        return expectedFilteredPicture(document, Rect{0, 0, rows, columns}, v, p);
    }
    HostImage filteredDocument(const FilterParameters& p) const {
        return filteredByReferenceKernel(document, Rect{0, 0, rows, columns}, p);
    }
    StoredParameters stored() const {
        StoredParameters values{};
        EXPECT_TRUE(storedParameters(session, &values));
        return values;
    }
};

// Enter and Esc typed while a filtered render runs end the dialog as OK and
// Cancel do, once the render has stopped at its next poll.
TEST_F(DialogInput, EnterAndEscDuringARenderEndTheDialogOnceTheRenderStops) {
    const struct {
        const char* name;
        int32_t key;
        OSErr status;
    } keys[] = {{"Enter", VK_RETURN, noErr}, {"Esc", VK_ESCAPE, userCanceledErr}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        openSession();
        const DialogRun run = runWithDialog(session, withRenderRunning({during(keyOnScreen(k.key), midPass)}));
        EXPECT_EQ(run.status, k.status);
        const std::vector<ProgressCall> stopped = progressIn(eventsBetween(run.recording, renderStarter, firstStep));
        EXPECT_EQ(stopped.size(), size_t(midPass)) << "the render ran on past the key";
        EXPECT_TRUE(progressIn(eventsBetween(run.recording, firstStep, -1)).empty()) << "a render after the end";
        if (k.status == noErr) {
            EXPECT_EQ(stored().threshold, 100);
            EXPECT_EQ(session.image.bytes, filteredDocument(FilterParameters{3, 0, 100}).bytes);
        } else {
            EXPECT_EQ(stored().threshold, 255) << "restored";
            EXPECT_EQ(session.image.bytes, document.bytes);
        }
    }
}

// Tab typed while a render runs moves the focus, as at any other time, and
// leaves the render to finish.
TEST_F(DialogInput, TabDuringARenderMovesTheFocusAndTheRenderGoesOn) {
    const DialogRun run =
        runWithDialog(session, withRenderRunning({during(keyOnScreen(VK_TAB), midPass), look(), click(idOk)}));
    ASSERT_EQ(run.status, noErr);
    // The zoom clicks left the focus on "-"; the Amount field is next.
    EXPECT_EQ(before(run.recording, firstStep).focus, idZoomOut);
    EXPECT_EQ(before(run.recording, firstStep + 1).focus, idAmountEdit);
    const std::vector<DialogEvent> events = eventsBetween(run.recording, firstStep, firstStep + 1);
    EXPECT_EQ(completedPasses(events), 1);
    EXPECT_EQ(startedPasses(events), 0) << "no new render";
    const std::vector<DisplayedPixels> paints = paintsIn(events);
    ASSERT_FALSE(paints.empty());
    EXPECT_EQ(differences(paints.back().pixels, filtered(view(paints.back(), renderingZoomLevel), {3, 0, 100})), 0);
}

// While a number is being typed, the value OK would apply (the number clamped
// into the range) is in force at every moment: stored, shown by the trackbar
// and previewed, while the field shows what was typed, so that it can still
// be edited. Once the field is left it shows the value in force; a text
// without a number gives way to the value it did not change.
TEST_F(DialogInput, WhileTypingThePreviewAndTheTrackbarShowWhatOkApplies) {
    storeParameters(session, StoredParameters{1, 30, 128});
    const std::vector<DialogStep> steps = {
        clickOnScreen(idThresholdEdit),
        typeInto(idThresholdEdit, ""),
        typeOnScreen("9"),
        look(),  // 3
        typeOnScreen("9"),
        look(),  // 5
        typeOnScreen("9"),
        look(),  // 7
        keyOnScreen(VK_BACK),
        look(),  // 9
        typeOnScreen("9"),
        look(),  // 11
        keyOnScreen(VK_TAB),
        look(),  // 13
        clickOnScreen(idWeightEdit),
        keyOnScreen(VK_END),
        keyOnScreen(VK_BACK),
        keyOnScreen(VK_BACK),
        typeOnScreen("abc"),
        look(),  // 19
        keyOnScreen(VK_TAB),
        look(),  // 21
        clickOnScreen(idAmountEdit),
        keyOnScreen(VK_END),
        typeOnScreen("7"),
        look(),  // 25
        keyOnScreen(VK_RETURN),
    };
    const DialogRun run = runWithDialog(session, steps);
    ASSERT_EQ(run.status, noErr);
    const struct {
        int32_t look;
        int32_t edit;
        const char* text;
        StoredParameters inForce;
        // Whether the step before the look rendered the value in force.
        bool rendered;
    } seen[] = {
        {3, idThresholdEdit, "9", {1, 30, 9}, true},
        {5, idThresholdEdit, "99", {1, 30, 99}, true},
        {7, idThresholdEdit, "999", {1, 30, 255}, true},
        {9, idThresholdEdit, "99", {1, 30, 99}, true},
        {11, idThresholdEdit, "999", {1, 30, 255}, true},
        {13, idThresholdEdit, "255", {1, 30, 255}, false},
        {19, idWeightEdit, "abc", {1, 3, 255}, false},
        {21, idWeightEdit, "3", {1, 3, 255}, false},
        {25, idAmountEdit, "17", {3, 3, 255}, true},
    };
    for (const auto& s : seen) {
        SCOPED_TRACE("before step " + std::to_string(s.look));
        const DialogSnapshot& snapshot = before(run.recording, s.look);
        EXPECT_EQ(snapshot.texts.at(s.edit), s.text);
        EXPECT_TRUE(sameParameters(snapshot.parameters, s.inForce)) << parametersText(snapshot.parameters);
        const int32_t shown = s.edit == idAmountEdit   ? s.inForce.amount
                              : s.edit == idWeightEdit ? s.inForce.weight
                                                       : s.inForce.threshold;
        EXPECT_EQ(snapshot.positions.at(s.edit + 1), shown);
        const std::vector<DialogEvent> events = eventsBetween(run.recording, s.look - 1, s.look);
        EXPECT_EQ(completedPasses(events), s.rendered ? 1 : 0);
        const std::vector<DisplayedPixels> paints = paintsIn(events);
        if (!s.rendered) continue;
        ASSERT_FALSE(paints.empty());
        const FilterParameters p{s.inForce.amount, s.inForce.weight, s.inForce.threshold};
        EXPECT_EQ(differences(paints.back().pixels, filtered(view(paints.back(), 1), p)), 0);
    }
    EXPECT_EQ(before(run.recording, 13).focus, idOk) << "Tab from the last field";
    // Enter applied what the preview showed.
    EXPECT_TRUE(sameParameters(stored(), StoredParameters{3, 3, 255})) << parametersText(stored());
    EXPECT_EQ(session.image.bytes, filteredDocument(FilterParameters{3, 3, 255}).bytes);
}

// Typing into a field while a render runs stops it, and the picture the
// preview comes to rest on is the filtered one of the values in force.
TEST_F(DialogInput, AtRestThePreviewShowsTheValuesInForce) {
    const struct {
        const char* name;
        const char* starter;
        std::vector<DialogStep> during;
        int16_t threshold;
    } cases[] = {
        {"a render request found as the render starts", "10", {during(postToDialog(msgRenderFiltered), 1)}, 10},
        {"a request, then a typed digit in the render that follows",
         "10",
         {during(postToDialog(msgRenderFiltered), 1), during(typeOnScreen("7"), 2)},
         107},
        {"digits typed while it renders", "1", {during(typeOnScreen("0"), midPass), during(typeOnScreen("7"), 1)},
         107},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openSession();
        std::vector<DialogStep> steps(renderingZoomLevel - 1, click(idZoomOut));
        // The focus in the field, and a new value there that starts a render.
        steps.push_back(clickOnScreen(idThresholdEdit));
        steps.push_back(typeInto(idThresholdEdit, c.starter));
        const int32_t starter = int32_t(steps.size()) - 1;
        steps.insert(steps.end(), c.during.begin(), c.during.end());
        const int32_t rest = int32_t(steps.size());
        steps.push_back(look());
        steps.push_back(click(idOk));
        const DialogRun run = runWithDialog(session, steps);
        ASSERT_EQ(run.status, noErr);
        EXPECT_EQ(before(run.recording, rest).parameters.threshold, c.threshold);
        const std::vector<DisplayedPixels> paints = paintsIn(eventsBetween(run.recording, starter, rest));
        ASSERT_FALSE(paints.empty());
        EXPECT_EQ(differences(paints.back().pixels,
                              filtered(view(paints.back(), renderingZoomLevel), FilterParameters{3, 0, c.threshold})),
                  0);
        // Every render but the last was stopped: one pass ran to its end.
        EXPECT_EQ(completedPasses(eventsBetween(run.recording, starter, rest)), 1);
    }
}

// The second press of a double click starts a drag as a press does.
TEST_F(DialogInput, ADoubleClickOnThePreviewStartsADrag) {
    const DialogRun run = runWithDialog(session, {doubleClickAndHold(60, 60), moveOnScreen(50, 55),
                                                  releaseOnScreen(50, 55), look(), click(idOk)});
    ASSERT_EQ(run.status, noErr);
    const std::vector<DisplayedPixels> moved = paintsIn(eventsBetween(run.recording, 1, 2));
    ASSERT_FALSE(moved.empty()) << "the move did not pan";
    PreviewView v = view(moved.back(), 1);
    expectedPan(document, &v, -10, -5);
    EXPECT_EQ(differences(moved.back().pixels, expectedPicture(document, v)), 0);
    const std::vector<DialogEvent> released = eventsBetween(run.recording, 2, 3);
    EXPECT_EQ(completedPasses(released), 1);
    const std::vector<DisplayedPixels> paints = paintsIn(released);
    ASSERT_FALSE(paints.empty());
    EXPECT_EQ(differences(paints.back().pixels, filtered(v, FilterParameters{3, 0, 255})), 0);
}

// A drag ends when the preview loses the mouse, with the button still down:
// the moved view is filtered, and moves after that pan nothing.
TEST_F(DialogInput, ADragEndsWhenThePreviewLosesTheMouse) {
    const DialogRun run = runWithDialog(
        session, {pressOnScreen(60, 60), moveOnScreen(50, 50), postToControl(idPreviewFrame, WM_CANCELMODE),
                  moveOnScreen(30, 30), look(), releaseOnScreen(30, 30), look(), click(idOk)});
    ASSERT_EQ(run.status, noErr);
    const std::vector<DisplayedPixels> moved = paintsIn(eventsBetween(run.recording, 1, 2));
    ASSERT_FALSE(moved.empty());
    PreviewView v = view(moved.back(), 1);
    expectedPan(document, &v, -10, -10);
    const std::vector<DialogEvent> lost = eventsBetween(run.recording, 2, 3);
    EXPECT_EQ(completedPasses(lost), 1) << "the drag's end filters the view";
    const std::vector<DialogEvent> afterwards = eventsBetween(run.recording, 3, 4);
    EXPECT_TRUE(paintsIn(afterwards).empty() && progressIn(afterwards).empty()) << "a move after the drag panned";
    const std::vector<DisplayedPixels> paints = paintsIn(eventsBetween(run.recording, 2, 7));
    ASSERT_FALSE(paints.empty());
    EXPECT_EQ(differences(paints.back().pixels, filtered(v, FilterParameters{3, 0, 255})), 0);
}

struct FirstEnd {
    const char* name;
    std::vector<DialogStep> steps;
    OSErr status;
};

// A second dialog in the same host process, whatever way the first ended,
// opens with a filtered preview, lets the pointer pass over the preview
// without panning, renders a typed value once and filters with it.
TEST_F(DialogInput, ASecondDialogAfterAnyEndOfTheFirstBehavesLikeTheFirst) {
    const FirstEnd ends[] = {
        {"OK", {clickOnScreen(idOk)}, noErr},
        {"Cancel", {clickOnScreen(idCancel)}, userCanceledErr},
        {"Enter", {keyOnScreen(VK_RETURN)}, noErr},
        {"Esc", {keyOnScreen(VK_ESCAPE)}, userCanceledErr},
        {"the close box", {closeBox()}, userCanceledErr},
        {"Enter during a render", withRenderRunning({during(keyOnScreen(VK_RETURN), midPass)}), noErr},
        {"Esc during a render", withRenderRunning({during(keyOnScreen(VK_ESCAPE), midPass)}), userCanceledErr},
        {"OK during a render", withRenderRunning({during(clickOnScreen(idOk), midPass)}), noErr},
        {"closing during a render", withRenderRunning({during(closeBox(), midPass)}), userCanceledErr},
        {"Enter with the button held on the preview",
         {pressOnScreen(60, 60), moveOnScreen(55, 55), keyOnScreen(VK_RETURN)},
         noErr},
        {"Esc with the button held on the preview", {pressOnScreen(60, 60), keyOnScreen(VK_ESCAPE)}, userCanceledErr},
        {"Enter with the button held during a render",
         {click(idZoomOut), click(idZoomOut), click(idZoomOut), click(idZoomOut), pressOnScreen(60, 60),
          typeInto(idThresholdEdit, "100"), during(keyOnScreen(VK_RETURN), midPass)},
         noErr},
    };
    for (const FirstEnd& e : ends) {
        SCOPED_TRACE(e.name);
        openSession();
        const DialogRun first = runWithDialog(session, e.steps);
        EXPECT_EQ(first.status, e.status);
        liftTheButton();

        openSession();
        storeParameters(session, StoredParameters{2, 10, 200});
        const std::vector<DialogStep> steps = {look(),
                                               moveOnScreen(20, 20),
                                               moveOnScreen(70, 60),
                                               look(),
                                               typeInto(idThresholdEdit, "60"),
                                               look(),
                                               click(idOk)};
        const DialogRun second = runWithDialog(session, steps);
        ASSERT_EQ(second.status, noErr);
        const std::vector<DialogEvent> opening = eventsBetween(second.recording, -1, 0);
        EXPECT_EQ(startedPasses(opening), 1);
        EXPECT_EQ(completedPasses(opening), 1);
        const std::vector<DisplayedPixels> openingPaints = paintsIn(opening);
        ASSERT_FALSE(openingPaints.empty());
        const PreviewView start = view(openingPaints.back(), 1);
        EXPECT_EQ(differences(openingPaints.back().pixels, filtered(start, FilterParameters{2, 10, 200})), 0);
        const std::vector<DialogEvent> passing = eventsBetween(second.recording, 0, 3);
        EXPECT_TRUE(paintsIn(passing).empty() && progressIn(passing).empty())
            << "the pointer's passing panned or rendered";
        const std::vector<DialogEvent> typed = eventsBetween(second.recording, 4, 5);
        EXPECT_EQ(startedPasses(typed), 1);
        EXPECT_EQ(completedPasses(typed), 1);
        const std::vector<DisplayedPixels> paints = paintsIn(typed);
        ASSERT_FALSE(paints.empty());
        EXPECT_EQ(differences(paints.back().pixels, filtered(start, FilterParameters{2, 10, 60})), 0);
        EXPECT_EQ(session.image.bytes, filteredDocument(FilterParameters{2, 10, 60}).bytes);
    }
}

}  // namespace
