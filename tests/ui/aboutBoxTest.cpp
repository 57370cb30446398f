// The about box of the built module, through our host's about selector.
#include <gtest/gtest.h>

#include "tests/ui/dialogFixture.h"

namespace {

const DocumentLayout gray = {"Gray", plugInModeGrayScale, 1, 0, 0};

// Splits at each break and keeps empty pieces: "a\n\nb" with the break "\n\n" gives "a" and "b",
// and a text without a break comes back as one line. The break must not be empty, since the search
// would then never move forward.
std::vector<std::string> linesOf(const std::string& text, const std::string& breakText) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at = text.find(breakText); at != std::string::npos; at = text.find(breakText, from)) {
        lines.push_back(text.substr(from, at - from));
        from = at + breakText.size();
    }
    lines.push_back(text.substr(from));
    return lines;
}

TEST(AboutBox, ShowsFourLinesCentredWithNoCaptionAndNoButtons) {
    HostSession session = noiseSession(gray, 8, 8, 1);
    const DialogRun run = runAboutBox(session, {look(), screenshot("about-box"), clickOnScreen(idAboutText)});
    EXPECT_EQ(run.status, noErr);
    EXPECT_EQ(session.data, 0) << "the about selector makes no record";

    const DialogSnapshot& box = before(run.recording, 0);
    EXPECT_EQ(box.title, "");
    ASSERT_EQ(box.texts.size(), 1u) << "the text is the box's only control";
    const std::string text = box.texts.at(idAboutText);
    // Without carriage returns, splitting at two line feeds finds each blank line.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    const std::vector<std::string> lines = linesOf(text, "\n\n");
    ASSERT_EQ(lines.size(), 4u) << text;
    EXPECT_EQ(lines[0], "Soblen");
    EXPECT_EQ(lines[1], "1.0.3");
    EXPECT_NE(lines[2].find("2005"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3], "Weighted Soblen Filter");
    // A third line feed in a gap would be left at the start of the next piece, so this catches
    // gaps wider than one blank line.
    for (const std::string& line : lines) EXPECT_EQ(line.find('\n'), std::string::npos) << "one blank line between";

    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    const int32_t width = box.window.right - box.window.left;
    const int32_t height = box.window.bottom - box.window.top;
    EXPECT_EQ(box.window.left, (desktop.left + desktop.right - width) / 2);
    // A third of the free height lies above the box: on a desktop 600 high, a box of 300 has its
    // top at 100.
    EXPECT_EQ(box.window.top, (desktop.top + desktop.bottom - height) / 3);
}

// Enter and Esc come to the box as IDOK and IDCANCEL and leave it open; a
// click on the text reaches the box as a click on its margin does.
TEST(AboutBox, StaysOpenForEnterAndEscAndClosesAtAClickAnywhereInIt) {
    // Each row supplies the last step of the script, which has to end the box.
    const struct {
        const char* name;
        DialogStep end;
    } ends[] = {
        {"click on the text", clickOnScreen(idAboutText)},
        {"click on the margin", clickOnScreenAt(3, 3)},
        {"close", closeBox()},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.name);
        HostSession session = noiseSession(gray, 8, 8, 2);
        // Both keys are sent before the look, so the snapshot at step 2 shows the box after it has
        // handled them. Only the final step may close it.
        const DialogRun run = runAboutBox(session, {key(VK_RETURN), key(VK_ESCAPE), look(), e.end});
        EXPECT_TRUE(before(run.recording, 2).open) << "Enter or Esc closed the box";
        EXPECT_EQ(run.status, noErr);
    }
}

}  // namespace
