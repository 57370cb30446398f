// Working the module's dialogs like a user through our host: script steps by
// name, a run with the parameters dialog, and reading back what the host saw
// (steps, progress calls, paints of the preview).
#pragma once

#include <string>
#include <vector>

#include "testhost/dialogDriver.h"
#include "tests/module/moduleFixture.h"
#include "ui/dialogControls.h"

// The buttons of template 102 beside the dialog's own controls.
constexpr int32_t idOk = 1;
constexpr int32_t idCancel = 2;

DialogStep click(int32_t button);
// The edit's text selected and typed over.
DialogStep typeInto(int32_t edit, const std::string& text);
// Keys typed into the edit, one WM_CHAR each, after what it holds.
DialogStep keysInto(int32_t edit, const std::string& text);
DialogStep setText(int32_t control, const std::string& text);
DialogStep slide(int32_t trackbar, int32_t position);
// On the preview frame, in its client coordinates.
DialogStep press(int32_t x, int32_t y);
DialogStep moveTo(int32_t x, int32_t y);
DialogStep release(int32_t x, int32_t y);
// Press and release on the preview frame, both waiting in the queue.
DialogStep tap(int32_t x, int32_t y);
// A real click, through the system's input, at the centre of a control or
// at a point of the dialog's client area.
DialogStep clickOnScreen(int32_t control);
DialogStep clickOnScreenAt(int32_t x, int32_t y);
// Through the system's input, on the preview frame in its client
// coordinates; the press of a double click stays down.
DialogStep pressOnScreen(int32_t x, int32_t y);
DialogStep doubleClickAndHold(int32_t x, int32_t y);
DialogStep moveOnScreen(int32_t x, int32_t y);
DialogStep releaseOnScreen(int32_t x, int32_t y);
// A key and typed characters, through the system's input, to the focus.
DialogStep keyOnScreen(int32_t virtualKey);
DialogStep typeOnScreen(const std::string& text);
// WM_COMMAND for a button, posted, as Enter or a click leaves it.
DialogStep postCommand(int32_t button);
// On the dialog itself, in its client coordinates.
DialogStep pressOnDialog(int32_t x, int32_t y);
DialogStep key(int32_t virtualKey);
DialogStep closeBox();
DialogStep postClose();
DialogStep postToDialog(uint32_t message);
DialogStep postToControl(int32_t control, uint32_t message);
DialogStep quit();
// Saved under the test artifacts as name.png.
DialogStep screenshot(const std::string& name);
DialogStep look();
// The step taken while the plug-in renders, after its n-th progress call
// since the step before.
DialogStep during(DialogStep step, int32_t progressCall);

// Under the test artifacts, with the code page the test runs under in its
// name: name-cpN.png.
std::string artifactPath(const std::string& name);

// A filtered render running while steps are taken: the view zoomed out to
// renderingZoomLevel by clicks, then a new Threshold of 100 typed, which
// starts the render (step renderStarter), then the steps given (from step
// firstStep on).
constexpr int16_t renderingZoomLevel = 5;
constexpr int32_t renderStarter = renderingZoomLevel - 1;
constexpr int32_t firstStep = renderingZoomLevel;
std::vector<DialogStep> withRenderRunning(const std::vector<DialogStep>& steps);

struct DialogRun {
    OSErr status = noErr;
    DialogRecording recording;
};

// A whole run that asks for parameters, the dialog worked by steps and the
// preview's paints recorded. The session's displayPixels is the recording one.
DialogRun runWithDialog(HostSession& session, const std::vector<DialogStep>& steps);

// The about selector, the box worked by steps.
DialogRun runAboutBox(HostSession& session, const std::vector<DialogStep>& steps);

// The events after step `from` was taken and before step `to` was (-1: the
// start of the run, or its end).
std::vector<DialogEvent> eventsBetween(const DialogRecording& recording, int32_t from, int32_t to);

std::vector<ProgressCall> progressIn(const std::vector<DialogEvent>& events);
std::vector<DisplayedPixels> paintsIn(const std::vector<DialogEvent>& events);

// Filter passes among the events: those that ran to their end, and all that
// began (a pass opens with two calls reporting nothing done).
int32_t completedPasses(const std::vector<DialogEvent>& events);
int32_t startedPasses(const std::vector<DialogEvent>& events);

// The snapshot recorded just before step `index` was taken.
const DialogSnapshot& before(const DialogRecording& recording, int32_t index);
