// The real module under the host name Fireworks: this program is built as
// Fireworks.exe, so the module keeps its Globals record in a handle of the
// host's, locked only while a call runs. Between calls the host moves the
// handle's data, which shows whether anything kept the record's address.
#include <gtest/gtest.h>

#include <vector>

#include "entry/globals.h"
#include "entry/pluginHandle.h"
#include "testhost/handleSuite.h"
#include "testhost/hostParameters.h"
#include "testhost/hostScripting.h"
#include "tests/module/moduleFixture.h"
#include "tests/module/referenceFilter.h"

namespace {

const DocumentLayout gray16 = {"Gray16", plugInModeGray16, 1, 0, 0};
const Rect subArea = {1, 2, 12, 13};
constexpr int32_t rows = 14;
constexpr int32_t columns = 15;
const Rect wholeImage = {0, 0, int16_t(rows), int16_t(columns)};

// What the host saw of the record's handle right after each call.
struct AfterCall {
    int16_t selector;
    intptr_t data;
    bool liveHostHandle;
    int32_t size;
    int32_t lockCount;
    bool moved;
    Ptr pluginHandleData;
};

PluginEntryProc moduleProc;
bool moveBetweenCalls;
std::vector<AfterCall> afterCalls;

void observedEntry(int16_t selector, void* record, intptr_t* data, int16_t* result) {
    moduleProc(selector, record, data, result);
    auto handle = reinterpret_cast<Handle>(*data);
    AfterCall seen{selector, *data, isLiveHostHandle(handle), hostHandleSize(handle), hostHandleLockCount(handle),
                   false, nullptr};
    if (seen.liveHostHandle && moveBetweenCalls) seen.moved = moveHostHandle(handle);
    if (!seen.liveHostHandle && *data != 0) {
        seen.pluginHandleData = static_cast<Ptr>(reinterpret_cast<PluginHandleBlock*>(handle)->data);
    }
    afterCalls.push_back(seen);
}

class Fireworks : public testing::Test {
protected:
    void SetUp() override {
        resetHostHandles();
        resetHostDescriptors();
        moduleProc = moduleEntry();
        moveBetweenCalls = true;
        afterCalls.clear();
        session = noiseSession(gray16, rows, columns, 3);
        session.entry = observedEntry;
        session.settings.filterRect = subArea;
        storeParameters(session, StoredParameters{2, 25, 180});
        original = session.image;
    }
    void TearDown() override {
        resetHostDescriptors();
        resetHostHandles();
    }

    void expectFiltered() {
        EXPECT_EQ(session.image.bytes,
                  filteredByReferenceKernel(original, subArea, FilterParameters{2, 25, 180}).bytes);
        original = session.image;
    }
    bool askedForWholeImage() const {
        return !session.requests.empty() && sameRect(session.requests.front().fields.inRect, wholeImage);
    }

    HostSession session;
    HostImage original;
};

TEST_F(Fireworks, RecordLivesInAHostHandleLockedPerCallAndSurvivesMoves) {
    session.suites.handleProcs = hostHandleProcs();

    // The parameters selector asks for the dialog at start; the request for
    // the whole image shows that the flag survived two moves of the record.
    ASSERT_EQ(runFilter(session, true), noErr);
    EXPECT_TRUE(askedForWholeImage());
    expectFiltered();
    // Start cleared the flag: the next run asks for the filter rectangle.
    ASSERT_EQ(runFilter(session, false), noErr);
    EXPECT_FALSE(askedForWholeImage());
    expectFiltered();

    ASSERT_EQ(afterCalls.size(), 9u);
    for (const AfterCall& call : afterCalls) {
        SCOPED_TRACE(call.selector);
        EXPECT_EQ(call.data, afterCalls.front().data) << "one handle for the instance's life";
        EXPECT_TRUE(call.liveHostHandle);
        EXPECT_EQ(call.size, int32_t(sizeof(Globals)));
        EXPECT_EQ(call.lockCount, 0) << "unlocked between calls";
        EXPECT_TRUE(call.moved);
    }
    const HandleSuiteCalls& calls = handleSuiteCalls();
    EXPECT_EQ(calls.newCalls, 1);
    EXPECT_EQ(calls.lockCalls, 9);
    EXPECT_EQ(calls.unlockCalls, 9);
    EXPECT_EQ(calls.badHandleCalls, 0);
    EXPECT_TRUE(retiredBlocksUntouched()) << "something wrote through the record's old address";
}

TEST_F(Fireworks, ScriptingWorksWithTheRecordInAMovingHandle) {
    offerHostSuites(session);
    ASSERT_TRUE(passDescriptor(session, {{fourCharCode("Amnt"), typeInteger, 2}}, plugInDialogDisplay));
    ASSERT_EQ(runFilter(session, false), noErr);
    EXPECT_TRUE(askedForWholeImage());
    expectFiltered();
    std::vector<DescriptorItem> recorded;
    ASSERT_TRUE(recordedDescriptor(session, &recorded));
    EXPECT_EQ(recorded.size(), 3u);
    EXPECT_TRUE(retiredBlocksUntouched());
    EXPECT_EQ(handleSuiteCalls().badHandleCalls, 0);
}

TEST_F(Fireworks, UnusableSuiteKeepsTheRecordInAPluginHandleThatNeverMoves) {
    const struct {
        const char* name;
        void (*spoil)(HandleProcs*);
    } cases[] = {
        {"suite of version 2", [](HandleProcs* p) { p->handleProcsVersion = 2; }},
        // Seven procedures counted, yet the ones the record needs are missing.
        {"no lockProc", [](HandleProcs* p) { p->lockProc = nullptr; }},
        {"no unlockProc", [](HandleProcs* p) { p->unlockProc = nullptr; }},
        {"no suite", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.spoil != nullptr) {
            session.suites.handleProcs = hostHandleProcs();
            c.spoil(session.suites.handleProcs);
        }
        ASSERT_EQ(runFilter(session, true), noErr);
        EXPECT_TRUE(askedForWholeImage());
        expectFiltered();
        ASSERT_EQ(runFilter(session, false), noErr);
        EXPECT_FALSE(askedForWholeImage());
        expectFiltered();
        ASSERT_EQ(afterCalls.size(), 9u);
        for (const AfterCall& call : afterCalls) {
            EXPECT_EQ(call.data, afterCalls.front().data);
            EXPECT_FALSE(call.liveHostHandle);
            EXPECT_EQ(reinterpret_cast<PluginHandleBlock*>(call.data)->tag, pluginHandleTag);
            EXPECT_EQ(call.pluginHandleData, afterCalls.front().pluginHandleData) << "the record never moves";
        }
        const HandleSuiteCalls& calls = handleSuiteCalls();
        EXPECT_EQ(calls.newCalls + calls.lockCalls + calls.unlockCalls + calls.disposeCalls, 0);
    }
}

}  // namespace
