// The module's pass on threads of its own, through our host: the host's
// callbacks come on the host's thread alone, the pass does start threads,
// none of them is left when the continue call returns, and the image is
// filtered as the reference filters it. A brief pass makes every callback
// before its threads start, so they are counted as the system starts and
// ends them, through this program's thread callback.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <thread>

#include "testhost/hostParameters.h"
#include "testhost/hostRun.h"
#include "tests/module/moduleFixture.h"
#include "tests/module/referenceFilter.h"
#include "tests/reliability/processThreads.h"

namespace {


struct CallbackLog {
    std::set<DWORD> callingThreads;
    ProgressProc progress = nullptr;
    TestAbortProc abort = nullptr;
};
CallbackLog callbackLog;

void watchedProgress(int32_t done, int32_t total) {
    callbackLog.callingThreads.insert(GetCurrentThreadId());
    callbackLog.progress(done, total);
}

Boolean watchedAbort() {
    callbackLog.callingThreads.insert(GetCurrentThreadId());
    return callbackLog.abort();
}

PluginEntryProc moduleProc = nullptr;

void watchedEntry(int16_t selector, void* data, intptr_t* pluginData, int16_t* result) {
    auto* record = static_cast<FilterRecord*>(data);
    if (selector == filterSelectorContinue && record->progressProc != watchedProgress) {
        callbackLog.progress = record->progressProc;
        callbackLog.abort = record->abortProc;
        record->progressProc = watchedProgress;
        record->abortProc = watchedAbort;
    }
    moduleProc(selector, data, pluginData, result);
}

TEST(PassThreads, OnlyTheHostsThreadCallsTheHostAndNoThreadOutlivesTheCall) {
    const DocumentLayout rgb = {"RGB", plugInModeRGBColor, 3, 0, 0};
    constexpr int32_t rows = 300;
    constexpr int32_t columns = 400;
    HostSession session = noiseSession(rgb, rows, columns, 11);
    moduleProc = session.entry;
    session.entry = watchedEntry;
    // The widest window, so that the work pays for threads on an image this small.
    const FilterParameters parameters{3, 10, 200};
    storeParameters(session, StoredParameters{parameters.amount, parameters.weight, parameters.threshold});
    const HostImage expected =
        filteredByReferenceKernel(session.image, Rect{0, 0, int16_t(rows), int16_t(columns)}, parameters);
    // A first run, so that whatever the system starts once is there before counting.
    HostSession warmUp = noiseSession(rgb, rows, columns, 12);
    ASSERT_EQ(runFilter(warmUp, false), noErr);

    callbackLog = CallbackLog{};
    const int32_t before = processThreads();
    ASSERT_GT(before, 0);
    resetThreadEvents();
    ASSERT_EQ(runFilter(session, false), noErr);
    const ThreadEvents events = threadEvents();
    EXPECT_EQ(processThreads(), before) << "a thread of the pass is still there";
    EXPECT_EQ(events.ended, events.started);
    EXPECT_EQ(session.image.bytes, expected.bytes);
    EXPECT_EQ(callbackLog.callingThreads, std::set<DWORD>{GetCurrentThreadId()});
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(events.started, 0) << "the pass ran on the host's thread alone";
    }
}

}  // namespace
