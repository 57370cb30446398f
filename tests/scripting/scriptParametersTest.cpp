/*
 * Runs the reading and writing of the three filter parameters through descriptor suites of a test
 * host that can be told to fail, convert numbers or null keys. The fixture links a FilterRecord, a
 * Globals and a result slot; a test puts a descriptor into the record, calls readScriptParameters
 * or writeScriptParameters, and then compares the parameters, the result, the dialog flag and the
 * host's log of activity. Tests that loop over cases call TearDown and SetUp themselves, because
 * the framework does so only once per test.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

#include "scripting/scriptParameters.h"
#include "testhost/descriptorSuites.h"
#include "testhost/handleSuite.h"

// Beside the record's own namespace, where the test macros look for them.
static bool operator==(const FilterParameters& a, const FilterParameters& b) {
    return a.amount == b.amount && a.weight == b.weight && a.threshold == b.threshold;
}

// Lets the test framework print the three numbers when a comparison fails, instead of the raw
// bytes of the struct.
static std::ostream& operator<<(std::ostream& out, const FilterParameters& p) {
    return out << "{" << p.amount << ", " << p.weight << ", " << p.threshold << "}";
}

namespace {

// Stands for a key that is not one of the three parameters, so the reader has to skip it.
constexpr DescriptorKeyID keyOther = fourCharCode("Zoom");

DescriptorItem integer(DescriptorKeyID key, int32_t value) { return DescriptorItem{key, typeInteger, value}; }

class ScriptParameters : public ::testing::Test {
protected:
    void SetUp() override {
        resetHostHandles();
        resetHostDescriptors();
        // The loops call SetUp again on the same fixture object, so the members are assigned
        // afresh here; their initialisers run only once.
        record = FilterRecord{};
        globals = Globals{};
        result = noErr;
        record.handleProcs = hostHandleProcs();
        record.descriptorParameters = hostDescriptorParameters();
        // The handle has to exist before the next line can store the defaults through
        // parameters().
        record.parameters = newHostHandle(sizeof(FilterParameters));
        parameters() = FilterParameters{defaultAmount, defaultWeight, defaultThreshold};
        // The pointers are set after globals was cleared above; in the other order the clearing
        // would wipe them.
        globals.result = &result;
        globals.filterRecord = &record;
    }
    void TearDown() override {
        resetHostDescriptors();
        resetHostHandles();
    }

    FilterParameters& parameters() { return *parameterBlock(&record); }
    PIDescriptorParameters& descriptorParameters() { return *record.descriptorParameters; }
    // Overwrites the slot without disposing of what it held, so an earlier descriptor must have
    // been consumed first.
    void passDescriptor(const std::vector<DescriptorItem>& items) {
        descriptorParameters().descriptor = newDescriptorHandle(items);
    }
    std::vector<DescriptorItem> recorded() {
        std::vector<DescriptorItem> items;
        // A fatal assertion cannot be used in a function that returns a value, so a failure is
        // recorded here and the list is returned as it stands.
        EXPECT_TRUE(readDescriptorHandle(descriptorParameters().descriptor, &items));
        return items;
    }

    FilterRecord record{};
    Globals globals{};
    int16_t result = noErr;
};

struct AvailabilityCase {
    const char* name;
    std::function<void(PIDescriptorParameters&)> spoil;
    bool available;
};

// Treats the read suite, from its open procedure on, as a row of pointer-sized entries, so a loop
// can clear each without naming it. Index 0 is the open procedure itself; with 8-byte pointers
// index 2 begins 16 bytes after it.
void clearReadProc(PIDescriptorParameters& p, size_t index) {
    char* first = reinterpret_cast<char*>(p.readDescriptorProcs) + offsetof(ReadDescriptorProcs, openReadDescriptorProc);
    std::memset(first + index * sizeof(void*), 0, sizeof(void*));
}

// When the suites may not be used, start and finish leave everything as it
// was: no reader or writer is opened, and the dialog flag is kept.
TEST_F(ScriptParameters, SuitesAreUsedOnlyWhenTheyPassEveryTest) {
    // The counts 17 and 15 are too small, while -2 and -1 pass because they are large numbers when
    // read as unsigned. The list is a vector so that the loop below can append to it.
    std::vector<AvailabilityCase> cases = {
        {"as the host sets them up", [](PIDescriptorParameters&) {}, true},
        {"record version 1", [](PIDescriptorParameters& p) { p.descriptorParametersVersion = 1; }, false},
        {"no read suite", [](PIDescriptorParameters& p) { p.readDescriptorProcs = nullptr; }, false},
        {"no write suite", [](PIDescriptorParameters& p) { p.writeDescriptorProcs = nullptr; }, false},
        {"read version 1", [](PIDescriptorParameters& p) { p.readDescriptorProcs->readDescriptorProcsVersion = 1; },
         false},
        {"17 read procedures", [](PIDescriptorParameters& p) { p.readDescriptorProcs->numReadDescriptorProcs = 17; },
         false},
        {"read count unsigned", [](PIDescriptorParameters& p) { p.readDescriptorProcs->numReadDescriptorProcs = -2; },
         true},
        {"write version 1",
         [](PIDescriptorParameters& p) { p.writeDescriptorProcs->writeDescriptorProcsVersion = 1; }, false},
        {"15 write procedures",
         [](PIDescriptorParameters& p) { p.writeDescriptorProcs->numWriteDescriptorProcs = 15; }, false},
        {"write count unsigned",
         [](PIDescriptorParameters& p) { p.writeDescriptorProcs->numWriteDescriptorProcs = -1; }, true},
    };
    // Adds one case for each of the 18 read procedures. The index is captured by value, because
    // the lambda runs long after this loop has ended.
    for (size_t i = 0; i < 18; ++i) {
        cases.push_back({"a read procedure missing", [i](PIDescriptorParameters& p) { clearReadProc(p, i); }, false});
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const AvailabilityCase& c = cases[i];
        SCOPED_TRACE(testing::Message() << c.name << " (case " << i << ")");
        TearDown();
        SetUp();
        // Every effect is given something to change: Amount 3 differs from the default, the play
        // mode would raise the flag cleared below, and recordInfo would go from display to
        // optional.
        passDescriptor({integer(keyAmount, 3)});
        descriptorParameters().playInfo = plugInDialogDisplay;
        descriptorParameters().recordInfo = plugInDialogDisplay;
        c.spoil(descriptorParameters());
        EXPECT_EQ(descriptorSuitesAvailable(&descriptorParameters()), c.available);

        globals.queryForParameters = 0;
        // Both calls run whether or not the suites are usable, since each has to make the check
        // itself and do nothing when it fails.
        result = readScriptParameters(&globals, result);
        writeScriptParameters(&globals);
        const DescriptorActivity& activity = descriptorActivity();
        if (c.available) {
            EXPECT_EQ(parameters().amount, 3);
            EXPECT_EQ(globals.queryForParameters, 1);
            EXPECT_EQ(activity.readersClosed, 1);
            EXPECT_EQ(activity.writersClosed, 1);
            EXPECT_EQ(descriptorParameters().recordInfo, plugInDialogOptional);
        } else {
            EXPECT_EQ(parameters().amount, defaultAmount);
            EXPECT_EQ(globals.queryForParameters, 0);
            // Neither count can be negative, so a sum of zero means that no reader and no writer
            // was opened.
            EXPECT_EQ(activity.readersOpened + activity.writersOpened, 0);
            EXPECT_EQ(descriptorParameters().recordInfo, plugInDialogDisplay);
            // A descriptor that was not read still belongs in the slot, alive, for the host to
            // deal with.
            EXPECT_TRUE(isLiveHostHandle(descriptorParameters().descriptor));
        }
        EXPECT_EQ(result, noErr);
    }
    // A host may offer no descriptor record at all, and the null pointer must give the same answer
    // as unusable suites.
    EXPECT_FALSE(descriptorSuitesAvailable(nullptr));
}

struct ReadCase {
    const char* name;
    std::vector<DescriptorItem> items;
    FilterParameters expected;
};

// Values are stored as the descriptor has them: unchecked, low 16 bits.
TEST_F(ScriptParameters, ReadStoresTheLow16BitsOfEachKeyWithoutRangeChecks) {
    // Parameters without a key keep the defaults 1, 0 and 128. The value 65536 + 5 is 0x10005,
    // whose low half is 5; 0x18000 leaves 0x8000, which is -32768 as a signed 16-bit number.
    const ReadCase cases[] = {
        {"all three", {integer(keyAmount, 2), integer(keyWeight, 40), integer(keyThreshold, 90)}, {2, 40, 90}},
        {"only Weight", {integer(keyWeight, 50)}, {1, 50, 128}},
        {"outside the dialog's ranges", {integer(keyAmount, 7), integer(keyThreshold, 300)}, {7, 0, 300}},
        {"2^16 + 5", {integer(keyAmount, 65536 + 5)}, {5, 0, 128}},
        {"negative", {integer(keyWeight, -3)}, {1, -3, 128}},
        {"high bit of the low half", {integer(keyThreshold, 0x18000)}, {1, 0, -32768}},
        {"stored order, last one counts", {integer(keyThreshold, 10), integer(keyAmount, 3), integer(keyThreshold, 20)},
         {3, 0, 20}},
        {"empty descriptor", {}, {1, 0, 128}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        passDescriptor(c.items);
        result = readScriptParameters(&globals, result);
        EXPECT_EQ(parameters(), c.expected);
        // Absent keys make the host report errMissingParameter, which is no failure.
        EXPECT_EQ(result, noErr);
    }
}

TEST_F(ScriptParameters, ReaderAsksForTheThreeKeysAndDisposesOfTheDescriptor) {
    passDescriptor({integer(keyAmount, 2)});
    // Kept aside because the reader empties the slot; the old value is needed to ask whether the
    // handle itself was freed.
    Handle descriptor = descriptorParameters().descriptor;
    result = readScriptParameters(&globals, result);
    const DescriptorActivity& activity = descriptorActivity();
    EXPECT_EQ(activity.keyArray, (std::vector<DescriptorKeyID>{keyAmount, keyWeight, keyThreshold}));
    EXPECT_EQ(activity.readersOpened, 1);
    EXPECT_EQ(activity.readersClosed, 1);
    EXPECT_EQ(activity.badTokenCalls, 0);
    // The slot must be emptied along with the disposal, or a later write would dispose of the same
    // handle again.
    EXPECT_EQ(descriptorParameters().descriptor, nullptr);
    EXPECT_FALSE(isLiveHostHandle(descriptor));
    EXPECT_EQ(handleSuiteCalls().disposeCalls, 1);
    EXPECT_EQ(handleSuiteCalls().badHandleCalls, 0);
}

struct NullingCase {
    const char* name;
    std::vector<DescriptorItem> items;
    FilterParameters expected;
    // The keys still standing in the array when the reader is closed, which are those the host did
    // not deliver.
    std::vector<DescriptorKeyID> missing;
};

// A host may null each key it delivers in the plug-in's key array: the array
// is the host's to write, and every start hands it a whole one again.
TEST_F(ScriptParameters, HostMayNullTheKeysItDeliversAtEveryStart) {
    const NullingCase cases[] = {
        {"all three", {integer(keyAmount, 2), integer(keyWeight, 40), integer(keyThreshold, 90)}, {2, 40, 90}, {}},
        {"only Weight", {integer(keyWeight, 50)}, {1, 50, 128}, {keyAmount, keyThreshold}},
        {"an extra key", {integer(keyOther, 9), integer(keyThreshold, 7)}, {1, 0, 7}, {keyAmount, keyWeight}},
    };
    for (const NullingCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        nullDeliveredKeys(true);
        // The second start is the one that matters: if the array kept the nulls of the first, the
        // host would be asked for fewer keys. After "all three" it would be asked for none.
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            // Goes back to the defaults so that the second start cannot pass on values left by the
            // first.
            parameters() = FilterParameters{defaultAmount, defaultWeight, defaultThreshold};
            passDescriptor(c.items);
            result = readScriptParameters(&globals, result);
            const DescriptorActivity& activity = descriptorActivity();
            EXPECT_EQ(activity.keyArray, (std::vector<DescriptorKeyID>{keyAmount, keyWeight, keyThreshold}));
            EXPECT_EQ(activity.keysLeftAtClose, c.missing);
            EXPECT_EQ(parameters(), c.expected);
            EXPECT_EQ(result, noErr);
        }
    }
}

TEST_F(ScriptParameters, UnknownKeysAreSkippedWithoutReadingAValue) {
    // The last item holds a float, for which an integer request would report errWrongDataType. The
    // noErr below therefore also shows that its value was not asked for.
    passDescriptor({integer(keyOther, 9), integer(keyWeight, 20), DescriptorItem{fourCharCode("Name"), typeFloat, 1}});
    result = readScriptParameters(&globals, result);
    const DescriptorActivity& activity = descriptorActivity();
    EXPECT_EQ(activity.keysDelivered.size(), 3u);
    EXPECT_EQ(activity.integersAsked, std::vector<DescriptorKeyID>{keyWeight});
    EXPECT_EQ(parameters(), (FilterParameters{1, 20, 128}));
    EXPECT_EQ(result, noErr);
}

struct PlayCase {
    const char* name;
    int16_t playInfo;
    bool descriptorPassed;
    int16_t queryBefore;
    int16_t queryAfter;
};

TEST_F(ScriptParameters, DialogFollowsThePlayMode) {
    // The flag ends at 1 for the display mode and at 0 for the others, including the unknown mode
    // 7, with or without a descriptor. Before each call it holds the opposite value, so a flag
    // left untouched would fail.
    const PlayCase cases[] = {
        {"silent after the parameters selector", plugInDialogSilent, true, 1, 0},
        {"don't display", plugInDialogDontDisplay, true, 1, 0},
        {"display on a repeated run", plugInDialogDisplay, true, 0, 1},
        {"display without a descriptor", plugInDialogDisplay, false, 0, 1},
        {"silent without a descriptor", plugInDialogSilent, false, 1, 0},
        {"unknown mode", 7, true, 1, 0},
    };
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.descriptorPassed) passDescriptor({integer(keyWeight, 50)});
        descriptorParameters().playInfo = c.playInfo;
        globals.queryForParameters = c.queryBefore;
        result = readScriptParameters(&globals, result);
        EXPECT_EQ(globals.queryForParameters, c.queryAfter);
        // The play mode decides only about the dialog: a descriptor's Weight 50 is taken over in
        // the silent modes too.
        EXPECT_EQ(parameters().weight, c.descriptorPassed ? 50 : defaultWeight);
        EXPECT_EQ(playInfoShowsDialog(&descriptorParameters()), c.playInfo == plugInDialogDisplay);
    }
}

// With no reader nothing was consumed, so the descriptor stays in its slot and is not disposed.
// The play mode is still followed, and the failed opening is not reported as an error.
TEST_F(ScriptParameters, NoReaderLeavesTheValuesAndTheDescriptor) {
    passDescriptor({integer(keyAmount, 3)});
    Handle descriptor = descriptorParameters().descriptor;
    failReaderOpening(true);
    descriptorParameters().playInfo = plugInDialogDisplay;
    result = readScriptParameters(&globals, result);
    EXPECT_EQ(parameters(), (FilterParameters{1, 0, 128}));
    EXPECT_EQ(globals.queryForParameters, 1);
    EXPECT_EQ(descriptorParameters().descriptor, descriptor);
    EXPECT_TRUE(isLiveHostHandle(descriptor));
    EXPECT_EQ(result, noErr);
}

TEST_F(ScriptParameters, ClosingStatusReachesTheResultSlotExceptMissingParameter) {
    // A bad status arrives only after the values were delivered, so they stay and the descriptor
    // is disposed in every case. errMissingParameter becomes noErr because a descriptor may leave
    // keys out.
    const struct {
        OSErr closing;
        OSErr reported;
    } cases[] = {{noErr, noErr}, {errMissingParameter, noErr}, {memFullErr, memFullErr}, {-1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closing);
        TearDown();
        SetUp();
        passDescriptor({integer(keyAmount, 2), integer(keyWeight, 5), integer(keyThreshold, 6)});
        forceReaderClosingStatus(c.closing);
        result = readScriptParameters(&globals, result);
        EXPECT_EQ(result, c.reported);
        EXPECT_EQ(parameters(), (FilterParameters{2, 5, 6}));
        EXPECT_EQ(descriptorParameters().descriptor, nullptr);
    }
}

// A value the host cannot deliver leaves the parameter as it was; the host's
// error is reported like a closing status, and the other keys still count.
TEST_F(ScriptParameters, FailingIntegerGetterKeepsTheParameter) {
    const struct {
        const char* name;
        OSErr error;
        OSErr reported;
    } cases[] = {{"wrong type", errWrongDataType, errWrongDataType},
                 {"missing", errMissingParameter, noErr},
                 {"out of memory", memFullErr, memFullErr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // These values differ from the defaults and from the descriptor's, so the 33 expected
        // below can be neither a reset to the default nor the 60 that failed to arrive.
        parameters() = FilterParameters{2, 33, 44};
        passDescriptor({integer(keyAmount, 3), integer(keyWeight, 60), integer(keyThreshold, 70)});
        // The failing key is the middle one, so Threshold 70 shows that the reader goes on after
        // the error.
        failIntegerFor(keyWeight, c.error);
        result = readScriptParameters(&globals, result);
        EXPECT_EQ(parameters(), (FilterParameters{3, 33, 70}));
        EXPECT_EQ(result, c.reported);
        EXPECT_EQ(descriptorActivity().readersClosed, 1);
    }
}

// A host that converts a number stored as another type says so with
// coercedParamErr and a valid value: the value counts, and the status is no
// failure. A host that refuses the type still leaves the parameter alone.
TEST_F(ScriptParameters, CoercedValueIsADeliveredValue) {
    const struct {
        const char* name;
        DescType type;
    } cases[] = {{"double", typeFloat}, {"16-bit", typeSInt16}, {"64-bit", typeSInt64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        coerceNumbers(true);
        // Mixes converted and plain integers in one descriptor. The threshold also goes through
        // the 16-bit cut: 65536 + 90 leaves 90.
        passDescriptor({DescriptorItem{keyAmount, c.type, 2}, integer(keyWeight, 40),
                        DescriptorItem{keyThreshold, c.type, 65536 + 90}});
        result = readScriptParameters(&globals, result);
        EXPECT_EQ(parameters(), (FilterParameters{2, 40, 90}));
        EXPECT_EQ(result, noErr);
        EXPECT_EQ(descriptorActivity().readersClosed, 1);
    }
}

// Here the host has not been told to convert, so the request for an integer is refused. The
// default threshold stays, and the refusal reaches the result.
TEST_F(ScriptParameters, ValueOfTheWrongTypeKeepsTheParameter) {
    passDescriptor({DescriptorItem{keyThreshold, typeFloat, 99}});
    result = readScriptParameters(&globals, result);
    EXPECT_EQ(parameters().threshold, defaultThreshold);
    EXPECT_EQ(result, errWrongDataType);
}

TEST_F(ScriptParameters, WriteRecordsExactlyTheThreeKeysInOrder) {
    // Neither -5 nor 300 may be forced into the dialog's ranges. The weight must also keep its
    // sign when widened to 32 bits, as reading it unsigned would record 65531.
    parameters() = FilterParameters{3, -5, 300};
    descriptorParameters().recordInfo = plugInDialogDisplay;
    result = 12;
    writeScriptParameters(&globals);
    const std::vector<DescriptorItem> items = recorded();
    ASSERT_EQ(items.size(), 3u);
    const DescriptorItem expected[] = {integer(keyAmount, 3), integer(keyWeight, -5), integer(keyThreshold, 300)};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i].key, expected[i].key) << i;
        EXPECT_EQ(items[i].type, typeInteger) << i;
        EXPECT_EQ(items[i].value, expected[i].value) << i;
    }
    EXPECT_EQ(descriptorParameters().recordInfo, plugInDialogOptional);
    EXPECT_EQ(descriptorActivity().writersClosed, 1);
    EXPECT_EQ(result, 12) << "writing reports nothing";
}

TEST_F(ScriptParameters, WriteReplacesADescriptorTheHostLeftThere) {
    // If the writer just overwrote the slot, three handles would be alive at the end: the
    // parameters, this descriptor and the new one.
    passDescriptor({integer(keyOther, 1)});
    writeScriptParameters(&globals);
    // The new descriptor may take the old one's address: count the handles.
    EXPECT_EQ(handleSuiteCalls().disposeCalls, 1);
    EXPECT_EQ(handleSuiteCalls().badHandleCalls, 0);
    EXPECT_EQ(liveHostHandleCount(), 2) << "the parameters and the new descriptor";
    EXPECT_EQ(recorded().size(), 3u);
}

// With no writer there is nothing to replay, so the slot stays empty and recordInfo must keep
// asking for the dialog instead of changing to optional.
TEST_F(ScriptParameters, NoWriterRecordsNothing) {
    failWriterOpening(true);
    descriptorParameters().recordInfo = plugInDialogDisplay;
    writeScriptParameters(&globals);
    EXPECT_EQ(descriptorParameters().descriptor, nullptr);
    EXPECT_EQ(descriptorParameters().recordInfo, plugInDialogDisplay);
    EXPECT_TRUE(descriptorActivity().integersPut.empty());
}

TEST_F(ScriptParameters, RecordedDescriptorReplaysTheSameValues) {
    parameters() = FilterParameters{2, 30, 100};
    writeScriptParameters(&globals);
    // Puts the defaults back so that 2, 30 and 100 can come only from the descriptor just written.
    parameters() = FilterParameters{defaultAmount, defaultWeight, defaultThreshold};
    result = readScriptParameters(&globals, result);
    EXPECT_EQ(parameters(), (FilterParameters{2, 30, 100}));
    EXPECT_EQ(result, noErr);
    // Reading consumed the recorded descriptor; a second live handle here would be a leak.
    EXPECT_EQ(liveHostHandleCount(), 1) << "only the parameters handle is left";
}

// The descriptor is the host's: without a usable handle suite the plug-in
// must not free it as if it were its own handle.
TEST_F(ScriptParameters, UnusableHandleSuiteNeverFreesTheHostsDescriptor) {
    passDescriptor({integer(keyAmount, 3)});
    Handle passed = descriptorParameters().descriptor;
    // Version 0 makes the suite unusable for the plug-in, while the descriptor was already made by
    // the host and stays alive on its side.
    record.handleProcs->handleProcsVersion = 0;
    result = readScriptParameters(&globals, result);
    EXPECT_EQ(parameters().amount, 3);
    // The slot is emptied even though the handle could not be freed, so reading leaves the record
    // in the same state as with a usable suite.
    EXPECT_EQ(descriptorParameters().descriptor, nullptr);
    EXPECT_TRUE(isLiveHostHandle(passed));

    // Puts the host's descriptor back so that the writer meets an occupied slot. It must replace
    // the entry without freeing the handle; three recorded items instead of one show that the slot
    // holds the new descriptor.
    descriptorParameters().descriptor = passed;
    writeScriptParameters(&globals);
    EXPECT_TRUE(isLiveHostHandle(passed));
    EXPECT_EQ(recorded().size(), 3u);
    EXPECT_EQ(handleSuiteCalls().disposeCalls, 0);
}

}  // namespace
