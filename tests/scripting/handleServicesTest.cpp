/*
 * Exercises the services that create, lock, unlock and dispose of handles through the host's suite
 * or the plug-in's own fallback, and the Globals record kept in such a handle. Both fixtures reset
 * the test host's handle bookkeeping, so the call counts compared below belong to one test or
 * case. In the record tests a slot carries the handle from call to call: lockHandleGlobals fills
 * or reuses it, and unlockHandleGlobals releases the lock before the host may move the data. The
 * initialise callbacks leave what they saw in file-level variables for the tests to compare.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "entry/handleServices.h"
#include "entry/pluginHandle.h"
#include "testhost/handleSuite.h"

namespace {

class HandleServices : public ::testing::Test {
protected:
    void SetUp() override { resetHostHandles(); }
    void TearDown() override { resetHostHandles(); }
};

struct UsabilityCase {
    const char* name;
    // Changes a single field of a suite that is otherwise usable, so a refusal can be traced to
    // that field.
    std::function<void(HandleProcs&)> spoil;
    bool usable;
};

// Every operation goes to the host's suite or, when it may not be used, to
// the plug-in's own handle, without touching the suite at all.
TEST_F(HandleServices, SuiteIsUsedOnlyWhenItPassesEveryTest) {
    // Six procedures are refused and seven accepted. A count of -1 passes because, read as
    // unsigned, it is the largest value of its type. The null pointers have cases of their own,
    // since a sufficient count does not show that the procedures are there.
    const UsabilityCase cases[] = {
        {"as the host sets it up", [](HandleProcs&) {}, true},
        {"version 0", [](HandleProcs& p) { p.handleProcsVersion = 0; }, false},
        {"version 2", [](HandleProcs& p) { p.handleProcsVersion = 2; }, false},
        {"six procedures", [](HandleProcs& p) { p.numHandleProcs = 6; }, false},
        {"seven procedures", [](HandleProcs& p) { p.numHandleProcs = 7; }, true},
        {"count read unsigned", [](HandleProcs& p) { p.numHandleProcs = -1; }, true},
        {"no newProc", [](HandleProcs& p) { p.newProc = nullptr; }, false},
        {"no disposeProc", [](HandleProcs& p) { p.disposeProc = nullptr; }, false},
        {"no getSizeProc", [](HandleProcs& p) { p.getSizeProc = nullptr; }, false},
        {"no setSizeProc", [](HandleProcs& p) { p.setSizeProc = nullptr; }, false},
        {"no lockProc", [](HandleProcs& p) { p.lockProc = nullptr; }, false},
        {"no unlockProc", [](HandleProcs& p) { p.unlockProc = nullptr; }, false},
    };
    for (const UsabilityCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The suite was altered by the preceding case, so each case starts over with a reset host
        // and a suite fetched again.
        resetHostHandles();
        HandleProcs* procs = hostHandleProcs();
        c.spoil(*procs);
        EXPECT_EQ(handleSuiteUsable(procs), c.usable);

        // The suite is spoiled before the handle exists, so creation, locking and disposal must
        // all come to the same choice.
        Handle handle = hostNewHandle(procs, 12);
        ASSERT_NE(handle, nullptr);
        Ptr data = hostLockHandle(procs, handle, true);
        ASSERT_NE(data, nullptr);
        std::memset(data, 0x5A, 12);
        if (c.usable) {
            EXPECT_TRUE(isLiveHostHandle(handle));
            // A host handle is the address of a master pointer, and locking must return the
            // address that this pointer holds.
            EXPECT_EQ(data, *reinterpret_cast<Ptr*>(handle));
            EXPECT_EQ(hostHandleLockCount(handle), 1);
            hostUnlockHandle(procs, handle);
            EXPECT_EQ(hostHandleLockCount(handle), 0);
            hostDisposeHandle(procs, handle);
            EXPECT_FALSE(isLiveHostHandle(handle));
            const HandleSuiteCalls& calls = handleSuiteCalls();
            EXPECT_EQ(calls.newCalls, 1);
            EXPECT_EQ(calls.lockCalls, 1);
            EXPECT_EQ(calls.unlockCalls, 1);
            EXPECT_EQ(calls.disposeCalls, 1);
            EXPECT_EQ(calls.badHandleCalls, 0);
        } else {
            // The fallback handle is itself the address of a PluginHandleBlock: the tag marks it
            // as the plug-in's, and data is what locking hands out.
            auto* block = reinterpret_cast<PluginHandleBlock*>(handle);
            EXPECT_EQ(block->tag, pluginHandleTag);
            EXPECT_EQ(data, block->data);
            hostUnlockHandle(procs, handle);
            // Locking again after an unlock, now with false as the third argument, must give the
            // same address.
            EXPECT_EQ(hostLockHandle(procs, handle, false), data);
            hostDisposeHandle(procs, handle);
            const HandleSuiteCalls& calls = handleSuiteCalls();
            EXPECT_EQ(calls.newCalls + calls.lockCalls + calls.unlockCalls + calls.disposeCalls, 0);
        }
    }
}

// A null suite must be refused before its fields are read. The later calls get the same null and
// so have to reach the plug-in's handle too.
TEST_F(HandleServices, NoSuiteAtAllTakesThePluginHandle) {
    EXPECT_FALSE(handleSuiteUsable(nullptr));
    Handle handle = hostNewHandle(nullptr, 6);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(hostLockHandle(nullptr, handle, true), reinterpret_cast<PluginHandleBlock*>(handle)->data);
    hostDisposeHandle(nullptr, handle);
}

// What initialise saw: the record as lockHandleGlobals hands it over.
Globals seenByInitialise;
int16_t resultSeenByInitialise;
int initialiseRuns;

// Copies the record byte for byte so that memcmp can be used on it later. Reading through
// globals->result also requires the pointer to be set before initialise runs.
OSErr recordInitialise(Globals* globals) {
    ++initialiseRuns;
    std::memcpy(&seenByInitialise, globals, sizeof(Globals));
    resultSeenByInitialise = *globals->result;
    return noErr;
}

// Touches nothing and only returns an error, so a memFullErr in the result slot must come from the
// caller storing the return value.
OSErr failingInitialise(Globals*) { return memFullErr; }

class HandleGlobals : public HandleServices {
protected:
    void SetUp() override {
        // Overriding SetUp hides the base version, so the host's reset has to be called here;
        // TearDown is inherited as it is.
        HandleServices::SetUp();
        initialiseRuns = 0;
    }
    FilterRecord record{};
    // Zero means that no record exists yet; lockHandleGlobals replaces it with the handle, not
    // with the record's address.
    intptr_t data = 0;
    // Differs from noErr, so a noErr found later proves that the slot was written.
    int16_t result = -1;
};

TEST_F(HandleGlobals, NewRecordIsZeroFilledInALockedHostHandle) {
    HandleProcs* procs = hostHandleProcs();
    Globals* globals = lockHandleGlobals(&result, &record, procs, sizeof(Globals), &data, recordInitialise);
    ASSERT_NE(globals, nullptr);
    auto handle = reinterpret_cast<Handle>(data);
    ASSERT_TRUE(isLiveHostHandle(handle));
    EXPECT_EQ(hostHandleSize(handle), int32_t(sizeof(Globals)));
    EXPECT_EQ(reinterpret_cast<Ptr>(globals), *reinterpret_cast<Ptr*>(handle));
    EXPECT_EQ(hostHandleLockCount(handle), 1);

    EXPECT_EQ(initialiseRuns, 1);
    EXPECT_EQ(resultSeenByInitialise, noErr);
    // Clearing with memset also zeroes any padding bytes, which memcmp compares along with the
    // fields.
    Globals expected;
    std::memset(&expected, 0, sizeof(expected));
    expected.result = &result;
    expected.filterRecord = &record;
    EXPECT_EQ(std::memcmp(&seenByInitialise, &expected, sizeof(Globals)), 0)
        << "the host's fresh data is not zero, so the record must be cleared";

    unlockHandleGlobals(procs, &data);
    EXPECT_EQ(hostHandleLockCount(handle), 0);
}

TEST_F(HandleGlobals, RecordSurvivesTheHostMovingItBetweenCalls) {
    HandleProcs* procs = hostHandleProcs();
    Globals* first = lockHandleGlobals(&result, &record, procs, sizeof(Globals), &data, recordInitialise);
    ASSERT_NE(first, nullptr);
    // These values are all nonzero, so a record that was cleared a second time would show.
    first->queryForParameters = 1;
    first->zoomLevel = -7;
    first->viewCenterV = 12.5;
    unlockHandleGlobals(procs, &data);

    auto handle = reinterpret_cast<Handle>(data);
    ASSERT_TRUE(moveHostHandle(handle));

    // The host may pass another record and result slot with each call. Both pointers must be
    // refreshed at every lock, while the rest of the record stays and initialise does not run
    // again.
    FilterRecord secondRecord{};
    int16_t secondResult = -1;
    Globals* second = lockHandleGlobals(&secondResult, &secondRecord, procs, sizeof(Globals), &data,
                                        recordInitialise);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(reinterpret_cast<intptr_t>(handle), data);
    EXPECT_EQ(initialiseRuns, 1);
    EXPECT_EQ(second->queryForParameters, 1);
    EXPECT_EQ(second->zoomLevel, -7);
    EXPECT_EQ(second->viewCenterV, 12.5);
    EXPECT_EQ(second->result, &secondResult);
    EXPECT_EQ(second->filterRecord, &secondRecord);
    EXPECT_EQ(secondResult, noErr);
    EXPECT_EQ(hostHandleLockCount(handle), 1);
    unlockHandleGlobals(procs, &data);
    EXPECT_EQ(hostHandleLockCount(handle), 0);
    EXPECT_TRUE(retiredBlocksUntouched());
}

// A failing initialise does not make the call return null: the record and its handle remain, so a
// caller has to look at the result as well as the pointer.
TEST_F(HandleGlobals, FailureOfInitialiseStaysInTheResultSlot) {
    Globals* globals =
        lockHandleGlobals(&result, &record, hostHandleProcs(), sizeof(Globals), &data, failingInitialise);
    ASSERT_NE(globals, nullptr);
    EXPECT_EQ(result, memFullErr);
    EXPECT_NE(data, 0);
}

// Null comes back in three situations that leave different slots: no handle made leaves 0, a new
// handle that cannot be locked is disposed and leaves 0, and an older handle is kept.
TEST_F(HandleGlobals, FailuresYieldNoRecord) {
    HandleProcs* procs = hostHandleProcs();

    failHandleCreation(true);
    EXPECT_EQ(lockHandleGlobals(&result, &record, procs, sizeof(Globals), &data, recordInitialise), nullptr);
    EXPECT_EQ(data, 0);
    failHandleCreation(false);

    // A handle made in this call and not lockable is disposed: the next call
    // starts afresh.
    failHandleLocking(true);
    EXPECT_EQ(lockHandleGlobals(&result, &record, procs, sizeof(Globals), &data, recordInitialise), nullptr);
    EXPECT_EQ(data, 0);
    EXPECT_EQ(liveHostHandleCount(), 0);
    EXPECT_EQ(handleSuiteCalls().disposeCalls, 1);
    failHandleLocking(false);

    // Of the four attempts only this one reaches initialise, hence the single run counted at the
    // end.
    ASSERT_NE(lockHandleGlobals(&result, &record, procs, sizeof(Globals), &data, recordInitialise), nullptr);
    unlockHandleGlobals(procs, &data);
    const intptr_t kept = data;

    // An existing handle that cannot be locked stays in the slot.
    failHandleLocking(true);
    // Disposing here would throw away the state gathered in earlier calls, so the handle waits for
    // a later attempt.
    EXPECT_EQ(lockHandleGlobals(&result, &record, procs, sizeof(Globals), &data, recordInitialise), nullptr);
    EXPECT_EQ(data, kept);
    EXPECT_TRUE(isLiveHostHandle(reinterpret_cast<Handle>(kept)));
    EXPECT_EQ(initialiseRuns, 1);
    EXPECT_EQ(handleSuiteCalls().badHandleCalls, 0);
}

TEST_F(HandleGlobals, UnusableSuiteKeepsTheRecordInAPluginHandle) {
    HandleProcs* procs = hostHandleProcs();
    procs->handleProcsVersion = 2;
    Globals* first = lockHandleGlobals(&result, &record, procs, sizeof(Globals), &data, recordInitialise);
    ASSERT_NE(first, nullptr);
    auto* block = reinterpret_cast<PluginHandleBlock*>(data);
    EXPECT_EQ(block->tag, pluginHandleTag);
    EXPECT_EQ(block->data, first);
    EXPECT_EQ(first->queryForParameters, 0);
    unlockHandleGlobals(procs, &data);

    Globals* second = lockHandleGlobals(&result, &record, procs, sizeof(Globals), &data, recordInitialise);
    EXPECT_EQ(second, first);
    unlockHandleGlobals(procs, &data);
    EXPECT_EQ(initialiseRuns, 1);
    const HandleSuiteCalls& calls = handleSuiteCalls();
    EXPECT_EQ(calls.newCalls + calls.lockCalls + calls.unlockCalls + calls.disposeCalls, 0);
    // This handle was not made by the host's suite, so the test frees it through the plug-in's own
    // function.
    disposePluginHandle(reinterpret_cast<Handle>(data));
}

// The slot is still 0, so there is no handle to pass on and the suite's unlock must not be called.
TEST_F(HandleGlobals, UnlockWithAnEmptySlotTouchesNothing) {
    unlockHandleGlobals(hostHandleProcs(), &data);
    EXPECT_EQ(handleSuiteCalls().unlockCalls, 0);
}

}  // namespace
