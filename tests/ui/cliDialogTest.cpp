// soblen-host apply --dialog: the program shows the plug-in's dialog and
// waits for the person at the screen, played here from outside the program
// as a user would work it: a value typed, then OK or the close box.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "tools/soblen-host/pngDocument.h"
#include "testhost/pluginModule.h"
#include "tests/module/moduleFixture.h"
#include "tests/module/referenceFilter.h"
#include "tests/ui/dialogFixture.h"

namespace {

constexpr int32_t rows = 40;
constexpr int32_t columns = 50;
// In milliseconds, and for each wait on its own, not for a whole test.
constexpr DWORD patience = 60000;

// Carries the process id into the EnumWindows callback and the window back out; it need only live
// as long as that call.
struct Search {
    DWORD process;
    HWND found;
};

// The title alone isn't enough, since another process could show a window with the same one, so
// the owner's process id must match too. Returning FALSE ends the enumeration at the first match;
// TRUE goes on to the next window.
BOOL CALLBACK findDialog(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char title[64] = {};
    GetWindowTextA(window, title, sizeof title);
    if (process == search->process && IsWindowVisible(window) && std::string(title) == "Soblen 1.0.3") {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The program's parameters dialog, once it is on the screen and idle.
HWND waitForDialog(const PROCESS_INFORMATION& program) {
    for (DWORD waited = 0; waited < patience; waited += 50) {
        Search search{program.dwProcessId, nullptr};
        EnumWindows(findDialog, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) {
            WaitForInputIdle(program.hProcess, patience);
            return search.found;
        }
        // Serves as the pause between two searches and also notices a program that ended without
        // showing its dialog, so that the test fails at once and doesn't wait out its patience.
        if (WaitForSingleObject(program.hProcess, 50) == WAIT_OBJECT_0) return nullptr;
    }
    return nullptr;
}

struct Files {
    std::string input = artifactPath("cli-dialog-in");
    std::string output = artifactPath("cli-dialog-out");
};

// Amount and Threshold are given but Weight is not, and the confirmed result is expected to have
// Weight 0. The paths are quoted because they may contain spaces. The caller owns both handles
// returned and passes them to finish.
PROCESS_INFORMATION startHost(const Files& files) {
    std::string command = "\"" + windowsPathOf(SOBLEN_HOST_PATH) + "\" apply --dialog --amount 2 --threshold 200 \"" +
                          windowsPathOf(files.input) + "\" \"" + windowsPathOf(files.output) + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION program{};
    EXPECT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &program));
    return program;
}

// Closes the process and thread handles, so the program can't be used afterwards. If the wait runs
// out, the exit code read is STILL_ACTIVE, 259, which matches neither the 0 nor the 1 that the
// tests expect.
DWORD finish(const PROCESS_INFORMATION& program) {
    EXPECT_EQ(WaitForSingleObject(program.hProcess, patience), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    GetExitCodeProcess(program.hProcess, &exitCode);
    CloseHandle(program.hThread);
    CloseHandle(program.hProcess);
    return exitCode;
}

HostImage writeInput(const Files& files) {
    const HostImage document = noiseImage(rows, columns, 1, 1, 21);
    std::string error;
    EXPECT_TRUE(writePng(files.input, pngOfDocument(document), &error)) << error;
    // Both tests use the same file names. An output left by an earlier run would make a closed
    // dialog look as if it had written a picture.
    std::remove(files.output.c_str());
    return document;
}

TEST(CliDialog, TheValuesTheUserConfirmsAreTheOnesFiltered) {
    const Files files;
    const HostImage document = writeInput(files);
    const PROCESS_INFORMATION program = startHost(files);
    const HWND dialog = waitForDialog(program);
    ASSERT_NE(dialog, nullptr) << "no dialog came up";
    char shown[16] = {};
    GetDlgItemTextA(dialog, idAmountEdit, shown, sizeof shown);
    EXPECT_STREQ(shown, "2") << "the dialog starts from the values given";
    wchar_t cancel[16] = {};
    GetDlgItemTextW(dialog, IDCANCEL, cancel, 16);
    EXPECT_STREQ(cancel, L"ｷｬﾝｾﾙ") << "under code page " << GetACP();
    // The system copies WM_SETTEXT's string into the other process, so a pointer from this one
    // works. The new value differs from the 200 on the command line, which shows whose Threshold
    // was filtered.
    SendDlgItemMessageA(dialog, idThresholdEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("50"));
    WaitForInputIdle(program.hProcess, patience);
    SendDlgItemMessageA(dialog, IDOK, BM_CLICK, 0, 0);
    EXPECT_EQ(finish(program), 0u);

    PngImage written;
    std::string error;
    ASSERT_TRUE(readPng(files.output, &written, &error)) << error;
    // Amount 2 comes from the command line through the dialog, Threshold 50 from the edit, over
    // the whole 40 by 50 image.
    EXPECT_EQ(documentOfPng(written).bytes,
              filteredByReferenceKernel(document, Rect{0, 0, rows, columns}, FilterParameters{2, 0, 50}).bytes);
}

TEST(CliDialog, ClosingTheDialogWritesNothing) {
    const Files files;
    writeInput(files);
    const PROCESS_INFORMATION program = startHost(files);
    const HWND dialog = waitForDialog(program);
    ASSERT_NE(dialog, nullptr) << "no dialog came up";
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    // Closing the dialog ends the program with 1, where a confirmed run ends with 0.
    EXPECT_EQ(finish(program), 1u);
    PngImage written;
    std::string error;
    // writeInput removed any earlier output, so a readable file here could only come from this
    // run.
    EXPECT_FALSE(readPng(files.output, &written, &error));
}

}  // namespace
