// The result the host sees after each selector, for every outcome of the
// steps behind it: the entry code natively through our host, with stand-ins
// for the Win32 dialogs whose outcome each case chooses. Which status wins
// when several steps report (a cancel after a failed read, advanceState
// after a read, the record's first call failing its parameter block) is
// settled here, at the one place the host reads it.
#include <gtest/gtest.h>

#include <vector>

#include "entry/capabilityCheck.h"
#include "entry/globals.h"
#include "entry/moduleInstance.h"
#include "entry/pluginMain.h"
#include "testhost/handleSuite.h"
#include "testhost/hostRun.h"
#include "testhost/hostScripting.h"
#include "tests/reliability/allocationFaults.h"
#include "ui/aboutBox.h"
#include "ui/parametersDialog.h"

void* pluginInstance = nullptr;

namespace {

bool dialogConfirms = true;

}  // namespace

OSErr showParametersDialog(Globals*) { return dialogConfirms ? noErr : userCanceledErr; }

void showAboutBox(const AboutRecord*) {}

bool checkAdvanceState(AdvanceStateProc advanceState, void*) { return advanceState != nullptr; }

namespace {

// What the steps meet, one flag each; a case may combine them.
enum Fault : uint32_t {
    noFault = 0,
    // Allocation: the record itself; the parameter block at every try; the
    // parameter block at the record's first call only; every working buffer
    // of the checked call.
    recordRefused = 1u << 0,
    blockRefused = 1u << 1,
    blockRefusedOnce = 1u << 2,
    workRefused = 1u << 3,
    // The host: no advanceState, an advanceState that fails, an abort at the
    // first check, a filter rectangle with no rows.
    noAdvanceState = 1u << 4,
    advanceStateFails = 1u << 5,
    hostAborts = 1u << 6,
    emptyFilterRect = 1u << 7,
    // Scripting: the host's descriptor suites and a descriptor to replay,
    // whose integer cannot be read; the replay asks for the dialog.
    readFails = 1u << 8,
    replayShowsDialog = 1u << 9,
    dialogCancelled = 1u << 10,
};

constexpr OSErr hostFailure = -34;

OSErr failingAdvanceState() { return hostFailure; }

struct ResultCase {
    const char* name;
    HostId host;
    // Called first, in this order, without faults.
    std::vector<int16_t> before;
    int16_t selector;
    uint32_t faults;
    OSErr expected;
};

constexpr int16_t parameters = filterSelectorParameters;
constexpr int16_t prepare = filterSelectorPrepare;
constexpr int16_t start = filterSelectorStart;
constexpr int16_t continueRun = filterSelectorContinue;
constexpr int16_t finish = filterSelectorFinish;

const ResultCase resultCases[] = {
    {"about", hostOther, {}, filterSelectorAbout, noFault, noErr},
    {"about, every block refused", hostOther, {}, filterSelectorAbout, recordRefused, noErr},
    {"unknown selector 6", hostOther, {}, 6, noFault, filterBadParameters},
    {"unknown selector -1", hostOther, {}, -1, noFault, filterBadParameters},
    {"unknown selector, no parameter block", hostFireworks, {}, 6, blockRefused, filterBadParameters},
    {"no record", hostOther, {}, prepare, recordRefused, memFullErr},
    {"Fireworks, no record", hostFireworks, {}, prepare, recordRefused, memFullErr},

    {"parameters", hostOther, {}, parameters, noFault, noErr},
    {"parameters, no block", hostOther, {}, parameters, blockRefused, memFullErr},
    {"parameters, block refused once when the record is made", hostOther, {}, parameters, blockRefusedOnce, noErr},
    {"Fireworks parameters", hostFireworks, {}, parameters, noFault, noErr},
    {"Fireworks parameters, block refused once when the record is made", hostFireworks, {}, parameters,
     blockRefusedOnce, memFullErr},

    {"prepare", hostOther, {}, prepare, noFault, noErr},
    {"prepare, no block", hostOther, {}, prepare, blockRefused, noErr},
    {"Fireworks prepare, no block", hostFireworks, {}, prepare, blockRefused, memFullErr},
    {"Fireworks prepare on its record's later call", hostFireworks, {parameters}, prepare, noFault, noErr},

    {"start", hostOther, {prepare}, start, noFault, noErr},
    {"start, no advanceState", hostOther, {prepare}, start, noAdvanceState, userCanceledErr},
    {"start, no block", hostOther, {}, start, blockRefused, memFullErr},
    {"start, no advanceState and no block", hostOther, {}, start, noAdvanceState | blockRefused, userCanceledErr},
    {"Fireworks start, block refused once when the record is made", hostFireworks, {}, start, blockRefusedOnce,
     noErr},
    {"start, advanceState fails", hostOther, {prepare}, start, advanceStateFails, hostFailure},
    {"start, dialog confirmed", hostOther, {parameters, prepare}, start, noFault, noErr},
    {"start, dialog confirmed, advanceState fails", hostOther, {parameters, prepare}, start, advanceStateFails,
     hostFailure},
    {"start, dialog cancelled", hostOther, {parameters, prepare}, start, dialogCancelled, userCanceledErr},
    {"start, dialog cancelled, advanceState would fail", hostOther, {parameters, prepare}, start,
     dialogCancelled | advanceStateFails, userCanceledErr},
    {"start, replay read fails", hostOther, {prepare}, start, readFails, noErr},
    {"start, replay read fails, advanceState fails", hostOther, {prepare}, start, readFails | advanceStateFails,
     hostFailure},
    {"start, replay read fails, dialog confirmed", hostOther, {prepare}, start, readFails | replayShowsDialog,
     noErr},
    {"start, replay read fails, dialog cancelled", hostOther, {prepare}, start,
     readFails | replayShowsDialog | dialogCancelled, userCanceledErr},

    {"continue", hostOther, {prepare, start}, continueRun, noFault, noErr},
    {"continue, host aborts", hostOther, {prepare, start}, continueRun, hostAborts, userCanceledErr},
    {"continue, no working memory", hostOther, {prepare, start}, continueRun, workRefused, memFullErr},
    {"continue, empty filter rectangle", hostOther, {prepare, start}, continueRun, emptyFilterRect, noErr},
    {"continue without start: no buffers", hostOther, {prepare}, continueRun, noFault, filterBadParameters},
    {"continue, no block", hostOther, {}, continueRun, blockRefused, memFullErr},
    {"Fireworks continue, empty filter rectangle, no block", hostFireworks, {}, continueRun,
     emptyFilterRect | blockRefused, memFullErr},
    {"Fireworks continue, empty filter rectangle, block refused once", hostFireworks, {}, continueRun,
     emptyFilterRect | blockRefusedOnce, memFullErr},

    {"finish", hostOther, {prepare, start, continueRun}, finish, noFault, noErr},
    {"finish, no block", hostOther, {}, finish, blockRefused, noErr},
    {"Fireworks finish, no block", hostFireworks, {}, finish, blockRefused, memFullErr},
    {"Fireworks finish, block refused once when the record is made", hostFireworks, {}, finish, blockRefusedOnce,
     memFullErr},
    {"finish, replay recorded", hostOther, {prepare, start, continueRun}, finish, readFails, noErr},
};

OSErr call(HostSession& session, int16_t selector) {
    return selector == filterSelectorAbout ? callAbout(session) : callSelector(session, selector);
}

// The first allocation request of the checked call that makes the
// parameter block: the record comes first, except in Fireworks' record,
// which lives in a host handle.
int32_t blockRequest(const ResultCase& c) { return c.host == hostFireworks ? 1 : 2; }

OSErr checkedResult(const ResultCase& c) {
    HostSession session = makeHostSession(PluginMain, makeHostImage(6, 7, 1, 1), plugInModeGrayScale);
    session.settings.offerAdvanceState = (c.faults & noAdvanceState) == 0;
    if ((c.faults & hostAborts) != 0) session.settings.abortAtCheck = 1;
    if ((c.faults & emptyFilterRect) != 0) session.settings.filterRect = Rect{2, 1, 2, 5};
    // Fireworks keeps its record in a host handle.
    const bool suites = c.host == hostFireworks || (c.faults & readFails) != 0;
    if (suites) offerHostSuites(session);
    if ((c.faults & readFails) != 0) {
        EXPECT_TRUE(passDescriptor(session, {{fourCharCode("Amnt"), typeInteger, 2}},
                                   (c.faults & replayShowsDialog) != 0 ? plugInDialogDisplay : plugInDialogDontDisplay));
        failIntegerFor(fourCharCode("Amnt"), errWrongDataType);
    }
    dialogConfirms = (c.faults & dialogCancelled) == 0;
    hostId = c.host;
    beginRun(session);
    if ((c.faults & advanceStateFails) != 0) session.record.advanceState = failingAdvanceState;
    for (int16_t selector : c.before) EXPECT_EQ(call(session, selector), noErr) << "selector " << selector;

    // Fireworks' record is a host handle; every other host's, our block.
    if ((c.faults & recordRefused) != 0) {
        if (c.host == hostFireworks) {
            failHandleCreation(true);
        } else {
            refuseAllocation(1, true);
        }
    }
    if ((c.faults & blockRefused) != 0) refuseAllocation(blockRequest(c), true);
    if ((c.faults & blockRefusedOnce) != 0) refuseAllocation(blockRequest(c), false);
    if ((c.faults & workRefused) != 0) refuseAllocation(1, true);
    const OSErr result = call(session, c.selector);
    refuseAllocation(0, false);
    failHandleCreation(false);
    hostId = hostOther;
    endRun(session, false);
    // The host's handles, Fireworks' record and the descriptors among them.
    resetHostHandles();
    resetHostDescriptors();
    return result;
}

TEST(PluginMainResult, EachSelectorReportsTheStatusThatWins) {
    for (const ResultCase& c : resultCases) {
        EXPECT_EQ(checkedResult(c), c.expected) << c.name;
    }
}

}  // namespace
