/*
 * Builds scripts of dialog steps, runs the filter or the about box under them, and picks the
 * recorded events apart. Tests make a vector of steps and hand it to runWithDialog or runAboutBox,
 * which pass it to the driver and return status and recording together. A step's place in that
 * vector is its index everywhere after: eventsBetween cuts the recording at those indices, and
 * before looks up a snapshot by them. The counting functions then work on the cut list, so a test
 * can tell what one step caused.
 */
#include "tests/ui/dialogFixture.h"

#include <gtest/gtest.h>

#include "testhost/hostRun.h"

namespace {

// The base of the other step helpers. Control 0 stands for no particular control, as in presses on
// the dialog itself; fields not set here keep DialogStep's defaults.
DialogStep step(DialogAction action, int32_t control = 0) {
    DialogStep s;
    s.action = action;
    s.control = control;
    return s;
}

DialogStep textStep(DialogAction action, int32_t control, const std::string& text) {
    DialogStep s = step(action, control);
    s.text = text;
    return s;
}

DialogStep pointStep(DialogAction action, int32_t control, int32_t x, int32_t y) {
    DialogStep s = step(action, control);
    s.x = x;
    s.y = y;
    return s;
}

DialogStep valueStep(DialogAction action, int32_t control, int32_t value) {
    DialogStep s = step(action, control);
    s.value = value;
    return s;
}

}  // namespace

DialogStep click(int32_t button) { return step(DialogAction::click, button); }
DialogStep typeInto(int32_t edit, const std::string& text) { return textStep(DialogAction::replaceText, edit, text); }
DialogStep keysInto(int32_t edit, const std::string& text) { return textStep(DialogAction::typeText, edit, text); }
DialogStep setText(int32_t control, const std::string& text) { return textStep(DialogAction::setText, control, text); }
DialogStep slide(int32_t trackbar, int32_t position) { return valueStep(DialogAction::slide, trackbar, position); }
DialogStep press(int32_t x, int32_t y) { return pointStep(DialogAction::press, idPreviewFrame, x, y); }
DialogStep moveTo(int32_t x, int32_t y) { return pointStep(DialogAction::move, idPreviewFrame, x, y); }
DialogStep release(int32_t x, int32_t y) { return pointStep(DialogAction::release, idPreviewFrame, x, y); }
DialogStep tap(int32_t x, int32_t y) { return pointStep(DialogAction::tap, idPreviewFrame, x, y); }
DialogStep clickOnScreen(int32_t control) { return step(DialogAction::clickScreen, control); }
DialogStep clickOnScreenAt(int32_t x, int32_t y) { return pointStep(DialogAction::clickScreen, 0, x, y); }
DialogStep pressOnScreen(int32_t x, int32_t y) { return pointStep(DialogAction::pressScreen, idPreviewFrame, x, y); }

DialogStep doubleClickAndHold(int32_t x, int32_t y) {
    DialogStep s = pressOnScreen(x, y);
    // The value is all that sets this step apart from pressOnScreen at the same point.
    s.value = 2;
    return s;
}

DialogStep moveOnScreen(int32_t x, int32_t y) { return pointStep(DialogAction::moveScreen, idPreviewFrame, x, y); }
DialogStep releaseOnScreen(int32_t x, int32_t y) {
    return pointStep(DialogAction::releaseScreen, idPreviewFrame, x, y);
}
DialogStep keyOnScreen(int32_t virtualKey) { return valueStep(DialogAction::keyScreen, 0, virtualKey); }
DialogStep typeOnScreen(const std::string& text) { return textStep(DialogAction::typeScreen, 0, text); }

DialogStep postCommand(int32_t button) {
    DialogStep s = valueStep(DialogAction::post, 0, WM_COMMAND);
    // The low word holds the button's id and the high word the notification, as WM_COMMAND
    // expects; BN_CLICKED is 0, so for OK wParam is simply 1.
    s.wParam = MAKEWPARAM(button, BN_CLICKED);
    return s;
}

DialogStep pressOnDialog(int32_t x, int32_t y) { return pointStep(DialogAction::press, 0, x, y); }
DialogStep key(int32_t virtualKey) { return valueStep(DialogAction::key, 0, virtualKey); }
DialogStep closeBox() { return step(DialogAction::close); }
DialogStep postClose() { return step(DialogAction::postClose); }
DialogStep postToDialog(uint32_t message) { return valueStep(DialogAction::post, 0, int32_t(message)); }
DialogStep postToControl(int32_t control, uint32_t message) {
    return valueStep(DialogAction::post, control, int32_t(message));
}
DialogStep quit() { return step(DialogAction::quit); }
DialogStep screenshot(const std::string& name) { return textStep(DialogAction::screenshot, 0, artifactPath(name)); }
DialogStep look() { return step(DialogAction::look); }

// Works on its own copy, so the step passed in stays as it was.
DialogStep during(DialogStep s, int32_t progressCall) {
    s.atProgress = progressCall;
    return s;
}

std::vector<DialogStep> withRenderRunning(const std::vector<DialogStep>& steps) {
    // Parentheses matter: this is a count and a value, four clicks at indices 0 to 3. The typed
    // Threshold is then step 4 (renderStarter) and the caller's first step is 5 (firstStep), so
    // adding a step here means changing those constants.
    std::vector<DialogStep> all(renderingZoomLevel - 1, click(idZoomOut));
    all.push_back(typeInto(idThresholdEdit, "100"));
    all.insert(all.end(), steps.begin(), steps.end());
    return all;
}

std::string artifactPath(const std::string& name) {
    // Under code page 932, "look" becomes look-cp932.png, so runs under different code pages keep
    // separate files.
    return std::string(SOBLEN_ARTIFACTS_DIR) + "/" + name + "-cp" + std::to_string(GetACP()) + ".png";
}

namespace {

// The driver gets the addresses of steps and of the local recording, so the script is set before
// run and both live until it returns. Steps left over, as when the dialog ends early, fail the
// test without stopping it.
DialogRun runScripted(HostSession& session, const std::vector<DialogStep>& steps, OSErr (*run)(HostSession&)) {
    DialogRun scripted;
    scriptDialogs(&steps, &scripted.recording);
    scripted.status = run(session);
    confirmDialogs();
    // The message is evaluated only when the expectation fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(scripted.recording.faults.empty()) << scripted.recording.faults.front();
    EXPECT_EQ(scripted.recording.stepsTaken, int32_t(steps.size())) << "steps left untaken";
    return scripted;
}

}  // namespace

DialogRun runWithDialog(HostSession& session, const std::vector<DialogStep>& steps) {
    session.suites.displayPixels = recordingDisplayPixels;
    // The lambda captures nothing and so converts to the plain function pointer runScripted takes,
    // while fixing runFilter's second argument.
    return runScripted(session, steps, [](HostSession& s) { return runFilter(s, true); });
}

DialogRun runAboutBox(HostSession& session, const std::vector<DialogStep>& steps) {
    return runScripted(session, steps, callAbout);
}

std::vector<DialogEvent> eventsBetween(const DialogRecording& recording, int32_t from, int32_t to) {
    std::vector<DialogEvent> between;
    // Step indices start at 0, so a negative from collects from the first event, and a to of -1
    // matches no step and collects to the last. The two bounding step events are left out, but
    // steps between them stay in. If from was never taken, the result is empty.
    bool inside = from < 0;
    for (const DialogEvent& event : recording.events) {
        if (event.kind == DialogEventKind::step) {
            if (event.step == to) break;
            if (event.step == from) {
                inside = true;
                continue;
            }
        }
        if (inside) between.push_back(event);
    }
    return between;
}

std::vector<ProgressCall> progressIn(const std::vector<DialogEvent>& events) {
    std::vector<ProgressCall> calls;
    for (const DialogEvent& event : events) {
        if (event.kind == DialogEventKind::progress) calls.push_back(event.progress);
    }
    return calls;
}

// Order is kept, so back() on the result is the last picture painted in the span.
std::vector<DisplayedPixels> paintsIn(const std::vector<DialogEvent>& events) {
    std::vector<DisplayedPixels> paints;
    for (const DialogEvent& event : events) {
        if (event.kind == DialogEventKind::paint) paints.push_back(event.shown);
    }
    return paints;
}

int32_t completedPasses(const std::vector<DialogEvent>& events) {
    int32_t passes = 0;
    // Adds 1 for a call whose done has reached its total; the check on total keeps an empty 0 of 0
    // from counting as a finished pass.
    for (const ProgressCall& call : progressIn(events)) passes += call.total > 0 && call.done == call.total;
    return passes;
}

int32_t startedPasses(const std::vector<DialogEvent>& events) {
    // Each pass reports nothing done twice, at its first plane and that
    // plane's first row, before anything else.
    int32_t passes = 0;
    // Length of the current row of calls with nothing done. Two make one pass, and rounding up
    // counts a pass stopped after its first call: 0, 0, 0 gives (3 + 1) / 2 = 2. A span that opens
    // in the middle of a pass starts with run at 0, which adds (0 + 1) / 2 = 0, so that pass is
    // not counted as started.
    int32_t run = 0;
    for (const ProgressCall& call : progressIn(events)) {
        if (call.done == 0) {
            ++run;
            continue;
        }
        passes += (run + 1) / 2;
        run = 0;
    }
    // Passes stopped before any progress at the end of the list have no later call to close their
    // row, so they are added here.
    return passes + (run + 1) / 2;
}

// The reference points into recording, which must outlive it.
const DialogSnapshot& before(const DialogRecording& recording, int32_t index) {
    for (const DialogEvent& event : recording.events) {
        if (event.kind == DialogEventKind::step && event.step == index) return event.before;
    }
    // Static, so the reference returned after a failed lookup stays valid; the failure is recorded
    // and the test goes on.
    static const DialogSnapshot none;
    ADD_FAILURE() << "step " << index << " was not taken";
    return none;
}
