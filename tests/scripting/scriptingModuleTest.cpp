// The real module through our host, recording its parameters at finish and
// taking them back on replay.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "scripting/scriptParameters.h"
#include "testhost/handleSuite.h"
#include "testhost/hostParameters.h"
#include "testhost/hostRecord.h"
#include "testhost/hostScripting.h"
#include "testhost/strictHost.h"
#include "tests/module/moduleFixture.h"
#include "tests/module/referenceFilter.h"

namespace {

const DocumentLayout rgb = {"RGB", plugInModeRGBColor, 3, 0, 0};
// Top, left, bottom, right, with the last two exclusive: 13 rows by 14 columns, off every edge of
// the 17 by 19 image, so pixels outside the filter rectangle are compared as well.
const Rect subArea = {2, 3, 15, 17};
constexpr int32_t rows = 17;
constexpr int32_t columns = 19;

class ScriptingModule : public testing::Test {
protected:
    // The call counts belong to the process, not to a session. Expectations such as no bad handle
    // calls or no new handles count from this reset, over every session the test runs.
    void SetUp() override {
        resetHostHandles();
        resetHostDescriptors();
    }
    void TearDown() override {
        resetHostDescriptors();
        resetHostHandles();
    }

    // Every session is built from the same noiseSession arguments, so two of them start with equal
    // pixels. The first test relies on this when it compares a replay with the picture expected of
    // the recording. Tests that need other pixels build their session themselves.
    HostSession scriptedSession(StoredParameters values) {
        HostSession session = noiseSession(rgb, rows, columns, 5);
        session.settings.filterRect = subArea;
        offerHostSuites(session);
        storeParameters(session, values);
        return session;
    }
};

// Uses EXPECT because a fatal assertion can't stand in a function that returns a value; a failed
// read is reported and the test goes on.
StoredParameters stored(const HostSession& session) {
    StoredParameters values{};
    EXPECT_TRUE(storedParameters(session, &values));
    return values;
}

TEST_F(ScriptingModule, RecordedAtFinishAndReplayedAtTheNextStart) {
    HostSession recording = scriptedSession({2, 40, 90});
    // Copied before the run, because the filter changes the session's image in place and the
    // reference kernel needs the pixels as they were.
    const HostImage original = recording.image;
    ASSERT_EQ(runFilter(recording, false), noErr);
    const HostImage expected = filteredByReferenceKernel(original, subArea, FilterParameters{2, 40, 90});
    EXPECT_EQ(recording.image.bytes, expected.bytes);

    std::vector<DescriptorItem> recorded;
    ASSERT_TRUE(recordedDescriptor(recording, &recorded));
    ASSERT_EQ(recorded.size(), 3u);
    // The order matters as well as the values: Amount, Weight, Threshold, each compared by
    // position.
    const DescriptorItem expectedItems[] = {
        {keyAmount, typeInteger, 2}, {keyWeight, typeInteger, 40}, {keyThreshold, typeInteger, 90}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(recorded[i].key, expectedItems[i].key) << i;
        EXPECT_EQ(recorded[i].type, typeInteger) << i;
        EXPECT_EQ(recorded[i].value, expectedItems[i].value) << i;
    }
    EXPECT_EQ(recording.suites.descriptorParameters->recordInfo, plugInDialogOptional);

    // Another document whose parameter block holds other values, moved by
    // the host before the run: the replayed descriptor decides.
    HostSession replay = scriptedSession({1, 0, 128});
    ASSERT_TRUE(moveHostHandle(replay.parameters));
    // The session stores 1, 0, 128 and the descriptor brings 2, 40, 90. They differ in every
    // value, so a parameter taken from the wrong place shows both in the pixels and in the block
    // read back.
    ASSERT_TRUE(passDescriptor(replay, recorded, plugInDialogDontDisplay));
    // Noted before the run, so that the handle can be looked up once the plug-in has finished with
    // it.
    Handle passed = replay.suites.descriptorParameters->descriptor;
    ASSERT_EQ(runFilter(replay, false), noErr);
    EXPECT_EQ(replay.image.bytes, expected.bytes);
    const StoredParameters after = stored(replay);
    EXPECT_EQ(after.amount, 2);
    EXPECT_EQ(after.weight, 40);
    EXPECT_EQ(after.threshold, 90);
    EXPECT_FALSE(isLiveHostHandle(passed)) << "the plug-in disposes of the descriptor it read";
    // These totals cover the recording and the replay together: each reader or writer opened in
    // either run must have been closed.
    const DescriptorActivity& activity = descriptorActivity();
    EXPECT_EQ(activity.readersOpened, activity.readersClosed);
    EXPECT_EQ(activity.writersOpened, activity.writersClosed);
    EXPECT_EQ(activity.badTokenCalls, 0);
    EXPECT_EQ(handleSuiteCalls().badHandleCalls, 0);
    EXPECT_TRUE(retiredBlocksUntouched());
}

TEST_F(ScriptingModule, ValuesOutsideTheDialogsRangesAreReplayedAsRecorded) {
    HostSession replay = scriptedSession({1, 0, 128});
    const HostImage original = replay.image;
    // Weight 65536 + 20 comes back as 20, its low 16 bits, while Threshold 300 fits and is kept.
    // There is no Amount key, so the stored 1 stays. The keys also come in another order than the
    // one recorded.
    ASSERT_TRUE(passDescriptor(replay, {{keyThreshold, typeInteger, 300}, {keyWeight, typeInteger, 65536 + 20}},
                               plugInDialogSilent));
    ASSERT_EQ(runFilter(replay, false), noErr);
    const StoredParameters after = stored(replay);
    EXPECT_EQ(after.amount, 1);
    EXPECT_EQ(after.weight, 20);
    EXPECT_EQ(after.threshold, 300);
    EXPECT_EQ(replay.image.bytes, filteredByReferenceKernel(original, subArea, FilterParameters{1, 20, 300}).bytes);
}

struct StrictReplayCase {
    const char* name;
    int16_t playInfo;
    // The recorded descriptor (Amount 2, Weight 40, Threshold 90, as the
    // careful host keeps them: doubles), changed so.
    std::vector<DescriptorKeyID> dropped;
    // Appended after the dropped keys are taken out. To change a recorded value, a case names its
    // key in dropped and gives the new item here.
    std::vector<DescriptorItem> added;
    FilterParameters expected;
    // The requested keys that the descriptor doesn't hold, in the order in which the plug-in asks
    // for them.
    std::vector<DescriptorKeyID> missing;
};

// Record, then replay under the careful host, twice in one process with the
// same data slot, at 8 and 16 bits: every key nulled as delivered, numbers
// handed back as converted doubles, fresh guarded buffers of the planes
// asked for, little maxSpace. The dialog (play mode 1) is confirmed as it is.
TEST_F(ScriptingModule, RecordAndReplayUnderTheStrictHost) {
    const DocumentLayout layouts[] = {rgb, {"RGB48", plugInModeRGB48, 3, 0, 0}};
    // A key that is missing leaves the stored value alone. Without Amount, the stored 1, 0, 128
    // and the recorded 40 and 90 give 1, 40, 90; with all three missing the result is 1, 0, 128.
    // An extra key changes nothing.
    const StrictReplayCase cases[] = {
        {"as recorded, no dialog", plugInDialogDontDisplay, {}, {}, {2, 40, 90}, {}},
        {"as recorded, dialog", plugInDialogDisplay, {}, {}, {2, 40, 90}, {}},
        {"as recorded, silent", plugInDialogSilent, {}, {}, {2, 40, 90}, {}},
        {"Amount missing", plugInDialogDontDisplay, {keyAmount}, {}, {1, 40, 90}, {keyAmount}},
        {"all missing", plugInDialogSilent, {keyAmount, keyWeight, keyThreshold}, {}, {1, 0, 128},
         {keyAmount, keyWeight, keyThreshold}},
        {"an extra key", plugInDialogDontDisplay, {}, {{fourCharCode("Zoom"), typeFloat, 5}}, {2, 40, 90}, {}},
        {"outside the dialog's ranges", plugInDialogSilent, {keyWeight, keyThreshold},
         {{keyThreshold, typeFloat, 300}, {keyWeight, typeSInt64, 65536 + 20}}, {2, 20, 300}, {}},
    };
    for (const DocumentLayout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        HostSession recording = noiseSession(layout, rows, columns, 7);
        recording.settings.filterRect = subArea;
        offerHostSuites(recording);
        useStrictHost(recording);
        // Nothing to replay: the record still holds what the last run left.
        withdrawDescriptor(recording);
        storeParameters(recording, {2, 40, 90});
        ASSERT_EQ(runFilter(recording, false), noErr);
        std::vector<DescriptorItem> recorded;
        ASSERT_TRUE(recordedDescriptor(recording, &recorded));
        ASSERT_EQ(recorded.size(), 3u);
        // The plug-in's integers come back as typeFloat from this host, so the replays below also
        // test reading a number in another type than the one written.
        for (const DescriptorItem& item : recorded) EXPECT_EQ(item.type, typeFloat);

        for (const StrictReplayCase& c : cases) {
            SCOPED_TRACE(c.name);
            HostSession replay = noiseSession(layout, rows, columns, 11);
            replay.settings.filterRect = subArea;
            offerHostSuites(replay);
            useStrictHost(replay);
            // Unlike the recorded values in all three places, so a value that wasn't replayed can
            // be told from one that was.
            storeParameters(replay, {1, 0, 128});
            std::vector<DescriptorItem> items;
            for (const DescriptorItem& item : recorded) {
                if (std::find(c.dropped.begin(), c.dropped.end(), item.key) == c.dropped.end()) items.push_back(item);
            }
            items.insert(items.end(), c.added.begin(), c.added.end());
            // The second run filters the output of the first, with the session and its data slot
            // carried over. So the original is copied anew each time, and the descriptor is passed
            // again because the plug-in disposes of the one it read.
            for (int run = 1; run <= 2; ++run) {
                SCOPED_TRACE(run);
                const HostImage original = replay.image;
                ASSERT_TRUE(passDescriptor(replay, items, c.playInfo));
                ASSERT_EQ(runFilter(replay, false), noErr);
                EXPECT_EQ(replay.image.bytes, filteredByReferenceKernel(original, subArea, c.expected).bytes);
                const StoredParameters after = stored(replay);
                EXPECT_EQ(after.amount, c.expected.amount);
                EXPECT_EQ(after.weight, c.expected.weight);
                EXPECT_EQ(after.threshold, c.expected.threshold);
                const DescriptorActivity& activity = descriptorActivity();
                // The plug-in asks for the same three keys in the same order, whatever the
                // descriptor holds.
                EXPECT_EQ(activity.keyArray, (std::vector<DescriptorKeyID>{keyAmount, keyWeight, keyThreshold}));
                // What is left at close is what was asked for and not found. The extra Zoom key
                // was never asked for, so its case expects an empty list.
                EXPECT_EQ(activity.keysLeftAtClose, c.missing);
                EXPECT_EQ(replay.inputWrites, 0);
                EXPECT_EQ(replay.guardOverwrites, 0);
            }
        }
    }
    // Checked once at the end, since the counts run on through both layouts, all cases and both
    // runs.
    EXPECT_EQ(descriptorActivity().badTokenCalls, 0);
    EXPECT_EQ(handleSuiteCalls().badHandleCalls, 0);
}

struct PlayCase {
    const char* name;
    int16_t playInfo;
    // Whether the run goes through the parameters selector first. The dialog must follow the play
    // mode in either case: shown without the selector, and kept away after it.
    bool parametersSelector;
    bool dialogShown;
};

// The dialog asks for the whole image; without it start asks for the
// filter rectangle.
TEST_F(ScriptingModule, PlayModeDecidesTheDialog) {
    const PlayCase cases[] = {
        {"display on a repeated run", plugInDialogDisplay, false, true},
        {"silent after the parameters selector", plugInDialogSilent, true, false},
        {"don't display after the parameters selector", plugInDialogDontDisplay, true, false},
    };
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostSession session = scriptedSession({1, 0, 128});
        // Only Amount is passed, which is enough to show that the descriptor was read.
        ASSERT_TRUE(passDescriptor(session, {{keyAmount, typeInteger, 2}}, c.playInfo));
        ASSERT_EQ(runFilter(session, c.parametersSelector), noErr);
        // Ends the test here if nothing was requested, as front() on an empty list is undefined.
        ASSERT_FALSE(session.requests.empty());
        const Rect whole = {0, 0, int16_t(rows), int16_t(columns)};
        // The first request gives the dialog away: 0, 0, 17, 19 when it was shown, 2, 3, 15, 17
        // when it wasn't.
        EXPECT_TRUE(sameRect(session.requests.front().fields.inRect, c.dialogShown ? whole : subArea))
            << rectText(session.requests.front().fields.inRect);
        // Holds with and without the dialog: the descriptor's 2 replaces the stored 1, and
        // confirming the dialog unchanged keeps it.
        EXPECT_EQ(stored(session).amount, 2);
    }
}

// Only Fireworks keeps its record in a host handle; every other host gets
// its address in the data slot, whatever handle suite it offers.
TEST_F(ScriptingModule, OtherHostsKeepTheirRecordOutsideTheHandleSuite) {
    HostSession session = scriptedSession({1, 0, 128});
    ASSERT_EQ(runFilter(session, true), noErr);
    // A slot left at 0 would make the next check pass without testing anything, so a record must
    // exist first.
    ASSERT_NE(session.data, 0);
    EXPECT_FALSE(isLiveHostHandle(reinterpret_cast<Handle>(session.data)));
    EXPECT_EQ(handleSuiteCalls().newCalls, 0);
    EXPECT_EQ(handleSuiteCalls().lockCalls, 0);
}

}  // namespace
