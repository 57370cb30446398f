// The warning the built module shows a host without advanceState, as our
// host sees the message box.
#include <gtest/gtest.h>

#include "entry/globals.h"
#include "testhost/hostRun.h"
#include "tests/ui/dialogFixture.h"

namespace {

const DocumentLayout rgb = {"RGB", plugInModeRGBColor, 3, 0, 0};

// The module's string 16992 with ^1 replaced here, plainly.
std::string expectedWarning() {
    // Reads the text from the module's own resources, so the test follows the built string. If
    // loading fails, text stays zeroed and the result is empty, which the caller's search for 3.0
    // catches.
    const HMODULE module = LoadLibraryA(modulePath().c_str());
    char text[256] = {};
    LoadStringA(module, 16992, text, sizeof text);
    FreeLibrary(module);
    std::string warning = text;
    const size_t at = warning.find("^1");
    if (at != std::string::npos) warning.replace(at, 2, "3.0");
    return warning;
}

// What the system puts in the title bar of a box that has no caption of its own.
std::string defaultCaption() {
    DialogRecording seen;
    const std::vector<DialogStep> none;
    scriptDialogs(&none, &seen);
    // A null caption makes the system supply its own, which depends on its language, so it is read
    // from a probe box and not written out here.
    MessageBoxA(nullptr, "probe", nullptr, MB_OK);
    confirmDialogs();
    // ASSERT cannot be used in a function that returns a value, so the next line guards the empty
    // case itself.
    EXPECT_EQ(seen.messageBoxes.size(), 1u);
    return seen.messageBoxes.empty() ? "" : seen.messageBoxes[0].caption;
}

TEST(HostWarning, AHostWithoutAdvanceStateIsWarnedOnceAndTheRunIsCancelled) {
    const std::string warning = expectedWarning();
    ASSERT_NE(warning.find("3.0"), std::string::npos) << warning;
    const std::string caption = defaultCaption();
    // The warning must not depend on whether the dialog was asked for, so both ways expect the
    // same box, status and untouched image.
    for (const bool askForParameters : {true, false}) {
        SCOPED_TRACE(askForParameters ? "with the dialog asked for" : "without the dialog");
        HostSession session = noiseSession(rgb, 20, 30, 1);
        session.settings.offerAdvanceState = false;
        const HostImage document = session.image;
        DialogRecording seen;
        const std::vector<DialogStep> none;
        scriptDialogs(&none, &seen);
        const OSErr status = runFilter(session, askForParameters);
        confirmDialogs();
        EXPECT_EQ(status, userCanceledErr);
        ASSERT_EQ(seen.messageBoxes.size(), 1u);
        const MessageBoxSeen& box = seen.messageBoxes[0];
        EXPECT_EQ(box.text, warning);
        EXPECT_EQ(box.caption, caption);
        EXPECT_TRUE(box.warningIcon);
        EXPECT_EQ(box.buttons, std::vector<int32_t>{IDOK});
        EXPECT_FALSE(box.owned);
        EXPECT_EQ(seen.stepsTaken, 0) << "no dialog came up";
        EXPECT_TRUE(seen.faults.empty());
        EXPECT_EQ(session.image.bytes, document.bytes);
        // The last selector recorded is the start, so no later call followed the cancelled one;
        // its three empty rectangles request no image data.
        const SelectorCall& start = session.selectorCalls.back();
        ASSERT_EQ(start.selector, filterSelectorStart);
        EXPECT_TRUE(rectIsEmpty(start.after.inRect) && rectIsEmpty(start.after.outRect) &&
                    rectIsEmpty(start.after.maskRect));
    }
}

TEST(HostWarning, AHostWithAdvanceStateSeesNoBox) {
    HostSession session = noiseSession(rgb, 20, 30, 2);
    DialogRecording seen;
    const std::vector<DialogStep> none;
    // The script is installed here too, so an unexpected box would be recorded and fail the check
    // below.
    scriptDialogs(&none, &seen);
    EXPECT_EQ(runFilter(session, false), noErr);
    confirmDialogs();
    EXPECT_TRUE(seen.messageBoxes.empty());
}

}  // namespace
