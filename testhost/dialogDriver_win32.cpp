/*
 * Answers the dialogs and message boxes that open on the host's thread, either by confirming them
 * or by playing a script, and records what was seen. One DriverState is shared by the window hook,
 * the progress observer, the idle handler and the posted step handler; it holds the mode and the
 * next step. The hook notes the dialog owned by the host window and answers message boxes without
 * owner. A script step is taken when the dialog goes idle or, if it names a progress count,
 * through a message posted to the host window. The steps and the recording are held by pointer and
 * must outlive the script.
 */
#include "testhost/dialogDriver.h"

#include <commctrl.h>

#include "testhost/hostCallbacks.h"
#include "testhost/hostParameters.h"
#include "testhost/hostRecord.h"
#include "testhost/hostWindow.h"
#include "testhost/windowShot.h"

namespace {

// In confirm mode an idle dialog gets its OK pressed, in script mode it gets the next step, and in
// user mode neither dialogs nor message boxes are touched.
enum class Mode { confirm, script, user };

// Identifiers the system gives the parts of a message box.
constexpr int messageBoxTextId = 0xFFFF;
constexpr int messageBoxIconId = 0x0440;
// The system's window class for dialog boxes, message boxes included, so the class alone does not
// tell the two apart; the owner does.
constexpr char dialogClass[] = "#32770";

// A change of mode replaces the whole state except dialog and windowHook, which are carried over
// because the window and the hook outlast the mode.
struct DriverState {
    Mode mode = Mode::confirm;
    // This pointer and recording are null outside script mode.
    const std::vector<DialogStep>* steps = nullptr;
    DialogRecording* recording = nullptr;
    // Index into steps; the script is used up when it reaches the number of steps.
    size_t nextStep = 0;
    // Progress calls since the last step was taken, which is what a step's atProgress is compared
    // with.
    int32_t progressSinceStep = 0;
    // Set from the posting of msgHostStep until the step is taken, so that further progress calls
    // do not post a second message for it.
    bool stepPosted = false;
    // The dialog the host window owns, from its creation to its destruction.
    HWND dialog = nullptr;
    // The box answered last; a box that is activated again is recognised by it and left alone.
    HWND lastMessageBox = nullptr;
    HHOOK windowHook = nullptr;
};

DriverState driver;

// As UTF-8, whatever the code page the plug-in's dialog runs under.
std::string windowText(HWND window) {
    // Longer texts are cut at 511 UTF-16 units. One unit takes at most three bytes in UTF-8, so
    // 511 * 3 + 1 = 1534 bytes fit into text.
    wchar_t wide[512] = {};
    GetWindowTextW(window, wide, 512);
    char text[2048] = {};
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return text;
}

// A window that gives no class name yields an empty string, because the buffer starts zeroed, and
// so matches none of the classes compared with it.
std::string classOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Measures the text as one unwrapped line in the control's own font, in pixels, so that it can be
// compared with the control's width.
int32_t textWidth(HWND control) {
    wchar_t wide[512] = {};
    const int length = GetWindowTextW(control, wide, 512);
    const HDC dc = GetDC(control);
    const auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
    // WM_GETFONT answers null for a control that uses the system font; the device context then
    // keeps the font it came with.
    const HGDIOBJ before = font != nullptr ? SelectObject(dc, font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32W(dc, wide, length, &size);
    // The control's font must not stay selected in a device context that is given back.
    if (before != nullptr) SelectObject(dc, before);
    ReleaseDC(control, dc);
    return int32_t(size.cx);
}

// Called by EnumChildWindows for each child, deeper descendants included. Entries are keyed by
// control id, so among controls sharing an id the last one enumerated stays.
BOOL CALLBACK snapshotControl(HWND control, LPARAM context) {
    auto* snapshot = reinterpret_cast<DialogSnapshot*>(context);
    const int32_t id = GetDlgCtrlID(control);
    snapshot->texts[id] = windowText(control);
    RECT rect{};
    GetWindowRect(control, &rect);
    // Turns screen coordinates into those of the control's parent by mapping the rectangle as its
    // two corner points; null stands for the screen.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    snapshot->rects[id] = rect;
    const std::string name = classOf(control);
    if (name == "Static") snapshot->textWidths[id] = textWidth(control);
    if (name == TRACKBAR_CLASSA) snapshot->positions[id] = int32_t(SendMessageA(control, TBM_GETPOS, 0, 0));
    if (name == "Edit") {
        DWORD start = 0;
        DWORD end = 0;
        // The pointers receive the full 32-bit positions; the message's return value has only 16
        // bits for each.
        SendMessageA(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        snapshot->selections[id] = {int32_t(start), int32_t(end)};
    }
    return TRUE;
}

// Accepts a null or already destroyed dialog: open is then false and the window's fields keep
// their defaults, while the parameters are still read from the active session.
DialogSnapshot snapshotOf(HWND dialog) {
    DialogSnapshot snapshot;
    snapshot.open = dialog != nullptr && IsWindow(dialog);
    if (snapshot.open) {
        snapshot.title = windowText(dialog);
        GetWindowRect(dialog, &snapshot.window);
        ClientToScreen(dialog, &snapshot.clientOrigin);
        EnumChildWindows(dialog, snapshotControl, reinterpret_cast<LPARAM>(&snapshot));
        const HWND focus = GetFocus();
        // The focus counts only when it is on a direct child of the dialog; GetFocus reports
        // windows of the calling thread only.
        if (focus != nullptr && GetParent(focus) == dialog) snapshot.focus = GetDlgCtrlID(focus);
    }
    if (const HostSession* session = activeSession()) {
        snapshot.parametersStored = storedParameters(*session, &snapshot.parameters);
    }
    return snapshot;
}

// Without a recording, as in confirm and user mode, the fault is dropped.
void recordFault(const std::string& fault) {
    if (driver.recording != nullptr) driver.recording->faults.push_back(fault);
}

// What a user's OK does; a box without OK closes at a click into it.
void confirm(HWND dialog) {
    const HWND ok = GetDlgItem(dialog, IDOK);
    if (ok != nullptr) {
        // The click is sent, so the dialog has handled it on return and may be gone;
        // dialogWentIdle asks IsWindow before it uses the handle again.
        SendMessageA(ok, BM_CLICK, 0, 0);
    } else {
        SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    }
}

// Packs each coordinate into 16 bits as two's complement, so points left of or above the window
// survive: -5 becomes 0xFFFB, which a handler reading signed words gets back as -5.
LPARAM pointParameter(int32_t x, int32_t y) { return MAKELPARAM(WORD(int16_t(x)), WORD(int16_t(y))); }

// Control id 0 stands for the dialog itself.
HWND targetOf(HWND dialog, const DialogStep& step) {
    return step.control != 0 ? GetDlgItem(dialog, step.control) : dialog;
}

// Moves the real cursor and clicks through the system's input, so hit testing and activation
// happen as for a user. With a control the step's x and y are ignored and its centre is used:
// edges at 100 and 180 give 140.
void clickOnScreen(HWND dialog, const DialogStep& step) {
    POINT at{step.x, step.y};
    if (step.control != 0) {
        RECT control{};
        GetWindowRect(GetDlgItem(dialog, step.control), &control);
        at = POINT{(control.left + control.right) / 2, (control.top + control.bottom) / 2};
    } else {
        ClientToScreen(dialog, &at);
    }
    SetCursorPos(at.x, at.y);
    INPUT clicks[2] = {};
    clicks[0].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].type = INPUT_MOUSE;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    // Both events go in with one call, so no other input can come between press and release. They
    // are only queued here; the dialog sees them when its loop runs.
    SendInput(2, clicks, sizeof(INPUT));
}

// The step's x and y are client coordinates of its target, the control if it names one and the
// dialog otherwise.
POINT screenPointOf(HWND dialog, const DialogStep& step) {
    POINT at{step.x, step.y};
    ClientToScreen(targetOf(dialog, step), &at);
    return at;
}

void sendMouse(DWORD flags, POINT at) {
    // The system maps absolute coordinates onto the screen in 65536ths.
    const int32_t width = GetSystemMetrics(SM_CXSCREEN);
    const int32_t height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Rounded up so that the way back lands on the same pixel. For x = 1 on a width of 1920 this
    // gives 35, and 35 * 1920 / 65536 is 1; rounding down would give 34 and pixel 0. The product
    // is taken in 64 bits because it can pass the 32-bit range.
    input.mi.dx = LONG((int64_t(at.x) * 65536 + width - 1) / width);
    input.mi.dy = LONG((int64_t(at.y) * 65536 + height - 1) / height);
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof(INPUT));
}

// Keyboard input goes to whatever window has the focus when it is processed, not to a control
// named by the step.
void sendKey(WORD virtualKey, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof(INPUT));
}

// VkKeyScanA gives the virtual key in the low byte and Shift as bit 8. On a US layout 'A' gives
// 0x141: Shift down, key 0x41 down and up, Shift up. A character without a key on the current
// layout is skipped.
void typeCharacter(char c) {
    const SHORT key = VkKeyScanA(c);
    if (key == -1) return;
    const bool shifted = (key & 0x100) != 0;
    if (shifted) sendKey(VK_SHIFT, true);
    sendKey(WORD(key & 0xFF), true);
    sendKey(WORD(key & 0xFF), false);
    if (shifted) sendKey(VK_SHIFT, false);
}

// Sent messages are handled before this returns, and the dialog may be closed by then. Posted
// messages and screen input wait until the message loop runs again, which is the difference
// between otherwise similar actions such as close and postClose.
void takeAction(HWND dialog, const DialogStep& step) {
    const HWND control = targetOf(dialog, step);
    switch (step.action) {
        case DialogAction::click: SendMessageA(control, BM_CLICK, 0, 0); break;
        case DialogAction::setText:
            SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(step.text.c_str()));
            break;
        case DialogAction::replaceText:
            // The range 0 to -1 selects the whole text, so the replacement leaves nothing of it;
            // TRUE lets the edit control undo it.
            SendMessageA(control, EM_SETSEL, 0, -1);
            SendMessageA(control, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(step.text.c_str()));
            break;
        case DialogAction::typeText:
            // Focus and selection are set at once while the characters wait in the queue, so the
            // first one replaces the old text and the others follow it.
            SetFocus(control);
            SendMessageA(control, EM_SETSEL, 0, -1);
            // The cast to uint8_t keeps a character above 127 from being sign-extended: 0xE9 stays
            // 0xE9.
            for (char c : step.text) PostMessageA(control, WM_CHAR, WPARAM(uint8_t(c)), 1);
            break;
        case DialogAction::slide:
            SendMessageA(control, TBM_SETPOS, TRUE, step.value);
            // TBM_SETPOS moves the thumb without telling the parent, so the notification a drag
            // would cause is sent by hand.
            SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, WORD(step.value)),
                         reinterpret_cast<LPARAM>(control));
            break;
        case DialogAction::press:
            SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, pointParameter(step.x, step.y));
            break;
        case DialogAction::move:
            SendMessageA(control, WM_MOUSEMOVE, MK_LBUTTON, pointParameter(step.x, step.y));
            break;
        case DialogAction::release: SendMessageA(control, WM_LBUTTONUP, 0, pointParameter(step.x, step.y)); break;
        case DialogAction::tap:
            // Posted, so that both messages are queued before the control handles the press; a
            // handler that runs its own loop until the release will find it there.
            PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, pointParameter(step.x, step.y));
            PostMessageA(control, WM_LBUTTONUP, 0, pointParameter(step.x, step.y));
            break;
        case DialogAction::clickScreen: clickOnScreen(dialog, step); break;
        case DialogAction::pressScreen:
            // A value of 2 puts a complete click before the press, so the press can arrive as the
            // second half of a double click and be held for a following move.
            if (step.value == 2) {
                sendMouse(MOUSEEVENTF_LEFTDOWN, screenPointOf(dialog, step));
                sendMouse(MOUSEEVENTF_LEFTUP, screenPointOf(dialog, step));
            }
            sendMouse(MOUSEEVENTF_LEFTDOWN, screenPointOf(dialog, step));
            break;
        case DialogAction::moveScreen: sendMouse(0, screenPointOf(dialog, step)); break;
        case DialogAction::releaseScreen: sendMouse(MOUSEEVENTF_LEFTUP, screenPointOf(dialog, step)); break;
        case DialogAction::keyScreen:
            sendKey(WORD(step.value), true);
            sendKey(WORD(step.value), false);
            break;
        case DialogAction::typeScreen:
            for (char c : step.text) typeCharacter(c);
            break;
        case DialogAction::key: {
            // Posted rather than sent, because keyboard handling in a message loop, such as
            // IsDialogMessage, sees only messages taken from the queue. Without a focus in this
            // thread the dialog gets the key.
            const HWND focus = GetFocus() != nullptr ? GetFocus() : dialog;
            PostMessageA(focus, WM_KEYDOWN, WPARAM(step.value), 1);
            PostMessageA(focus, WM_KEYUP, WPARAM(step.value), LPARAM(0xC0000001u));
            break;
        }
        case DialogAction::close: SendMessageA(dialog, WM_CLOSE, 0, 0); break;
        case DialogAction::postClose: PostMessageA(dialog, WM_CLOSE, 0, 0); break;
        case DialogAction::post: PostMessageA(control, UINT(step.value), step.wParam, step.lParam); break;
        case DialogAction::quit: PostQuitMessage(0); break;
        case DialogAction::screenshot: {
            WindowShot shot;
            if (!captureWindow(dialog, &shot) || !saveWindowPng(shot, step.text)) {
                recordFault("could not save a screenshot to " + step.text);
            }
            // Stored even if capturing or saving failed, so the list keeps one entry for each
            // screenshot step and stays in step order.
            driver.recording->screenshots.push_back(shot);
            break;
        }
        // Nothing to do: the snapshot that takeStep made before the action is the whole purpose of
        // the step.
        case DialogAction::look: break;
    }
}

// The snapshot and the counters come before the action, because a sent action can run the dialog's
// code at once, make progress calls or close the dialog, and these must find the next step already
// current. The action still reads its step from the vector, which therefore must not change during
// a script.
void takeStep(HWND dialog) {
    const int32_t index = int32_t(driver.nextStep);
    const DialogStep& step = (*driver.steps)[driver.nextStep];
    DialogEvent event;
    event.kind = DialogEventKind::step;
    event.step = index;
    event.before = snapshotOf(dialog);
    driver.recording->events.push_back(event);
    ++driver.nextStep;
    driver.progressSinceStep = 0;
    driver.stepPosted = false;
    driver.recording->stepsTaken++;
    takeAction(dialog, step);
}

// Only for script mode, as steps is null in the others.
bool scriptUsedUp() { return driver.nextStep >= driver.steps->size(); }

// Something waits in the queue (paint included): the dialog is not idle
// yet, and the loop will come back once it has been handled.
bool workIsWaiting() { return HIWORD(GetQueueStatus(QS_ALLINPUT & ~QS_TIMER)) != 0; }

// Runs inside the progress call and expects that call to be in session.progressCalls already. The
// event is recorded even when no step is due.
void onProgress(HostSession& session) {
    if (driver.mode != Mode::script || driver.dialog == nullptr) return;
    DialogEvent event;
    event.kind = DialogEventKind::progress;
    event.progress = session.progressCalls.back();
    driver.recording->events.push_back(event);
    ++driver.progressSinceStep;
    if (scriptUsedUp() || driver.stepPosted) return;
    const DialogStep& step = (*driver.steps)[driver.nextStep];
    // The count starts anew after each step: with atProgress 3 the step falls due at the third
    // call after the step before it. Zero means the step waits for idle instead.
    if (step.atProgress == 0 || driver.progressSinceStep != step.atProgress) return;
    // Only posted, so the step is not taken in the middle of the progress call but when the thread
    // next handles messages, in takePostedStep.
    PostMessageA(openHostWindow(), msgHostStep, 0, 0);
    driver.stepPosted = true;
}

MessageBoxSeen messageBoxSeen(HWND box) {
    MessageBoxSeen seen;
    seen.text = windowText(GetDlgItem(box, messageBoxTextId));
    seen.caption = windowText(box);
    const auto icon = reinterpret_cast<HICON>(SendDlgItemMessageA(box, messageBoxIconId, STM_GETICON, 0, 0));
    // LoadIcon returns the same shared handle for a system icon each time, so comparing handles is
    // enough.
    seen.warningIcon = icon != nullptr && icon == LoadIconA(nullptr, IDI_WARNING);
    seen.owned = GetWindow(box, GW_OWNER) != nullptr;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        // The box is not on the screen yet; the buttons it does not use are hidden.
        const bool shown = (GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) != 0;
        // The style bit is read because IsWindowVisible would also require the box itself to be
        // visible, and here that would leave out its buttons.
        if (classOf(child) == "Button" && shown) seen.buttons.push_back(GetDlgCtrlID(child));
    }
    return seen;
}

void answerMessageBox(HWND box) {
    if (box == driver.lastMessageBox) return;
    driver.lastMessageBox = box;
    if (driver.mode == Mode::script && driver.recording != nullptr) {
        driver.recording->messageBoxes.push_back(messageBoxSeen(box));
    }
    // Posted because the box is still being activated inside the hook; its own loop handles the
    // command once it runs.
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// A box without owner made by this thread. Activation can also hand over
// from another program's window, and that one is not ours to answer.
bool isOwnMessageBox(HWND window) {
    return classOf(window) == dialogClass && GetWindow(window, GW_OWNER) == nullptr &&
           GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

// Tracks the one dialog of interest from creation to destruction and answers ownerless message
// boxes when they are activated, by which time their text and buttons exist.
LRESULT CALLBACK watchWindows(int code, WPARAM wParam, LPARAM lParam) {
    const auto window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_CREATEWND && classOf(window) == dialogClass) {
        const auto* creation = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
        // For a dialog hwndParent is the owner. The null test matters while hostMainWindow is
        // null, when a window without owner would otherwise match it.
        if (creation->lpcs->hwndParent != nullptr && creation->lpcs->hwndParent == hostMainWindow) {
            driver.dialog = window;
        }
    } else if (code == HCBT_DESTROYWND && window == driver.dialog) {
        // From here on progress events are no longer recorded, and a posted step that comes due is
        // a fault.
        driver.dialog = nullptr;
    } else if (code == HCBT_ACTIVATE && driver.mode != Mode::user && isOwnMessageBox(window)) {
        answerMessageBox(window);
    }
    // A nonzero result would forbid the creation, destruction or activation, so the next hook's
    // answer is passed on unchanged.
    return CallNextHookEx(driver.windowHook, code, wParam, lParam);
}

}  // namespace

void confirmDialogs() {
    // The values follow the order of DriverState's fields, here and in the other two mode
    // functions, so a new field has to be added in all three.
    driver = DriverState{Mode::confirm, nullptr, nullptr, 0, 0, false, driver.dialog, nullptr, driver.windowHook};
    observeProgress(nullptr);
}

// Starts at the first step and empties the recording, so results of an earlier script must be read
// before this call.
void scriptDialogs(const std::vector<DialogStep>* steps, DialogRecording* recording) {
    // The host window watches the thread's dialogs and message boxes.
    openHostWindow();
    driver = DriverState{Mode::script, steps, recording, 0, 0, false, driver.dialog, nullptr, driver.windowHook};
    *recording = DialogRecording{};
    observeProgress(onProgress);
}

// The hook stays installed and goes on tracking the dialog, so a later change of mode still knows
// about it.
void leaveDialogsToTheUser() {
    driver = DriverState{Mode::user, nullptr, nullptr, 0, 0, false, driver.dialog, nullptr, driver.windowHook};
    observeProgress(nullptr);
}

// Wraps hostDisplayPixels to turn each call into a paint event among the steps and progress
// events. It takes over the recorder and leaves it null, so a recorder set before is no longer in
// force afterwards.
OSErr recordingDisplayPixels(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow, int32_t dstCol,
                             void* platformContext) {
    DisplayedPixels shown;
    recordDisplayedPixels(&shown);
    const OSErr result = hostDisplayPixels(source, srcRect, dstRow, dstCol, platformContext);
    // The recorder points at a local and must be taken away before this function returns.
    recordDisplayedPixels(nullptr);
    if (driver.mode == Mode::script && driver.recording != nullptr) {
        DialogEvent event;
        event.kind = DialogEventKind::paint;
        event.shown = shown;
        driver.recording->events.push_back(event);
    }
    return result;
}

// Takes at most one step per idle moment, so the dialog can repaint and react before the next one.
// A step already posted by onProgress is still in the queue and counts as waiting work, so it is
// not taken twice.
void dialogWentIdle(HWND dialog) {
    if (driver.mode == Mode::user || workIsWaiting()) return;
    if (driver.mode == Mode::confirm) {
        confirm(dialog);
    } else if (scriptUsedUp()) {
        // Taken before confirming, which may close the dialog and leave nothing to look at.
        driver.recording->last = snapshotOf(dialog);
        recordFault("the script ran out with the dialog open; confirmed");
        confirm(dialog);
    } else {
        const DialogStep& step = (*driver.steps)[driver.nextStep];
        // An idle dialog may make no more progress calls, so waiting on could hang the run. A step
        // set for call 3 is taken here if only two calls came, and the fault tells of it.
        if (step.atProgress != 0) {
            recordFault("step " + std::to_string(driver.nextStep) + ": the dialog went idle before progress call " +
                        std::to_string(step.atProgress) + "; taken at idle");
        }
        takeStep(dialog);
        // If the final step closed the dialog, this snapshot reports it as not open.
        if (scriptUsedUp()) driver.recording->last = snapshotOf(dialog);
    }
    // The loop waits for a message once this returns: make sure one comes,
    // whether or not the step queued anything.
    if (IsWindow(dialog)) PostMessageA(dialog, WM_NULL, 0, 0);
}

// Handles the message onProgress posted. A message that arrives after its step was taken or the
// mode was changed finds stepPosted false and does nothing.
void takePostedStep() {
    if (driver.mode != Mode::script || scriptUsedUp() || !driver.stepPosted) return;
    // The dialog was closed between posting and arrival. The step is not consumed: nextStep stays,
    // and a later dialog can still take it.
    if (driver.dialog == nullptr) {
        recordFault("step " + std::to_string(driver.nextStep) + " came due with no dialog open");
        driver.stepPosted = false;
        return;
    }
    takeStep(driver.dialog);
    if (scriptUsedUp()) driver.recording->last = snapshotOf(driver.dialog);
}

// Must be called on the thread that runs the dialogs, since the hook covers only the calling
// thread. Further calls do nothing once the hook is set; after a failure the handle is still null
// and the next call tries again.
void watchDialogWindows() {
    if (driver.windowHook == nullptr) {
        driver.windowHook = SetWindowsHookExA(WH_CBT, watchWindows, nullptr, GetCurrentThreadId());
    }
}
