// Screenshots of the parameters dialog, saved under artifacts/ for a person
// to look at: at 100 %, zoomed in, zoomed out and with a selection. Each is
// checked against what the host drew: the frame on the screen shows exactly
// the picture the plug-in last handed to displayPixels. The one with a
// selection is the README's picture of the dialog, and must stay so.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "png/pngFiles.h"
#include "testhost/hostParameters.h"
#include "tests/ui/dialogFixture.h"
#include "tests/ui/expectedPreview.h"

namespace {

constexpr int32_t rows = 300;
constexpr int32_t columns = 400;

// A smooth picture with one pixel in twelve knocked to black or white, the
// kind of damage a middle-rank filter takes out.
HostImage speckledPicture() {
    HostImage image = makeHostImage(rows, columns, 3, 1);
    uint32_t state = 12345;
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < columns; ++x) {
            const double ring = 0.5 + 0.5 * std::cos(std::hypot(x - 200.0, y - 150.0) / 9.0);
            const uint16_t shade[3] = {uint16_t(40 + 180 * x / columns), uint16_t(60 + 150 * ring),
                                       uint16_t(200 - 150 * y / rows)};
            state = state * 1664525u + 1013904223u;
            const bool speck = (state >> 24) % 12 == 0;
            for (int32_t p = 0; p < 3; ++p) setSample(image, y, x, p, speck ? ((state >> 8) & 1) * 255 : shade[p]);
        }
    }
    return image;
}

// The selection: an ellipse in the middle of the image.
HostImage ellipseSelection() {
    HostImage mask = makeHostImage(rows, columns, 1, 1);
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < columns; ++x) {
            const double u = (x - columns / 2.0) / 150.0;
            const double v = (y - rows / 2.0) / 40.0;
            setSample(mask, y, x, 0, u * u + v * v <= 1.0 ? 255 : 0);
        }
    }
    return mask;
}

HostSession pictureSession() {
    HostSession session = makeHostSession(moduleEntry(), speckledPicture(), plugInModeRGBColor);
    storeParameters(session, StoredParameters{2, 0, 255});
    return session;
}

// Screenshot `shot` was taken at step `step`: the frame's place in it holds
// what the host drew for the last paint before that step.
void expectFrameShowsTheLastPaint(const DialogRun& run, size_t shot, int32_t step) {
    ASSERT_LT(shot, run.recording.screenshots.size());
    const WindowShot& screen = run.recording.screenshots[shot];
    const DialogSnapshot& dialog = before(run.recording, step);
    const std::vector<DisplayedPixels> paints = paintsIn(eventsBetween(run.recording, -1, step));
    ASSERT_FALSE(paints.empty());
    const DisplayedPixels& shown = paints.back();
    PSPixelMap map = shown.map;
    map.baseAddr = const_cast<uint8_t*>(shown.pixels.data());
    map.rowBytes = map.colBytes * (shown.srcRect.right - shown.srcRect.left);
    map.masks = nullptr;
    const std::vector<uint8_t> drawn = composeDisplayedPicture(map, shown.srcRect);

    const RECT frame = dialog.rects.at(idPreviewFrame);
    const int32_t left = dialog.clientOrigin.x - dialog.window.left + frame.left;
    const int32_t top = dialog.clientOrigin.y - dialog.window.top + frame.top;
    const int32_t width = frame.right - frame.left;
    const int32_t height = frame.bottom - frame.top;
    ASSERT_EQ(drawn.size(), size_t(width) * height * 3);
    ASSERT_LE(left + width, screen.width);
    ASSERT_LE(top + height, screen.height);
    int32_t wrong = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* onScreen = &screen.pixels[(size_t(top + y) * screen.width + left) * 3];
        const uint8_t* byHost = &drawn[size_t(y) * width * 3];
        for (int32_t x = 0; x < width * 3; ++x) wrong += onScreen[x] != byHost[x];
    }
    EXPECT_EQ(wrong, 0) << "screenshot " << shot;
}

TEST(DialogScreenshots, At100PercentZoomedInAndZoomedOut) {
    HostSession session = pictureSession();
    const std::vector<DialogStep> steps = {
        screenshot("dialog-100"),
        click(idZoomIn),
        click(idZoomIn),
        screenshot("dialog-300"),
        click(idZoomOut),
        click(idZoomOut),
        click(idZoomOut),
        click(idZoomOut),
        screenshot("dialog-33"),
        click(idOk),
    };
    const DialogRun run = runWithDialog(session, steps);
    ASSERT_EQ(run.status, noErr);
    EXPECT_EQ(before(run.recording, 3).texts.at(idZoomLabel), "300%");
    EXPECT_EQ(before(run.recording, 8).texts.at(idZoomLabel), "33%");
    expectFrameShowsTheLastPaint(run, 0, 0);
    expectFrameShowsTheLastPaint(run, 1, 3);
    expectFrameShowsTheLastPaint(run, 2, 8);
}

// Zoomed in to 1200 %, the frame on the screen beside the same crop of the
// document that OK then writes, enlarged the same way: they are one picture.
// The document's crop as it was before follows them, for comparison.
TEST(DialogScreenshots, At1200PercentBesideTheResult) {
    HostSession session = pictureSession();
    const HostImage document = session.image;
    std::vector<DialogStep> steps(11, click(idZoomIn));
    steps.push_back(screenshot("dialog-1200"));
    steps.push_back(click(idOk));
    const DialogRun run = runWithDialog(session, steps);
    ASSERT_EQ(run.status, noErr);
    const int32_t shotStep = 11;
    EXPECT_EQ(before(run.recording, shotStep).texts.at(idZoomLabel), "1200%");
    expectFrameShowsTheLastPaint(run, 0, shotStep);

    const DialogSnapshot& dialog = before(run.recording, shotStep);
    const RECT frame = dialog.rects.at(idPreviewFrame);
    const int32_t width = frame.right - frame.left;
    const int32_t height = frame.bottom - frame.top;
    const PreviewView view{width, height, -10, double(rows / 2), double(columns / 2)};
    const std::vector<uint8_t> result = expectedPicture(session.image, view);
    const std::vector<uint8_t> input = expectedPicture(document, view);
    const WindowShot& screen = run.recording.screenshots[0];
    const int32_t left = dialog.clientOrigin.x - dialog.window.left + frame.left;
    const int32_t top = dialog.clientOrigin.y - dialog.window.top + frame.top;
    constexpr int32_t gap = 8;
    WindowShot beside;
    beside.width = 3 * width + 2 * gap;
    beside.height = height;
    beside.pixels.assign(size_t(beside.width) * height * 3, 255);
    int32_t wrong = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width * 3; ++x) {
            const uint8_t onScreen = screen.pixels[(size_t(top + y) * screen.width + left) * 3 + x];
            const uint8_t written = result[size_t(y) * width * 3 + x];
            beside.pixels[size_t(y) * beside.width * 3 + x] = onScreen;
            beside.pixels[(size_t(y) * beside.width + width + gap) * 3 + x] = written;
            beside.pixels[(size_t(y) * beside.width + 2 * (width + gap)) * 3 + x] = input[size_t(y) * width * 3 + x];
            wrong += onScreen != written;
        }
    }
    EXPECT_TRUE(saveWindowPng(beside, artifactPath("dialog-1200-beside-result")));
    EXPECT_EQ(wrong, 0) << "the preview at 1200 % is not what OK wrote";
}

// The README's picture of the dialog, pixel for pixel as this shot.
void expectTheReadmePicture(const WindowShot& shot, const std::string& shotPath) {
    const std::string path = SOBLEN_DOCS_DIR "/dialog.png";
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    PngImage picture;
    std::string reason;
    ASSERT_TRUE(decodePng(bytes.data(), bytes.size(), &picture, &reason)) << path << ": " << reason;
    const std::vector<uint8_t> pixels(picture.samples.begin(), picture.samples.end());
    const bool same = picture.channels == 3 && picture.bitDepth == 8 && picture.columns == shot.width &&
                      picture.rows == shot.height && pixels == shot.pixels;
    EXPECT_TRUE(same) << path << " is not the dialog as it is now; the dialog's own picture is " << shotPath
                      << ": copy that over it";
}

// The README shows this one.
TEST(DialogScreenshots, WithASelection) {
    HostSession session = pictureSession();
    session.mask = ellipseSelection();
    session.settings.haveMask = true;
    session.settings.autoMask = true;
    session.settings.filterCase = filterCaseFlatImageWithSelection;
    const DialogRun run = runWithDialog(session, {screenshot("dialog-selection"), click(idOk)});
    ASSERT_EQ(run.status, noErr);
    expectFrameShowsTheLastPaint(run, 0, 0);
    expectTheReadmePicture(run.recording.screenshots[0], artifactPath("dialog-selection"));
}

}  // namespace
