/*
 * Checks the poll that lets a running preview render notice user input, using the real message
 * queue of the test's thread. A test posts messages to a hidden window, calls the poll once or
 * more, and then looks at its answer, at what was dispatched and at what is still queued. Window
 * and dialog procedures change the preview state during dispatch, as controls would, which is how
 * a message can make the render obsolete. The fixture empties the queue around each test, because
 * queue and state are shared by them all.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "filter/interruptPoll.h"
#include "ui/previewState.h"

namespace {

constexpr UINT msgSetRestart = WM_APP + 1;
constexpr UINT msgPlain = WM_APP + 2;

std::vector<UINT> dispatched;

// Records just the two test messages, in order of arrival; anything else gets the default handling
// and leaves no trace in the list.
LRESULT CALLBACK recordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == msgSetRestart || message == msgPlain) {
        dispatched.push_back(message);
        if (message == msgSetRestart) previewState = previewRestart;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

struct Queued {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class InterruptPoll : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = recordingWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "SoblenPollTest";
        // The class is never unregistered, so from the second test on this call fails and the
        // class registered first is used; the check on the window below is the one that counts.
        RegisterClassA(&windowClass);
        window = CreateWindowExA(0, "SoblenPollTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 windowClass.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        drainQueue();
        dispatched.clear();
        // Set last, since an idle state makes the poll ignore the queue.
        previewState = previewBusy;
    }

    void TearDown() override {
        previewState = previewIdle;
        drainQueue();
        DestroyWindow(window);
        drainQueue();
    }

    void post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        ASSERT_TRUE(PostMessageA(window, message, wParam, lParam));
    }

    // Takes everything left in the thread's queue, quit included.
    static std::vector<Queued> drainQueue() {
        std::vector<Queued> left;
        MSG m;
        // Peeking returns at once when the queue is empty, where GetMessage would wait. The null
        // window also brings in messages that belong to no window, such as WM_QUIT.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            left.push_back(Queued{m.message, m.wParam, m.lParam});
        return left;
    }

    HWND window = nullptr;
};

TEST_F(InterruptPoll, IdleLeavesTheQueueAlone) {
    previewState = previewIdle;
    post(msgSetRestart);
    EXPECT_FALSE(pollPreviewInterrupt());
    EXPECT_TRUE(dispatched.empty());
    const std::vector<Queued> left = drainQueue();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].message, msgSetRestart);
}

// The poll has to look at the state after each message: it stops right behind the one that set it,
// and the third message waits for the next loop.
TEST_F(InterruptPoll, DispatchesUntilTheRenderIsObsolete) {
    post(msgPlain);
    post(msgSetRestart);
    post(msgPlain);
    EXPECT_TRUE(pollPreviewInterrupt());
    EXPECT_EQ(dispatched, (std::vector<UINT>{msgPlain, msgSetRestart}));
    const std::vector<Queued> left = drainQueue();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].message, msgPlain);
}

TEST_F(InterruptPoll, EmptyQueueOrHarmlessMessagesLetTheRenderGoOn) {
    EXPECT_FALSE(pollPreviewInterrupt());
    post(msgPlain);
    post(msgPlain);
    EXPECT_FALSE(pollPreviewInterrupt());
    EXPECT_EQ(dispatched.size(), 2u);
    EXPECT_EQ(previewState, previewBusy);
}

// Here the state is obsolete before the poll starts. The answer is all that is checked, not
// whether the waiting message is dispatched.
TEST_F(InterruptPoll, ObsoleteStatesStopTheRender) {
    for (int32_t state : {previewCancel, previewRestart, previewRezoom}) {
        previewState = state;
        post(msgPlain);
        EXPECT_TRUE(pollPreviewInterrupt()) << "state " << state;
    }
}

TEST_F(InterruptPoll, CloseDropsPendingRendersAndComesBackAfterTheRender) {
    post(WM_CLOSE, 5, 7);
    post(msgRenderQuick);
    post(msgPlain);
    post(msgRenderFiltered);
    EXPECT_TRUE(pollPreviewInterrupt());
    EXPECT_TRUE(dispatched.empty());
    EXPECT_EQ(previewState, previewBusy);
    const std::vector<Queued> left = drainQueue();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].message, msgPlain);
    // The close now stands behind the plain message that was posted after it, and its parameters 5
    // and 7 have become 0: it was taken out and posted anew.
    EXPECT_EQ(left[1].message, UINT(WM_CLOSE));
    EXPECT_EQ(left[1].wParam, 0u);
    EXPECT_EQ(left[1].lParam, 0);
}

TEST_F(InterruptPoll, QuitStopsTheRenderAndStaysForTheModalLoop) {
    PostQuitMessage(42);
    EXPECT_TRUE(pollPreviewInterrupt());
    const std::vector<Queued> left = drainQueue();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].message, UINT(WM_QUIT));
    // The exit code has to survive as well, since the modal loop reads it from this message.
    EXPECT_EQ(left[0].wParam, 42u);
}

// A dialog with an edit field and a default OK button, built in memory.
struct TinyDialog {
    // Dialog templates must start on a 4-byte boundary. The contents take 12 words for the header,
    // 13 for the first item, 1 of padding and 13 for the second, 39 in all; add does not check the
    // limit of 128.
    alignas(4) WORD words[128] = {};
    size_t used = 0;

    void add(WORD w) { words[used++] = w; }
    void addLong(DWORD d) {
        add(LOWORD(d));
        add(HIWORD(d));
    }
    void align() {
        // Items also start on 4-byte boundaries, which is an even number of words.
        if (used % 2 != 0) add(0);
    }
    void item(DWORD style, short y, WORD id, WORD classAtom) {
        align();
        addLong(style | WS_CHILD | WS_VISIBLE | WS_TABSTOP);
        addLong(0);
        for (short v : {short(5), y, short(60), short(12)}) add(WORD(v));
        add(id);
        add(0xFFFF);
        add(classAtom);
        add(0);  // no text
        add(0);  // no creation data
    }
    TinyDialog() {
        addLong(WS_POPUP);
        addLong(0);
        // The number of items, to be kept in step with the item calls below.
        add(2);
        for (short v : {short(0), short(0), short(80), short(50)}) add(WORD(v));
        add(0);  // no menu
        add(0);  // the standard class
        add(0);  // no title
        item(ES_AUTOHSCROLL, 5, 100, 0x0081);
        item(BS_DEFPUSHBUTTON, 25, IDOK, 0x0080);
    }
};

std::vector<WORD> commandsSeen;

// As the parameters dialog does while a render runs: OK stops the render.
INT_PTR CALLBACK tinyDialogProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    // An edit field sends WM_COMMAND too, for instance when it gains the focus, but with a
    // non-zero notification code, so those are passed over.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        commandsSeen.push_back(LOWORD(wParam));
        previewState = previewCancel;
        return TRUE;
    }
    return FALSE;
}

// While the dialog is up the poll gives it its keyboard handling: Enter in a
// field reaches it as OK, and Tab moves the focus.
TEST_F(InterruptPoll, TheDialogGetsItsKeysWhileItIsUp) {
    TinyDialog layout;
    const HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                                   reinterpret_cast<DLGTEMPLATE*>(layout.words), nullptr,
                                                   tinyDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    const HWND edit = GetDlgItem(dialog, 100);
    const HWND ok = GetDlgItem(dialog, IDOK);
    // Messages left from creating the dialog go first, so that the polls below answer to the
    // posted keys alone.
    drainQueue();
    commandsSeen.clear();
    auto key = [](HWND target, WPARAM virtualKey) {
        PostMessageW(target, WM_KEYDOWN, virtualKey, 1);
        PostMessageW(target, WM_KEYUP, virtualKey, LPARAM(0xC0000001u));
    };

    SetFocus(edit);
    previewDialogWindow = nullptr;
    key(edit, VK_RETURN);
    EXPECT_FALSE(pollPreviewInterrupt()) << "without the dialog, Enter is the field's";
    EXPECT_TRUE(commandsSeen.empty());

    previewDialogWindow = dialog;
    key(edit, VK_TAB);
    EXPECT_FALSE(pollPreviewInterrupt());
    EXPECT_EQ(GetFocus(), ok);
    // Tab has moved the focus to the button, so it is put back for Enter to start from the field
    // again.
    SetFocus(edit);
    key(edit, VK_RETURN);
    EXPECT_TRUE(pollPreviewInterrupt());
    EXPECT_EQ(commandsSeen, (std::vector<WORD>{IDOK}));

    // Cleared before the window goes, so that no later poll works with a destroyed dialog.
    previewDialogWindow = nullptr;
    DestroyWindow(dialog);
}

}  // namespace
