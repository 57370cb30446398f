// The real module in hosts that fall short: an advanceState that fails or
// delivers nothing, callbacks and suites that are missing or of another
// version, a descriptor the integer getter cannot read, parameters handles
// kept from earlier runs, and an image larger than the 32-bit address space.
// Each must end in a result code with the document intact, and the host must
// be able to run the filter again.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "scripting/scriptParameters.h"
#include "testhost/descriptorSuites.h"
#include "testhost/displayPixels.h"
#include "testhost/handleSuite.h"
#include "testhost/hostAdvanceState.h"
#include "testhost/hostCallbacks.h"
#include "testhost/hostParameters.h"
#include "testhost/hostScripting.h"
#include "testhost/pluginModule.h"
#include "tests/module/moduleFixture.h"
#include "tests/module/referenceFilter.h"

namespace {

const DocumentLayout gray = {"Gray", plugInModeGrayScale, 1, 0, 0};
const DocumentLayout rgb48 = {"RGB48", plugInModeRGB48, 3, 0, 0};
const DocumentLayout rgbTransparent = {"RGBWithTransparency", plugInModeRGBColor, 4, 3, 1};

constexpr int32_t rows = 19;
constexpr int32_t columns = 23;

// What the host does to the record just before each call of the entry
// point; the module is called through faultyEntry.
std::function<void(int16_t selector, FilterRecord* record)> beforeCall;
PluginEntryProc realEntry = nullptr;

void faultyEntry(int16_t selector, void* record, intptr_t* data, int16_t* result) {
    if (beforeCall) beforeCall(selector, static_cast<FilterRecord*>(record));
    realEntry(selector, record, data, result);
}

HostSession faultySession(const DocumentLayout& layout, uint32_t seed) {
    HostSession session = noiseSession(layout, rows, columns, seed);
    realEntry = session.entry;
    session.entry = faultyEntry;
    return session;
}

Rect wholeImage() { return Rect{0, 0, int16_t(rows), int16_t(columns)}; }

HostImage expectedResult(const HostSession& session, FilterParameters parameters) {
    return filteredByReferenceKernel(session.image, wholeImage(), parameters);
}

bool requestEmptied(const SelectorCall& call) {
    return rectIsEmpty(call.after.inRect) && rectIsEmpty(call.after.outRect) && rectIsEmpty(call.after.maskRect);
}

const SelectorCall* lastCallOf(const HostSession& session, int16_t selector) {
    const SelectorCall* last = nullptr;
    for (const SelectorCall& call : session.selectorCalls) {
        if (call.selector == selector) last = &call;
    }
    return last;
}

// A run without faults on the session as it stands, filtering as the
// reference does.
void expectHostRunsAgain(HostSession& session, FilterParameters parameters) {
    beforeCall = nullptr;
    const HostImage expected = expectedResult(session, parameters);
    EXPECT_EQ(runFilter(session, false), noErr);
    EXPECT_EQ(session.image.bytes, expected.bytes);
}

class HostFaults : public testing::Test {
protected:
    void SetUp() override {
        resetHostHandles();
        resetHostDescriptors();
    }
    void TearDown() override {
        beforeCall = nullptr;
        resetHostHandles();
        resetHostDescriptors();
    }
};

OSErr advanceStateError = noErr;
OSErr failingAdvanceState() { return advanceStateError; }

TEST_F(HostFaults, AdvanceStateFailingAtStartEndsTheRunWithTheHostsError) {
    for (OSErr error : {hostParamErr, memFullErr}) {
        for (bool withDialog : {false, true}) {
            SCOPED_TRACE(std::to_string(error) + (withDialog ? " with the dialog" : " without the dialog"));
            HostSession session = faultySession(rgbTransparent, 4);
            const HostImage original = session.image;
            advanceStateError = error;
            beforeCall = [](int16_t selector, FilterRecord* record) {
                if (selector == filterSelectorStart) record->advanceState = failingAdvanceState;
            };
            EXPECT_EQ(runFilter(session, withDialog), error);
            const SelectorCall* start = lastCallOf(session, filterSelectorStart);
            ASSERT_NE(start, nullptr);
            EXPECT_TRUE(requestEmptied(*start)) << rectText(start->after.inRect);
            EXPECT_EQ(lastCallOf(session, filterSelectorContinue), nullptr);
            EXPECT_EQ(session.image.bytes, original.bytes);
            expectHostRunsAgain(session, FilterParameters{1, 0, 128});
        }
    }
}

// While the dialog sets up its preview the host fails to deliver: the
// dialog opens all the same, shows a cleared preview, and once confirmed
// the run asks again and filters.
struct SetUpFailure {
    const char* name;
    DocumentLayout layout;
    // advanceState calls of the dialog's set-up: one more for the layer's
    // transparency.
    int32_t setUpCalls;
    bool answerNoErr;
};

int32_t advanceCallsInStart = 0;
const SetUpFailure* setUpFailure = nullptr;

OSErr failingWhileSettingUp() {
    if (++advanceCallsInStart > setUpFailure->setUpCalls) return hostAdvanceState();
    if (!setUpFailure->answerNoErr) return hostParamErr;
    const OSErr delivered = hostAdvanceState();
    FilterRecord& record = activeSession()->record;
    record.inData = nullptr;
    record.outData = nullptr;
    record.maskData = nullptr;
    return delivered;
}

// The layer's transparency kept apart from the three planes handed to the
// filter, so that the preview takes a copy of it.
HostSession separateTransparencySession(uint32_t seed) {
    HostSession session = faultySession(rgbTransparent, seed);
    session.settings.planes = rgbTransparent.layerPlanes;
    session.settings.filterCase = filterCaseProtectedTransparencyNoSelection;
    return session;
}

TEST_F(HostFaults, AdvanceStateFailingInTheDialogsSetUpLeavesAnEmptyPreview) {
    const SetUpFailure cases[] = {
        {"Gray, an error", gray, 1, false},
        {"Gray, nothing delivered", gray, 1, true},
        {"RGB with its transparency apart, an error", rgbTransparent, 2, false},
        {"RGB with its transparency apart, nothing delivered", rgbTransparent, 2, true},
    };
    for (const SetUpFailure& c : cases) {
        SCOPED_TRACE(c.name);
        const bool apart = c.layout.transparencyMask != 0;
        HostSession delivering = apart ? separateTransparencySession(15) : faultySession(c.layout, 15);
        ASSERT_EQ(runFilter(delivering, true), noErr);

        HostSession session = apart ? separateTransparencySession(15) : faultySession(c.layout, 15);
        session.suites.displayPixels = hostDisplayPixels;
        DisplayedPixels shown;
        recordDisplayedPixels(&shown);
        setUpFailure = &c;
        advanceCallsInStart = 0;
        beforeCall = [](int16_t selector, FilterRecord* record) {
            if (selector == filterSelectorStart) record->advanceState = failingWhileSettingUp;
        };
        EXPECT_EQ(runFilter(session, true), noErr);
        recordDisplayedPixels(nullptr);
        EXPECT_EQ(advanceCallsInStart, c.setUpCalls + 1);
        EXPECT_EQ(session.image.bytes, delivering.image.bytes) << "filtered otherwise than for a host that delivers";
        ASSERT_GT(shown.calls, 0) << "the dialog painted no preview";
        EXPECT_EQ(shown.pixels, std::vector<uint8_t>(shown.pixels.size(), 0)) << "a preview of data never delivered";
    }
}

// The dialog paints through the host's displayPixels when there is one, and
// works just the same without.
TEST_F(HostFaults, WithoutDisplayPixelsTheDialogStillWorks) {
    for (bool offered : {true, false}) {
        SCOPED_TRACE(offered ? "displayPixels offered" : "no displayPixels");
        HostSession session = faultySession(rgbTransparent, 16);
        session.suites.displayPixels = offered ? hostDisplayPixels : nullptr;
        DisplayedPixels shown;
        recordDisplayedPixels(&shown);
        const HostImage expected = expectedResult(session, FilterParameters{1, 0, 128});
        EXPECT_EQ(runFilter(session, true), noErr);
        recordDisplayedPixels(nullptr);
        EXPECT_EQ(session.image.bytes, expected.bytes);
        EXPECT_EQ(shown.calls > 0, offered);
    }
}

struct MissingData {
    const char* name;
    bool input;
    bool output;
};

// The host answers noErr and still leaves buffers out.
TEST_F(HostFaults, BuffersTheHostDidNotDeliverAreNeverTouched) {
    const MissingData cases[] = {
        {"no input", true, false},
        {"no output", false, true},
        {"neither", true, true},
    };
    for (const MissingData& c : cases) {
        for (bool withDialog : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (withDialog ? " with the dialog" : " without the dialog"));
            HostSession session = faultySession(rgb48, 5);
            const HostImage original = session.image;
            static const MissingData* missing = nullptr;
            // The output as the final pass found it: the dialog's filtered
            // previews write into it before.
            static std::vector<uint8_t> outputBeforePass;
            missing = &c;
            outputBeforePass.clear();
            beforeCall = [](int16_t selector, FilterRecord* record) {
                if (selector != filterSelectorContinue) return;
                outputBeforePass = activeSession()->output.bytes;
                if (missing->input) record->inData = nullptr;
                if (missing->output) record->outData = nullptr;
            };
            EXPECT_EQ(runFilter(session, withDialog), filterBadParameters);
            const SelectorCall* proceed = lastCallOf(session, filterSelectorContinue);
            ASSERT_NE(proceed, nullptr);
            EXPECT_TRUE(requestEmptied(*proceed));
            EXPECT_EQ(session.image.bytes, original.bytes);
            EXPECT_EQ(session.output.bytes, outputBeforePass) << "the delivered output was written";
            EXPECT_EQ(session.guardOverwrites, 0);
            expectHostRunsAgain(session, FilterParameters{1, 0, 128});
        }
    }
}

TEST_F(HostFaults, MissingProgressAndAbortCallbacksAreNotCalled) {
    HostSession session = faultySession(rgbTransparent, 6);
    const HostImage expected = expectedResult(session, FilterParameters{1, 0, 128});
    beforeCall = [](int16_t, FilterRecord* record) {
        record->abortProc = nullptr;
        record->progressProc = nullptr;
    };
    EXPECT_EQ(runFilter(session, false), noErr);
    EXPECT_EQ(session.image.bytes, expected.bytes);
}

const FilterParameters stored = {3, 20, 180};
const std::vector<DescriptorItem> replayed = {
    {keyAmount, typeInteger, 2},
    {keyWeight, typeInteger, 10},
    {keyThreshold, typeInteger, 200},
};
const FilterParameters replayedValues = {2, 10, 200};

// A replay whose descriptor the module can or cannot read, with stored
// parameters to fall back on; the run filters with the values it took.
// Returns the descriptor handed in.
Handle runReplay(HostSession& session, const std::vector<DescriptorItem>& items, FilterParameters expectedValues) {
    storeParameters(session, StoredParameters{stored.amount, stored.weight, stored.threshold});
    EXPECT_TRUE(passDescriptor(session, items, plugInDialogDontDisplay));
    const Handle replay = session.suites.descriptorParameters->descriptor;
    const HostImage expected = expectedResult(session, expectedValues);
    EXPECT_EQ(runFilter(session, false), noErr);
    EXPECT_EQ(session.image.bytes, expected.bytes);
    StoredParameters kept{};
    EXPECT_TRUE(storedParameters(session, &kept));
    EXPECT_EQ(kept.amount, expectedValues.amount);
    EXPECT_EQ(kept.weight, expectedValues.weight);
    EXPECT_EQ(kept.threshold, expectedValues.threshold);
    return replay;
}

TEST_F(HostFaults, WithoutTheHandleSuiteTheDescriptorIsStillReadAndWritten) {
    HostSession session = faultySession(gray, 7);
    offerHostSuites(session);
    session.suites.handleProcs = nullptr;
    const Handle replay = runReplay(session, replayed, replayedValues);
    std::vector<DescriptorItem> recorded;
    ASSERT_TRUE(recordedDescriptor(session, &recorded));
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].value, replayedValues.amount);
    // The replayed descriptor is the host's: without its suite the module
    // leaves it to the host rather than free it as a handle of its own.
    std::vector<DescriptorItem> stillThere;
    EXPECT_TRUE(readDescriptorHandle(replay, &stillThere));
    EXPECT_EQ(stillThere.size(), replayed.size());
}

TEST_F(HostFaults, DescriptorSuitesMissingOrOfAnotherVersionAreNotUsed) {
    struct Spoiling {
        const char* name;
        std::function<void(PIDescriptorParameters*)> spoil;
    };
    const Spoiling spoilings[] = {
        {"no descriptor parameters", nullptr},
        {"descriptor parameters version 1", [](PIDescriptorParameters* p) { p->descriptorParametersVersion = 1; }},
        {"reader version 1", [](PIDescriptorParameters* p) { p->readDescriptorProcs->readDescriptorProcsVersion = 1; }},
        {"writer version 1",
         [](PIDescriptorParameters* p) { p->writeDescriptorProcs->writeDescriptorProcsVersion = 1; }},
        {"17 reader procedures", [](PIDescriptorParameters* p) { p->readDescriptorProcs->numReadDescriptorProcs = 17; }},
        {"15 writer procedures",
         [](PIDescriptorParameters* p) { p->writeDescriptorProcs->numWriteDescriptorProcs = 15; }},
        {"a reader procedure missing",
         [](PIDescriptorParameters* p) { p->readDescriptorProcs->getPinnedUnitFloatProc = nullptr; }},
        {"no reader suite", [](PIDescriptorParameters* p) { p->readDescriptorProcs = nullptr; }},
    };
    for (const Spoiling& s : spoilings) {
        SCOPED_TRACE(s.name);
        resetHostDescriptors();
        HostSession session = faultySession(gray, 8);
        offerHostSuites(session);
        passDescriptor(session, replayed, plugInDialogDontDisplay);
        const Handle replay = session.suites.descriptorParameters->descriptor;
        if (s.spoil) {
            s.spoil(hostDescriptorParameters());
        } else {
            session.suites.descriptorParameters = nullptr;
        }
        storeParameters(session, StoredParameters{stored.amount, stored.weight, stored.threshold});
        const HostImage expected = expectedResult(session, stored);
        EXPECT_EQ(runFilter(session, false), noErr);
        EXPECT_EQ(session.image.bytes, expected.bytes) << "filtered with values the module could not read";
        EXPECT_EQ(descriptorActivity().readersOpened, 0);
        EXPECT_EQ(descriptorActivity().writersOpened, 0);
        EXPECT_EQ(hostDescriptorParameters()->descriptor, replay) << "the host's descriptor was taken";
    }
}

// Only the write suite's count vouches for its procedures: with one that the
// writer calls missing, the replay is still read and nothing is recorded.
TEST_F(HostFaults, AWriteSuiteWithoutAProcedureItNeedsRecordsNothing) {
    struct Missing {
        const char* name;
        void (*remove)(WriteDescriptorProcs*);
    };
    const Missing cases[] = {
        {"openWriteDescriptorProc", [](WriteDescriptorProcs* w) { w->openWriteDescriptorProc = nullptr; }},
        {"putIntegerProc", [](WriteDescriptorProcs* w) { w->putIntegerProc = nullptr; }},
        {"closeWriteDescriptorProc", [](WriteDescriptorProcs* w) { w->closeWriteDescriptorProc = nullptr; }},
    };
    for (const Missing& c : cases) {
        SCOPED_TRACE(c.name);
        resetHostDescriptors();
        HostSession session = faultySession(gray, 14);
        offerHostSuites(session);
        c.remove(hostDescriptorParameters()->writeDescriptorProcs);
        runReplay(session, replayed, replayedValues);
        EXPECT_EQ(descriptorActivity().readersOpened, 1);
        EXPECT_EQ(descriptorActivity().writersOpened, 0);
        std::vector<DescriptorItem> recorded;
        EXPECT_FALSE(recordedDescriptor(session, &recorded));
    }
}

TEST_F(HostFaults, AValueTheIntegerGetterCannotDeliverKeepsTheStoredOne) {
    {
        SCOPED_TRACE("the getter fails for Weight");
        HostSession session = faultySession(gray, 9);
        offerHostSuites(session);
        failIntegerFor(keyWeight, errWrongDataType);
        runReplay(session, replayed, FilterParameters{replayedValues.amount, stored.weight, replayedValues.threshold});
    }
    {
        SCOPED_TRACE("a descriptor of another version: Threshold as a float, a key of its own");
        resetHostDescriptors();
        HostSession session = faultySession(gray, 10);
        offerHostSuites(session);
        const std::vector<DescriptorItem> foreign = {
            {fourCharCode("Radi"), typeInteger, 99},
            {keyThreshold, typeFloat, 1},
            {keyAmount, typeInteger, 1},
        };
        runReplay(session, foreign, FilterParameters{1, stored.weight, stored.threshold});
    }
}

struct KeptValues {
    const char* name;
    FilterParameters values;
    // Values the reference kernel can check in reasonable time and memory;
    // the others leave every sample as it is: no window sample is admitted,
    // or the centre's copies outnumber the window.
    bool checkedByReference;
};

// A parameters handle from an earlier run: the module uses it as it is, also
// with values that no dialog allows (a replay stores them unchecked), and
// also after the module has been unloaded and loaded again in between, as
// hosts do with plug-ins they are not using. A copy of the module is loaded,
// so that no other test's instance keeps it in memory.
TEST_F(HostFaults, AParametersHandleFromAnEarlierRunIsUsedAsItIs) {
    const KeptValues cases[] = {
        {"Amount 7, Threshold 300", {7, 30, 300}, true},
        {"Amount beyond the image", {50, 0, 255}, true},
        {"negative everything", {-5, -20, -1}, false},
        {"largest", {32767, 32767, 32767}, false},
        {"smallest Amount, largest Weight", {-32768, 32767, 255}, false},
        {"smallest Threshold", {1, 0, -32768}, false},
    };
    // In the test's own folder, not beside the build's module, and removed
    // however the test ends.
    struct CopyOfModule {
        std::string path = ".\\hostFaults-reload.8bf";
        ~CopyOfModule() { std::filesystem::remove(path); }
    } reloadable;
    const std::string& copy = reloadable.path;
    std::filesystem::remove(copy);
    std::filesystem::copy_file(modulePath(), copy);
    PluginModule module;
    ASSERT_TRUE(loadPluginModule(&module, copy)) << module.error;
    HostSession session = makeHostSession(module.entry, noiseImage(rows, columns, 3, 2, 11), plugInModeRGB48);
    ASSERT_EQ(runFilter(session, false), noErr);
    const Handle madeByTheModule = session.parameters;
    ASSERT_NE(madeByTheModule, nullptr);
    for (const KeptValues& c : cases) {
        SCOPED_TRACE(c.name);
        unloadPluginModule(&module);
        ASSERT_TRUE(loadPluginModule(&module, copy)) << module.error;
        session.entry = module.entry;
        storeParameters(session, StoredParameters{c.values.amount, c.values.weight, c.values.threshold});
        const HostImage expected = c.checkedByReference ? expectedResult(session, c.values) : session.image;
        EXPECT_EQ(runFilter(session, false), noErr);
        EXPECT_EQ(session.parameters, madeByTheModule) << "the host's handle was replaced";
        EXPECT_EQ(session.image.bytes, expected.bytes);
        StoredParameters kept{};
        ASSERT_TRUE(storedParameters(session, &kept));
        EXPECT_EQ(kept.amount, c.values.amount);
        EXPECT_EQ(kept.weight, c.values.weight);
        EXPECT_EQ(kept.threshold, c.values.threshold);
    }
    unloadPluginModule(&module);
}

// A handle whose data the host has let go: there is no parameter block to
// filter with, and the handle is the host's to keep.
TEST_F(HostFaults, AParametersHandleWithoutDataStopsTheRunAtStart) {
    HostSession session = faultySession(gray, 12);
    const HostImage original = session.image;
    void* purgedData = nullptr;
    session.parameters = reinterpret_cast<Handle>(&purgedData);
    EXPECT_EQ(runFilter(session, false), memFullErr);
    EXPECT_EQ(session.parameters, reinterpret_cast<Handle>(&purgedData));
    EXPECT_EQ(purgedData, nullptr);
    EXPECT_EQ(session.image.bytes, original.bytes);
    session.parameters = nullptr;
    expectHostRunsAgain(session, FilterParameters{1, 0, 128});
}

// One row of the image, delivered for every row: rowBytes 0. The module
// cannot hold such an image and must say so without reading or writing
// beyond the row. The row has room for one plane more than the image, for
// the transparency the preview asks for.
struct RepeatedRow {
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
};
RepeatedRow* repeatedRow = nullptr;

OSErr deliverRepeatedRow() {
    FilterRecord& record = activeSession()->record;
    record.inData = repeatedRow->in.data();
    record.outData = repeatedRow->out.data();
    record.maskData = nullptr;
    record.inRowBytes = 0;
    record.outRowBytes = 0;
    return noErr;
}

struct HugeImage {
    const char* name;
    int16_t imageMode;
    int32_t planes;
    int16_t layerPlanes;
    int16_t transparencyMask;
};

TEST_F(HostFaults, AnImageBeyondTheAddressSpaceEndsInMemFullErr) {
    if (sizeof(void*) > 4) GTEST_SKIP() << "only a 32-bit process runs out of address space";
    const HugeImage cases[] = {
        {"30000 x 30000 RGB48", plugInModeRGB48, 3, 0, 0},
        {"32767 x 32767 RGB with transparency", plugInModeRGBColor, 4, 3, 1},
    };
    for (const HugeImage& c : cases) {
        for (bool withDialog : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (withDialog ? " with the dialog" : " without the dialog"));
            const int16_t size = c.transparencyMask != 0 ? 32767 : 30000;
            HostImage huge;
            huge.rows = size;
            huge.columns = size;
            huge.planes = c.planes;
            huge.bytesPerSample = c.imageMode == plugInModeRGB48 ? 2 : 1;
            HostSession session = makeHostSession(moduleEntry(), huge, c.imageMode);
            session.settings.layerPlanes = c.layerPlanes;
            session.settings.transparencyMask = c.transparencyMask;
            if (c.transparencyMask != 0) session.settings.planes = c.layerPlanes;
            RepeatedRow row;
            row.in.assign(size_t(size) * (c.planes + 1) * huge.bytesPerSample, 0x3C);
            row.out.assign(row.in.size(), 0xA5);
            repeatedRow = &row;

            // The host's own driver can hold no such image; the selectors are
            // called one by one.
            beginRun(session);
            session.record.advanceState = deliverRepeatedRow;
            if (withDialog) {
                EXPECT_EQ(callSelector(session, filterSelectorParameters), noErr);
            }
            EXPECT_EQ(callSelector(session, filterSelectorPrepare), noErr);
            EXPECT_EQ(callSelector(session, filterSelectorStart), noErr);
            // The dialog's filtered previews write into the output; the final
            // pass, which cannot be had, must not.
            const std::vector<uint8_t> outputAtStart = row.out;
            EXPECT_EQ(callSelector(session, filterSelectorContinue), memFullErr);
            EXPECT_TRUE(requestEmptied(session.selectorCalls.back()));
            EXPECT_EQ(callSelector(session, filterSelectorFinish), noErr);
            EXPECT_EQ(row.in, std::vector<uint8_t>(row.in.size(), 0x3C)) << "input written";
            EXPECT_EQ(row.out, outputAtStart) << "output written";
            repeatedRow = nullptr;
        }
    }
    HostSession small = faultySession(rgbTransparent, 13);
    expectHostRunsAgain(small, FilterParameters{1, 0, 128});
}

}  // namespace
