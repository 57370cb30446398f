// How our host answers the plug-in's dialogs and message boxes. By default
// it confirms each at once, so that runs which ask for parameters go on
// unattended; a test can instead work a dialog through a script of user
// actions and record what the host saw meanwhile; soblen-host leaves them to
// the person at the screen.
//
// A scripted step is taken either when the dialog is idle (its modal loop
// has nothing left to do, painting included) or while the plug-in renders:
// right after a given progress call, the step is posted to the host's
// window, so that the plug-in's own message pump dispatches it, as it
// dispatches a user's input.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "testhost/displayPixels.h"
#include "testhost/hostSession.h"
#include "testhost/windowShot.h"

enum class DialogAction {
    // BM_CLICK on button `control`.
    click,
    // WM_SETTEXT `text` to control `control`.
    setText,
    // The whole text of edit `control` selected and replaced by `text`
    // (EM_REPLACESEL), as typing over a selection does.
    replaceText,
    // Focus to edit `control`, its text selected, then WM_CHAR for each
    // character of `text` posted to it, so that they replace the selection.
    typeText,
    // Trackbar `control` moved to `value` (TBM_SETPOS), then WM_HSCROLL with
    // TB_THUMBTRACK sent to the dialog, as the trackbar reports a drag.
    slide,
    // Left button pressed, moved or released at (x, y) of control `control`'s
    // client area, or of the dialog's when `control` is 0.
    press,
    move,
    release,
    // Press and release at (x, y) of control `control`, both posted, as a
    // quick click waits in the queue.
    tap,
    // A real click through the system's input (SendInput) at the centre of
    // control `control`, or at (x, y) of the dialog's client area when
    // `control` is 0; the window under the pointer takes it.
    clickScreen,
    // The left button pressed, the pointer moved, the button released, each
    // through the system's input at (x, y) of control `control`'s client
    // area, or of the dialog's when `control` is 0. A press with `value` 2
    // is a double click whose second press stays down.
    pressScreen,
    moveScreen,
    releaseScreen,
    // Virtual key `value` pressed and released through the system's input;
    // the focused window takes it.
    keyScreen,
    // Each character of `text` typed through the system's input.
    typeScreen,
    // WM_KEYDOWN and WM_KEYUP of virtual key `value` posted to the focused
    // window, so that the dialog's message loop handles them.
    key,
    // WM_CLOSE sent to the dialog, as its close box does.
    close,
    // WM_CLOSE posted to the dialog.
    postClose,
    // Message `value` posted with `wParam` and `lParam` to control `control`,
    // or to the dialog when `control` is 0.
    post,
    // WM_QUIT posted to the thread.
    quit,
    // The dialog's window, frame and caption included, saved as a PNG file
    // at `text` and kept in the recording.
    screenshot,
    // Nothing but the snapshot every step records.
    look,
};

struct DialogStep {
    DialogAction action = DialogAction::look;
    int32_t control = 0;
    int32_t value = 0;
    int32_t x = 0;
    int32_t y = 0;
    std::string text;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    // 0: taken when the dialog is idle. n > 0: posted to the host window at
    // the n-th progress call since the step before (or since the script
    // began), so that the plug-in's next poll takes it; after a pass's last
    // call, the dialog's own loop takes it once the render has returned.
    int32_t atProgress = 0;
};

// A dialog as the host sees it at one moment.
// Texts are UTF-8.
struct DialogSnapshot {
    bool open = false;
    std::string title;
    // Window text of every control, by identifier.
    std::map<int32_t, std::string> texts;
    // Position of every trackbar, by identifier.
    std::map<int32_t, int32_t> positions;
    // Selection (start, end) of every edit field, by identifier.
    std::map<int32_t, std::pair<int32_t, int32_t>> selections;
    // The dialog's window rectangle on the screen, where its client area
    // begins there, and every control's rectangle in the dialog's client
    // coordinates, by identifier.
    RECT window{};
    POINT clientOrigin{};
    std::map<int32_t, RECT> rects;
    // How wide the text of every static control is in its own font, in
    // pixels, by identifier: more than its rectangle's width is clipped.
    std::map<int32_t, int32_t> textWidths;
    int32_t focus = 0;
    bool parametersStored = false;
    StoredParameters parameters{};
};

// What the host saw of a message box it answered; texts in UTF-8.
struct MessageBoxSeen {
    std::string text;
    std::string caption;
    bool warningIcon = false;
    // Identifiers of its buttons.
    std::vector<int32_t> buttons;
    bool owned = false;
};

enum class DialogEventKind { step, progress, paint };

struct DialogEvent {
    DialogEventKind kind = DialogEventKind::step;
    // The step taken, with the dialog as it was just before.
    int32_t step = -1;
    DialogSnapshot before;
    ProgressCall progress{};
    DisplayedPixels shown;
};

struct DialogRecording {
    std::vector<DialogEvent> events;
    std::vector<MessageBoxSeen> messageBoxes;
    std::vector<WindowShot> screenshots;
    // Steps the script could not take as written, and why.
    std::vector<std::string> faults;
    // The dialog as it was when the script ran out.
    DialogSnapshot last;
    int32_t stepsTaken = 0;
};

// Dialogs confirmed at their first idle moment (OK clicked; a box without OK
// clicked into), message boxes answered with OK. The default.
void confirmDialogs();

// Dialogs worked through steps, which must outlive the run; what the host
// saw goes to recording. Once the steps are used up the dialog is confirmed,
// and a fault is recorded. Message boxes are answered with OK and recorded.
void scriptDialogs(const std::vector<DialogStep>* steps, DialogRecording* recording);

// Dialogs and message boxes left to the person at the screen.
void leaveDialogsToTheUser();

// displayPixels for sessions that record what the preview shows: the host's
// own drawing, with every call kept in the recording as a paint event.
OSErr recordingDisplayPixels(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow, int32_t dstCol,
                             void* platformContext);

// The host window's side: its dialog has gone idle, a posted step is due.
void dialogWentIdle(HWND dialog);
void takePostedStep();
// Message boxes and dialogs as the thread creates and activates them.
void watchDialogWindows();
