// The parameters dialog of the built module, worked like a user through our
// host: what it shows when it opens, typed values, trackbars, the zoom
// buttons and the ways it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "testhost/hostParameters.h"
#include "tests/module/referenceFilter.h"
#include "tests/ui/dialogFixture.h"
#include "tests/ui/expectedPreview.h"

namespace {

const DocumentLayout rgb = {"RGB", plugInModeRGBColor, 3, 0, 0};
const DocumentLayout gray = {"Gray", plugInModeGrayScale, 1, 0, 0};

// Big enough that "-" still has somewhere to go at level 4, the last one zoomClicks asks for. In a
// smaller picture zooming out would stop earlier and the last rows of that table would render
// nothing.
constexpr int32_t rows = 300;
constexpr int32_t columns = 400;

bool sameParameters(const StoredParameters& a, const StoredParameters& b) {
    return a.amount == b.amount && a.weight == b.weight && a.threshold == b.threshold;
}

// Amount/weight/threshold, the same order and notation as in the comments on the tables below:
// 1/10/128.
std::string parametersText(const StoredParameters& p) {
    return std::to_string(p.amount) + "/" + std::to_string(p.weight) + "/" + std::to_string(p.threshold);
}

// Reads the parameters back out of the session. It uses EXPECT because gtest's ASSERT macros only
// work in functions returning void; after a failed read the test is already marked failed and goes
// on with whatever values holds.
StoredParameters stored(const HostSession& session) {
    StoredParameters values{};
    EXPECT_TRUE(storedParameters(session, &values));
    return values;
}

// Positional, so it relies on both structs keeping the order amount, weight, threshold.
FilterParameters filterParameters(const StoredParameters& p) {
    return FilterParameters{p.amount, p.weight, p.threshold};
}

// The view before any drag, for a session without a selection. The frame size is read from the
// paint itself, taking its bounds to start at 0,0. The centre is halved as an integer: 300 x 400
// gives row 150, column 200, and an odd 25 rows would give 12.
PreviewView viewOf(const DisplayedPixels& shown, int16_t zoomLevel, const HostImage& image) {
    return PreviewView{shown.map.bounds.right, shown.map.bounds.bottom, zoomLevel, double(image.rows / 2),
                       double(image.columns / 2)};
}

// Rect runs top, left, bottom, right in 16-bit coordinates, so the test documents have to stay
// below 32768 on either side.
Rect wholeImage(const HostImage& image) { return Rect{0, 0, int16_t(image.rows), int16_t(image.columns)}; }

// Counts the unequal bytes. Buffers of different size give -1, so a comparison with 0 fails for
// them too. Two empty buffers count as equal, which is why callers first assert that there was a
// paint.
int32_t differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return -1;
    int32_t count = 0;
    for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
    return count;
}

// Step numbers used throughout: before(recording, n) is the dialog as step n found it, and
// eventsBetween(recording, a, b) is what happened from step a until step b, with -1 for the time
// before the first step. Here step 0 only looks, so both describe the dialog as it came up.
TEST(ParametersDialog, OpensCentredWithItsTextsTheStoredValuesAndAFilteredPreview) {
    HostSession session = noiseSession(rgb, rows, columns, 1);
    storeParameters(session, StoredParameters{2, 30, 200});
    // OK filters session.image, so the expected pictures have to be worked out from a document set
    // aside before the run.
    const HostImage document = session.image;
    const DialogRun run = runWithDialog(session, {look(), click(idOk)});
    ASSERT_EQ(run.status, noErr);

    const DialogSnapshot& open = before(run.recording, 0);
    EXPECT_EQ(open.title, "Soblen 1.0.3");
    EXPECT_EQ(open.texts.at(idAmountLabel), "Amount");
    EXPECT_EQ(open.texts.at(idWeightLabel), "Weight");
    EXPECT_EQ(open.texts.at(idThresholdLabel), "Threshold");
    // The template's own captions, as they stand there whatever the code page.
    EXPECT_EQ(open.texts.at(idCancel), u8"ｷｬﾝｾﾙ");
    EXPECT_EQ(open.texts.at(idOptionsGroup), u8"オプション");
    EXPECT_EQ(open.texts.at(idZoomLabel), "100%");
    // Each label shows its whole text, in the font the system gives the
    // template's face under this code page.
    for (const int32_t label : {idAmountLabel, idWeightLabel, idThresholdLabel, idZoomLabel}) {
        const RECT r = open.rects.at(label);
        EXPECT_LE(open.textWidths.at(label), r.right - r.left) << open.texts.at(label) << " is clipped";
    }
    // The three values differ from each other and lie inside their ranges, so a value shown in the
    // wrong field is noticed and no clamping plays a part.
    const struct {
        int32_t edit;
        int32_t slider;
        const char* text;
        int32_t position;
    } fields[] = {{idAmountEdit, idAmountSlider, "2", 2},
                  {idWeightEdit, idWeightSlider, "30", 30},
                  {idThresholdEdit, idThresholdSlider, "200", 200}};
    for (const auto& f : fields) {
        EXPECT_EQ(open.texts.at(f.edit), f.text);
        EXPECT_EQ(open.positions.at(f.slider), f.position);
        // "200" has to be selected from 0 to 3, so that the first key typed into the field
        // replaces the loaded value.
        const int32_t length = int32_t(std::string(f.text).size());
        EXPECT_EQ(open.selections.at(f.edit), std::make_pair(0, length)) << "the loaded value is selected";
    }

    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    const int32_t width = open.window.right - open.window.left;
    const int32_t height = open.window.bottom - open.window.top;
    // Centred across, but with a third of the free height above the window and two thirds below: a
    // window 300 high on a desktop 768 high starts at (768 - 300) / 3 = 156.
    EXPECT_EQ(open.window.left, (desktop.left + desktop.right - width) / 2);
    EXPECT_EQ(open.window.top, (desktop.top + desktop.bottom - height) / 3);

    // One quick and one filtered render while it opens; the first paint,
    // once it shows, is the filtered preview of the frame's own size.
    const std::vector<DialogEvent> opening = eventsBetween(run.recording, -1, 0);
    // Started and completed are both 1, so no filtered render was begun and then abandoned while
    // the dialog opened.
    EXPECT_EQ(startedPasses(opening), 1);
    EXPECT_EQ(completedPasses(opening), 1);
    const std::vector<DisplayedPixels> paints = paintsIn(opening);
    ASSERT_EQ(paints.size(), 1u);
    const RECT frame = open.rects.at(idPreviewFrame);
    EXPECT_EQ(paints[0].map.bounds.right, frame.right - frame.left);
    EXPECT_EQ(paints[0].map.bounds.bottom, frame.bottom - frame.top);
    // The plug-in's own data block, still held by the session after the run. It is read through
    // the module's Globals declaration, so the test and the module must be built from the same
    // one.
    const auto* globals = reinterpret_cast<const Globals*>(session.data);
    EXPECT_EQ(globals->previewRect.left, frame.left);
    EXPECT_EQ(globals->previewRect.top, frame.top);
    const PreviewView view = viewOf(paints[0], 1, document);
    EXPECT_EQ(differences(paints[0].pixels,
                          expectedFilteredPicture(document, wholeImage(document), view, FilterParameters{2, 30, 200})),
              0);

    // The document is checked separately from the preview: OK has to filter the whole image with
    // the values that were shown.
    EXPECT_EQ(session.image.bytes,
              filteredByReferenceKernel(document, wholeImage(document), FilterParameters{2, 30, 200}).bytes);
}

// Each stored value is wrong in its own way: 0 is below Amount's minimum of 1, -5 below Weight's 0
// and 300 above Threshold's 255. The clamped values are in force as soon as the dialog is open,
// before a button is pressed.
TEST(ParametersDialog, StoredValuesOutOfRangeAreClampedAndCancelBringsThemBack) {
    const StoredParameters outOfRange{0, -5, 300};
    const StoredParameters clamped{1, 0, 255};
    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(confirm ? "OK" : "Cancel");
        HostSession session = noiseSession(gray, 40, 50, 2);
        storeParameters(session, outOfRange);
        const HostImage document = session.image;
        const DialogRun run = runWithDialog(session, {look(), click(confirm ? idOk : idCancel)});
        const DialogSnapshot& open = before(run.recording, 0);
        EXPECT_EQ(open.texts.at(idAmountEdit), "1");
        EXPECT_EQ(open.texts.at(idWeightEdit), "0");
        EXPECT_EQ(open.texts.at(idThresholdEdit), "255");
        EXPECT_TRUE(sameParameters(open.parameters, clamped)) << parametersText(open.parameters);
        if (confirm) {
            EXPECT_EQ(run.status, noErr);
            EXPECT_TRUE(sameParameters(stored(session), clamped));
            // The filter has to run with 1/0/255, the clamped values, and not with what was
            // stored.
            EXPECT_EQ(session.image.bytes,
                      filteredByReferenceKernel(document, wholeImage(document), FilterParameters{1, 0, 255}).bytes);
        } else {
            EXPECT_EQ(run.status, userCanceledErr);
            // Cancel brings back the stored 0/-5/300 exactly, not the clamped values the dialog
            // had been working with.
            EXPECT_TRUE(sameParameters(stored(session), outOfRange)) << parametersText(stored(session));
            EXPECT_EQ(session.image.bytes, document.bytes);
        }
    }
}

// One row is one typing step. Rows build on each other, so inserting, removing or moving one
// changes what the rows after it must expect.
struct Typed {
    const char* name;
    int32_t edit;
    const char* text;
    // All three parameters, so that a row also shows that the two fields it did not type into kept
    // their values.
    StoredParameters after;
    // Filtered renders the step causes: one if the value in force changes, none if it does not.
    // Weight 101 after 100 is clamped to 100 again and therefore costs none.
    int32_t renders;
};

// Typed over the whole text, one after the other, from 1/10/128. A number
// outside the range is taken clamped into it, as OK takes it.
const Typed typedValues[] = {
    {"Amount 2 is taken", idAmountEdit, "2", {2, 10, 128}, 1},
    {"Amount 5 is taken as 3", idAmountEdit, "5", {3, 10, 128}, 1},
    {"Amount 0 is taken as 1", idAmountEdit, "0", {1, 10, 128}, 1},
    {"an empty Amount is no number and changes nothing", idAmountEdit, "", {1, 10, 128}, 0},
    {"nor does an empty Weight", idWeightEdit, "", {1, 10, 128}, 0},
    {"nor do letters", idWeightEdit, "abc", {1, 10, 128}, 0},
    {"Weight 100", idWeightEdit, "100", {1, 100, 128}, 1},
    {"Weight 101 is the 100 in force", idWeightEdit, "101", {1, 100, 128}, 0},
    {"the same value again asks for nothing", idWeightEdit, "100", {1, 100, 128}, 0},
    {"leading blanks, and reading stops at a letter", idThresholdEdit, " 77abc", {1, 100, 77}, 1},
    {"a negative number is taken as 0", idThresholdEdit, "-1", {1, 100, 0}, 1},
    {"a plus sign is read", idThresholdEdit, "+9", {1, 100, 9}, 1},
    {"eight digits read as seven, taken as 255", idThresholdEdit, "12345678", {1, 100, 255}, 1},
    {"eight characters read as seven: 0000025", idThresholdEdit, "00000255", {1, 100, 25}, 1},
};

// Relies on the control ids: each trackbar's id is that of its edit field plus one. The trackbar
// test goes the other way with minus one.
int32_t sliderOf(int32_t edit) { return edit + 1; }

// Any id other than Amount's or Weight's edit field is taken as Threshold, so only the three edit
// ids may be passed in.
int16_t fieldOf(const StoredParameters& p, int32_t edit) {
    return edit == idAmountEdit ? p.amount : edit == idWeightEdit ? p.weight : p.threshold;
}

TEST(ParametersDialog, TypedValuesAreStoredClampedIntoTheRangeAndShownByTheTrackbar) {
    HostSession session = noiseSession(gray, 60, 70, 3);
    storeParameters(session, StoredParameters{1, 10, 128});
    std::vector<DialogStep> steps;
    // Row i of the table becomes step i, so its result is seen before step i + 1; for the last row
    // that is the look() added below.
    for (const Typed& t : typedValues) steps.push_back(typeInto(t.edit, t.text));
    steps.push_back(look());
    steps.push_back(click(idOk));
    const DialogRun run = runWithDialog(session, steps);
    ASSERT_EQ(run.status, noErr);
    for (int32_t i = 0; i < int32_t(std::size(typedValues)); ++i) {
        const Typed& t = typedValues[i];
        SCOPED_TRACE(t.name);
        const DialogSnapshot& after = before(run.recording, i + 1);
        EXPECT_EQ(after.texts.at(t.edit), t.text) << "the field keeps what was typed";
        EXPECT_TRUE(sameParameters(after.parameters, t.after)) << parametersText(after.parameters);
        // The trackbar follows the value in force and not the text: after "5" is typed into Amount
        // the field reads 5 and the trackbar stands at 3.
        EXPECT_EQ(after.positions.at(sliderOf(t.edit)), fieldOf(t.after, t.edit));
        const std::vector<DialogEvent> events = eventsBetween(run.recording, i, i + 1);
        // Comparing both counts also catches a render that was started, stopped and started again,
        // which the completed count alone would miss.
        EXPECT_EQ(startedPasses(events), t.renders);
        EXPECT_EQ(completedPasses(events), t.renders);
    }
    // OK stores 1/100/25, the values the last row left in force, although the Threshold field
    // reads 00000255 at that moment.
    EXPECT_TRUE(sameParameters(stored(session), typedValues[std::size(typedValues) - 1].after));
}

// One row is one move of a trackbar, and as with the typed rows each starts from the values the
// row before left.
struct Slid {
    const char* name;
    int32_t slider;
    int32_t position;
    // The text the edit field must then show. It follows the position the trackbar really took, so
    // a move to 300 shows 255.
    const char* shown;
    StoredParameters after;
    int32_t renders;
};

// One after the other, from 1/0/128.
const Slid slidValues[] = {
    {"Threshold to 10", idThresholdSlider, 10, "10", {1, 0, 10}, 1},
    {"the same position asks for nothing", idThresholdSlider, 10, "10", {1, 0, 10}, 0},
    {"Threshold to 250", idThresholdSlider, 250, "250", {1, 0, 250}, 1},
    {"beyond the end the trackbar stops at 255", idThresholdSlider, 300, "255", {1, 0, 255}, 1},
    {"Amount to 3", idAmountSlider, 3, "3", {3, 0, 255}, 1},
    {"Weight to 55", idWeightSlider, 55, "55", {3, 55, 255}, 1},
};

// Nothing is stored here first: the run starts from the parameters noiseSession leaves, 1/0/128,
// and the check after Cancel depends on them.
TEST(ParametersDialog, TrackbarPositionsAreStoredAndShownWithTheCaretAtTheEnd) {
    HostSession session = noiseSession(gray, 60, 70, 4);
    std::vector<DialogStep> steps;
    for (const Slid& s : slidValues) steps.push_back(slide(s.slider, s.position));
    steps.push_back(look());
    steps.push_back(click(idCancel));
    const DialogRun run = runWithDialog(session, steps);
    EXPECT_EQ(run.status, userCanceledErr);
    for (int32_t i = 0; i < int32_t(std::size(slidValues)); ++i) {
        const Slid& s = slidValues[i];
        SCOPED_TRACE(s.name);
        const DialogSnapshot& after = before(run.recording, i + 1);
        // The edit field that belongs to the trackbar, the reverse of sliderOf.
        const int32_t edit = s.slider - 1;
        const int32_t length = int32_t(std::string(s.shown).size());
        EXPECT_EQ(after.texts.at(edit), s.shown);
        // An empty selection behind the last character: for "255" it is 3 to 3, where the same
        // text loaded at opening would be selected from 0 to 3.
        EXPECT_EQ(after.selections.at(edit), std::make_pair(length, length));
        EXPECT_TRUE(sameParameters(after.parameters, s.after)) << parametersText(after.parameters);
        const std::vector<DialogEvent> events = eventsBetween(run.recording, i, i + 1);
        EXPECT_EQ(startedPasses(events), s.renders);
        EXPECT_EQ(completedPasses(events), s.renders);
    }
    EXPECT_TRUE(sameParameters(stored(session), StoredParameters{1, 0, 128})) << "Cancel restores every value";
}

// How levels relate to the label: from 1 up, a level shows one image pixel in that many, so 2 is
// 50% and 3 is 33%. Below 1 the picture is enlarged 2 - level times: 0 is 200%, -1 is 300% and -10
// is 1200%.
struct ZoomClick {
    int32_t button;
    int16_t level;
    const char* label;
};

// One after the other, from level 1.
const ZoomClick zoomClicks[] = {
    {idZoomIn, 0, "200%"}, {idZoomIn, -1, "300%"}, {idZoomOut, 0, "200%"}, {idZoomOut, 1, "100%"},
    {idZoomOut, 2, "50%"}, {idZoomOut, 3, "33%"},  {idZoomOut, 4, "25%"},
};

TEST(ParametersDialog, ZoomButtonsShowAQuickThenAFilteredPreviewAtTheNewLevel) {
    HostSession session = noiseSession(rgb, rows, columns, 5);
    storeParameters(session, StoredParameters{2, 0, 255});
    const HostImage document = session.image;
    std::vector<DialogStep> steps;
    for (const ZoomClick& z : zoomClicks) steps.push_back(click(z.button));
    steps.push_back(look());
    steps.push_back(click(idOk));
    const DialogRun run = runWithDialog(session, steps);
    ASSERT_EQ(run.status, noErr);
    for (int32_t i = 0; i < int32_t(std::size(zoomClicks)); ++i) {
        const ZoomClick& z = zoomClicks[i];
        SCOPED_TRACE(z.label);
        EXPECT_EQ(before(run.recording, i + 1).texts.at(idZoomLabel), z.label);
        const std::vector<DialogEvent> events = eventsBetween(run.recording, i, i + 1);
        // One pass against two paints: the quick picture comes without a filter pass of its own.
        EXPECT_EQ(completedPasses(events), 1);
        const std::vector<DisplayedPixels> paints = paintsIn(events);
        ASSERT_EQ(paints.size(), 2u) << "the quick picture, then the filtered one";
        // Both paints of a click are compared in the same view, since the quick picture and the
        // filtered one must show the same part of the document at the same size.
        const PreviewView view = viewOf(paints[0], z.level, document);
        const std::vector<uint8_t> filtered =
            expectedFilteredPicture(document, wholeImage(document), view, FilterParameters{2, 0, 255});
        // The order matters: the first paint must be the unfiltered document, and only the second
        // may carry the filter.
        EXPECT_EQ(differences(paints[0].pixels, expectedPicture(document, view)), 0);
        EXPECT_EQ(differences(paints[1].pixels, filtered), 0);
    }
}

// The first level of 1 or more at which a frame of frame.rows x frame.columns
// pixels shows the whole of area.
int16_t levelShowingWhole(const RECT& frame, const Rect& area) {
    // Starting at 1 means that a picture smaller than the frame gives level 1: zooming out then
    // ends at 100%.
    int16_t level = 1;
    while (level * (frame.bottom - frame.top) < area.bottom - area.top ||
           level * (frame.right - frame.left) < area.right - area.left) {
        // Height and width must both fit, so the tighter side decides. A frame 200 wide and 150
        // high needs level 2 for 400 x 300, but level 4 for an area 800 wide and 40 high. The
        // frame's sides must be positive or the loop would not end.
        ++level;
    }
    return level;
}

// "+" stops at 1200 %, "-" at the first level that shows the whole filter
// rectangle; a further press at either end changes nothing and renders
// nothing.
TEST(ParametersDialog, ZoomStopsAt1200PercentAndWhereTheWholePictureIsInView) {
    const struct {
        const char* name;
        int32_t rows;
        int32_t columns;
        // Without a value the filter rectangle is the whole picture. The last case sets one much
        // smaller than its document, to show that "-" stops by the rectangle and not by the image.
        std::optional<Rect> filterRect;
    } cases[] = {
        {"a picture smaller than the frame", 20, 30, std::nullopt},
        {"400 x 300", 300, 400, std::nullopt},
        {"a wide selection in 1000 x 800", 800, 1000, Rect{300, 100, 340, 900}},
    };
    // More than any of them needs.
    constexpr int32_t clicksOut = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostSession session = noiseSession(gray, c.rows, c.columns, 6);
        session.settings.filterRect = c.filterRect;
        std::vector<DialogStep> steps;
        // Eleven presses, from level 1 down to -10.
        for (int level = 1; level > -10; --level) steps.push_back(click(idZoomIn));
        // The index of the twelfth press, the one that must change nothing; the snapshot before it
        // already shows the smallest level.
        const int32_t atSmallest = int32_t(steps.size());
        steps.push_back(click(idZoomIn));
        steps.push_back(look());
        const int32_t firstOut = int32_t(steps.size());
        for (int32_t i = 0; i < clicksOut; ++i) steps.push_back(click(idZoomOut));
        steps.push_back(look());
        steps.push_back(click(idOk));
        const DialogRun run = runWithDialog(session, steps);
        ASSERT_EQ(run.status, noErr);

        EXPECT_EQ(before(run.recording, atSmallest).texts.at(idZoomLabel), "1200%");
        EXPECT_EQ(before(run.recording, atSmallest + 1).texts.at(idZoomLabel), "1200%");
        const DialogSnapshot& nearest = before(run.recording, atSmallest + 1);
        const RECT label = nearest.rects.at(idZoomLabel);
        EXPECT_LE(nearest.textWidths.at(idZoomLabel), label.right - label.left) << "1200% is clipped";
        // The list as a whole has to be empty, which is stricter than the check for paints and
        // progress calls made at the other end.
        EXPECT_TRUE(eventsBetween(run.recording, atSmallest, atSmallest + 1).empty()) << "no render, no paint";

        const Rect area = c.filterRect.value_or(Rect{0, 0, int16_t(c.rows), int16_t(c.columns)});
        const int16_t largest = levelShowingWhole(nearest.rects.at(idPreviewFrame), area);
        // From 1200 %, the press that reaches it and the presses after it.
        const int32_t reaching = firstOut + largest + 9;
        // At least one press must be left over after the reaching one, or the check that further
        // presses do nothing would have nothing to look at. With 30 presses this holds for a
        // largest level up to 19.
        ASSERT_LT(reaching + 1, firstOut + clicksOut);
        EXPECT_FALSE(eventsBetween(run.recording, reaching, reaching + 1).empty()) << "the last step renders";
        const std::vector<DialogEvent> beyond = eventsBetween(run.recording, reaching + 1, firstOut + clicksOut);
        EXPECT_TRUE(paintsIn(beyond).empty() && progressIn(beyond).empty()) << "no render, no paint";
        // Rounded to the nearest whole percent: level 3 gives 33.3 and "33%", level 6 gives 16.7
        // and "17%".
        EXPECT_EQ(before(run.recording, firstOut + clicksOut).texts.at(idZoomLabel),
                  std::to_string(int32_t(100.0 / largest + 0.5)) + "%");
        EXPECT_EQ(reinterpret_cast<const Globals*>(session.data)->zoomLevel, largest);
    }
}

// A way to end the dialog and the status the plug-in must then return to the host.
struct Ending {
    const char* name;
    DialogStep step;
    OSErr status;
};

TEST(ParametersDialog, EndsByOkEnterCancelEscOrClosingWithTheValuesKeptOrRestored) {
    const Ending endings[] = {
        {"OK", click(idOk), noErr},
        {"Enter", key(VK_RETURN), noErr},
        {"Cancel", click(idCancel), userCanceledErr},
        {"Esc", key(VK_ESCAPE), userCanceledErr},
        {"close box", closeBox(), userCanceledErr},
    };
    // Not stored by the test but what noiseSession starts with; the two have to agree for the
    // check after a cancelled dialog.
    const StoredParameters opened{1, 0, 128};
    const StoredParameters changed{2, 10, 50};
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        HostSession session = noiseSession(rgb, 50, 60, 7);
        const HostImage document = session.image;
        // The last value typed leaves the focus in its edit field.
        const DialogRun run = runWithDialog(
            session, {typeInto(idAmountEdit, "2"), slide(idWeightSlider, 10), keysInto(idThresholdEdit, "50"), e.step});
        // Step 3 is the ending itself. With the focus still in an edit field, Enter and Esc have
        // to work from there and not only from a button.
        EXPECT_EQ(before(run.recording, 3).focus, idThresholdEdit);
        // The new values are already in force before the dialog ends, so Cancel, Esc and the close
        // box really have something to undo.
        EXPECT_TRUE(sameParameters(before(run.recording, 3).parameters, changed));
        EXPECT_EQ(run.status, e.status);
        if (e.status == noErr) {
            EXPECT_TRUE(sameParameters(stored(session), changed));
            EXPECT_EQ(session.image.bytes,
                      filteredByReferenceKernel(document, wholeImage(document), filterParameters(changed)).bytes);
        } else {
            EXPECT_TRUE(sameParameters(stored(session), opened)) << parametersText(stored(session));
            EXPECT_EQ(session.image.bytes, document.bytes);
        }
    }
}

// With no dialog there is no answer from the person, and the plug-in must treat that as a cancel:
// running the filter with the stored values would change a document nobody confirmed.
TEST(ParametersDialog, ThatCannotBeCreatedConfirmsNothing) {
    HostSession session = noiseSession(rgb, 30, 40, 8);
    storeParameters(session, StoredParameters{3, 0, 255});
    const HostImage document = session.image;
    // An owner window that no longer exists: the system refuses the dialog.
    const HWND gone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    session.suites.hwnd = gone;
    // No steps, since there is no dialog to take them.
    const DialogRun run = runWithDialog(session, {});
    EXPECT_EQ(run.status, userCanceledErr);
    EXPECT_EQ(session.image.bytes, document.bytes);
    EXPECT_TRUE(sameParameters(stored(session), StoredParameters{3, 0, 255}));
}

// WM_QUIT is meant for the host's message loop, but while the dialog is up it is the dialog that
// meets it. It has to end itself, put the typed Amount 3 back to 1 and leave the quit in the
// queue.
TEST(ParametersDialog, AQuitEndsItAsCancelledAndStaysForTheHost) {
    HostSession session = noiseSession(rgb, 30, 40, 9);
    const HostImage document = session.image;
    const DialogRun run = runWithDialog(session, {typeInto(idAmountEdit, "3"), quit()});
    EXPECT_EQ(run.status, userCanceledErr);
    EXPECT_TRUE(sameParameters(stored(session), StoredParameters{1, 0, 128}));
    EXPECT_EQ(session.image.bytes, document.bytes);
    MSG quitMessage;
    // PM_REMOVE also takes the message out of this thread's queue, where it would otherwise reach
    // the message loop of a later test.
    EXPECT_TRUE(PeekMessageA(&quitMessage, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// What the person sees of the document once OK has filtered it: where the
// host masks the result with a selection (autoMask), the filtered samples
// inside it and the document's outside it; the selection's mask is 0 or 255.
HostImage finalPicture(const HostSession& session, const HostImage& document) {
    // Without a selection, or when the host does not mask the result, what the plug-in wrote is
    // already what the person sees.
    if (!session.settings.haveMask || !session.settings.autoMask) return session.image;
    HostImage shown = document;
    for (int32_t y = 0; y < document.rows; ++y)
        for (int32_t x = 0; x < document.columns; ++x)
            if (sampleAt(session.mask, y, x, 0) == 255)
                for (int32_t p = 0; p < document.planes; ++p)
                    setSample(shown, y, x, p, sampleAt(session.image, y, x, p));
    return shown;
}

// One document and Amount to compare at every zoom level. The layout is held by pointer and must
// outlive the cases, which the constants of this file do.
struct ResultCase {
    const char* name;
    const DocumentLayout* layout;
    int16_t amount;
    bool selection;
};

// Its pictures are still compared byte for byte, because the expected preview shows 16-bit samples
// as their top 8 bits.
const DocumentLayout rgb48 = {"RGB48", plugInModeRGB48, 3, 0, 0};

// Every filtered picture handed to displayPixels, at every zoom level from
// the most zoomed-out to 1200 % and dragged to a corner of the selection
// there, is what OK then writes into the document: the preview's filter
// windows see the same neighbours as the filtering run's.
TEST(ParametersDialog, EveryFilteredPreviewShowsWhatOkWrites) {
    const ResultCase cases[] = {
        {"Amount 1", &rgb, 1, false},
        {"Amount 2", &rgb, 2, false},
        {"Amount 3", &rgb, 3, false},
        {"Amount 1 in a selection", &rgb, 1, true},
        {"Amount 2 in a selection", &rgb, 2, true},
        {"Amount 3 in a selection", &rgb, 3, true},
        {"16-bit, Amount 3 in a selection", &rgb48, 3, true},
    };
    // Large enough that zooming out goes on beyond 50 %, with the selection
    // as with the whole image.
    constexpr int32_t imageRows = 270;
    constexpr int32_t imageColumns = 360;
    // 200 rows by 300 columns around row 135, column 180, which is also the centre of the 270 x
    // 360 image.
    const Rect selection{35, 30, 235, 330};
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostSession session = noiseSession(*c.layout, imageRows, imageColumns, 31);
        storeParameters(session, StoredParameters{c.amount, 20, 180});
        if (c.selection) {
            // A rectangle with an ellipse in it, blended in by the host.
            session.settings.filterRect = selection;
            session.settings.haveMask = true;
            session.settings.autoMask = true;
            session.settings.filterCase = filterCaseFlatImageWithSelection;
            session.mask = makeHostImage(imageRows, imageColumns, 1, 1);
            for (int32_t y = selection.top; y < selection.bottom; ++y) {
                for (int32_t x = selection.left; x < selection.right; ++x) {
                    // Measured from pixel centres, with half axes of 150 columns and 100 rows, so
                    // the ellipse just fills the rectangle. In row 135, column 30 gives u = -0.997
                    // and is inside; the corner pixel at row 35, column 30 sums to about 1.98 and
                    // is outside.
                    const double u = (x - 180 + 0.5) / 150.0;
                    const double v = (y - 135 + 0.5) / 100.0;
                    setSample(session.mask, y, x, 0, u * u + v * v <= 1.0 ? 255 : 0);
                }
            }
        }
        const HostImage document = session.image;
        const Rect filterRect = c.selection ? selection : wholeImage(document);
        // From level 1 out to the last level, then in to 1200 %, each with
        // presses to spare, then a drag that takes the view to the
        // selection's top left corner.
        constexpr int32_t clicksOut = 6;
        std::vector<DialogStep> steps(clicksOut, click(idZoomOut));
        // Six presses out reach level 7 at most, and from there 17 presses lead to -10, so 18 are
        // enough whatever the frame size.
        steps.insert(steps.end(), clicksOut + 12, click(idZoomIn));
        // The press is step drag, the move drag + 1 and the release drag + 2.
        const int32_t drag = int32_t(steps.size());
        steps.push_back(press(50, 50));
        // 12 frame pixels to an image pixel: 150 columns and 100 rows.
        steps.push_back(moveTo(50 + 12 * 150, 50 + 12 * 100));
        steps.push_back(release(50 + 12 * 150, 50 + 12 * 100));
        steps.push_back(look());
        steps.push_back(click(idOk));
        const DialogRun run = runWithDialog(session, steps);
        ASSERT_EQ(run.status, noErr);
        // Only possible after the run: it combines what OK wrote with the document as it was
        // before.
        const HostImage final = finalPicture(session, document);
        const RECT frame = before(run.recording, 0).rects.at(idPreviewFrame);
        // The view opens on the middle of the filter rectangle, not of the image: 35 + 200 / 2 =
        // 135 and 30 + 300 / 2 = 180.
        const PreviewView start{frame.right - frame.left, frame.bottom - frame.top, 1,
                                double(filterRect.top + (filterRect.bottom - filterRect.top) / 2),
                                double(filterRect.left + (filterRect.right - filterRect.left) / 2)};

        const int16_t largest = levelShowingWhole(frame, filterRect);
        // Makes sure the walk really goes beyond 50%; with a larger frame the picture would fit
        // sooner and those levels would go untested unnoticed.
        EXPECT_GE(largest, 3) << "a frame of " << frame.right - frame.left << " x " << frame.bottom - frame.top;
        int32_t wrongLevels = 0;
        int16_t level = 1;
        for (int32_t i = 0; i < drag; ++i) {
            const int16_t previous = level;
            // Follows the dialog's level press by press, stopping at both ends. If largest is 3,
            // the first two presses lead to 2 and 3 and the other four outward ones stay at 3. The
            // cast gives std::clamp three arguments of one type, which it needs.
            level = int16_t(std::clamp(level + (i < clicksOut ? 1 : -1), -10, int32_t(largest)));
            const std::vector<DisplayedPixels> paints = paintsIn(eventsBetween(run.recording, i, i + 1));
            if (level == previous) {
                EXPECT_TRUE(paints.empty()) << "a press beyond level " << level;
                continue;
            }
            ASSERT_FALSE(paints.empty());
            PreviewView view = start;
            view.zoomLevel = level;
            // The last paint of the step is the filtered one; the quick picture before it shows
            // the unfiltered document and would not match.
            const int32_t wrong = differences(paints.back().pixels, expectedPicture(final, view));
            // Only the first three wrong levels are reported one by one, but all are counted, so
            // the check after the loop still gives the full number.
            if (wrong != 0 && ++wrongLevels <= 3) ADD_FAILURE() << "level " << level << ": " << wrong << " bytes";
        }
        // The drag below counts on 12 frame pixels to an image pixel, which is true only if the
        // presses ended at this level.
        EXPECT_EQ(level, -10);
        EXPECT_EQ(wrongLevels, 0);

        PreviewView corner = start;
        corner.zoomLevel = -10;
        // 1800 and 1200 frame pixels are 150 columns and 100 rows at 1200%. Dragging right and
        // down moves the centre left and up, from column 180 to 30 and from row 135 to 35.
        expectedPan(document, &corner, 12 * 150, 12 * 100);
        // Checks the test's own arithmetic: should the selection or the drag be changed, the view
        // must still end exactly on the selection's top left corner.
        if (c.selection) {
            EXPECT_EQ(corner.centreV, selection.top);
            EXPECT_EQ(corner.centreH, selection.left);
        }
        // The filtered picture comes with the release, so the paints are taken from that step and
        // not from the move.
        const std::vector<DisplayedPixels> paints = paintsIn(eventsBetween(run.recording, drag + 2, drag + 3));
        ASSERT_FALSE(paints.empty());
        EXPECT_EQ(differences(paints.back().pixels, expectedPicture(final, corner)), 0) << "at the corner";
    }
}

}  // namespace
