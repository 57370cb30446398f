// A host keeps the module loaded for days: in one process, filter runs (8
// and 16 bits, with and without a replayed descriptor, some cancelled) and
// dialogs (OK, Cancel, Esc, during renders, after zooming and dragging)
// leave nothing behind. After a first round that runs every kind once, the
// process's handles, its windows, GDI and USER objects and threads, and what
// Wine's counters cannot show (the module's blocks at its allocation doors,
// the host handles outstanding, the threads and windows made and ended) stay
// where they were. Private memory is printed, not judged: scripts/soak.sh
// runs the long form (SOBLEN_SOAK_RUNS=1000) and reads the figures.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <set>
#include <vector>

#include "testhost/handleSuite.h"
#include "testhost/hostParameters.h"
#include "testhost/hostScripting.h"
#include "testhost/strictHost.h"
#include "tests/module/moduleFixture.h"
#include "tests/reliability/faultTarget.h"
#include "tests/reliability/processThreads.h"
#include "tests/ui/dialogFixture.h"

namespace {


// Every window made on the host's thread, the module's dialogs and their
// controls among them; Wine does not report the destruction of each child
// to the hook, so what is left is asked of the windows themselves.
std::set<HWND> windowsMade;
int32_t windowsCreated = 0;

LRESULT CALLBACK onWindowEvent(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        windowsMade.insert(reinterpret_cast<HWND>(wParam));
        ++windowsCreated;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Those ended are forgotten, after every dialog, so that what the count
// holds stays small.
int32_t windowsLeft() {
    for (auto window = windowsMade.begin(); window != windowsMade.end();) {
        window = IsWindow(*window) ? std::next(window) : windowsMade.erase(window);
    }
    return int32_t(windowsMade.size());
}

// Wine fills in no PrivateUsage; what it reports of the process's own
// writable memory is PagefileUsage.
uint64_t privateBytes() {
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof(memory);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                              sizeof(memory))) {
        return 0;
    }
    return memory.PrivateUsage != 0 ? memory.PrivateUsage : memory.PagefileUsage;
}

BOOL CALLBACK countChild(HWND, LPARAM count) {
    ++*reinterpret_cast<int32_t*>(count);
    return TRUE;
}

BOOL CALLBACK countWindowOfProcess(HWND window, LPARAM count) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId()) return TRUE;
    ++*reinterpret_cast<int32_t*>(count);
    EnumChildWindows(window, countChild, count);
    return TRUE;
}

int32_t processWindows() {
    int32_t count = 0;
    EnumWindows(countWindowOfProcess, reinterpret_cast<LPARAM>(&count));
    return count;
}

struct Figures {
    int32_t runs;
    int32_t dialogs;
    uint64_t privateBytes;
    uint32_t handles;
    uint32_t gdiObjects;
    uint32_t userObjects;
    int32_t threads;
    int32_t threadsStarted;
    int32_t threadsAlive;
    int32_t windows;
    int32_t windowsMade;
    int32_t windowsAlive;
    int32_t hostHandles;
    int32_t moduleWorkBlocks;
    int32_t moduleLockedBlocks;
};

Figures figuresNow(const FaultTarget& target, int32_t runs, int32_t dialogs) {
    Figures f{};
    f.runs = runs;
    f.dialogs = dialogs;
    f.privateBytes = privateBytes();
    DWORD handles = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handles);
    f.handles = handles;
    f.gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    f.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    f.threads = processThreads();
    const ThreadEvents events = threadEvents();
    f.threadsStarted = events.started;
    f.threadsAlive = events.started - events.ended;
    f.windows = processWindows();
    f.windowsMade = windowsCreated;
    f.windowsAlive = windowsLeft();
    f.hostHandles = liveHostHandleCount();
    AllocationCounts counts{};
    target.allocationCounts(&counts);
    f.moduleWorkBlocks = counts.liveWork;
    f.moduleLockedBlocks = counts.liveLocked;
    return f;
}

void print(const Figures& f) {
    std::printf("soak %zu-bit: runs %d dialogs %d | private %.2f MB, handles %u, GDI %u, USER %u | threads %d, "
                "started %d, not ended %d | windows %d, made %d, left %d | host handles %d | module blocks: "
                "work %d, kept %d\n",
                8 * sizeof(void*), f.runs, f.dialogs, double(f.privateBytes) / (1 << 20), f.handles, f.gdiObjects,
                f.userObjects, f.threads, f.threadsStarted, f.threadsAlive, f.windows, f.windowsMade, f.windowsAlive,
                f.hostHandles, f.moduleWorkBlocks, f.moduleLockedBlocks);
    std::fflush(stdout);
}

int32_t environmentCount(const char* name, int32_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

HostSession documentSession(PluginEntryProc entry, int16_t imageMode, int32_t planes, int32_t bytesPerSample,
                            int32_t rows, int32_t columns, uint32_t seed) {
    HostSession session = makeHostSession(entry, noiseImage(rows, columns, planes, bytesPerSample, seed), imageMode);
    storeParameters(session, {2, 20, 200});
    return session;
}

struct DialogKind {
    const char* name;
    std::vector<DialogStep> steps;
    OSErr status;
    // The document the dialog opens on: a large one renders long enough for
    // a step to come in the middle of a pass.
    bool large;
};

// After this progress call the pass polls again in the large document.
constexpr int32_t midPass = 3;

const std::vector<DialogKind>& dialogKinds() {
    static const std::vector<DialogKind> kinds = {
        {"OK after zooming and dragging",
         {click(idZoomOut), click(idZoomOut), click(idZoomIn), press(50, 50), moveTo(40, 42), moveTo(30, 35),
          release(30, 35), click(idOk)},
         noErr,
         false},
        {"Cancel", {slide(idWeightSlider, 30), click(idCancel)}, userCanceledErr, false},
        {"Esc", {typeInto(idThresholdEdit, "90"), key(VK_ESCAPE)}, userCanceledErr, false},
        {"OK during a render", withRenderRunning({during(clickOnScreen(idOk), midPass)}), noErr, true},
        {"Esc during a render", withRenderRunning({during(keyOnScreen(VK_ESCAPE), midPass)}), userCanceledErr,
         true},
    };
    return kinds;
}

struct Soak {
    const FaultTarget* target;
    HostSession gray16;
    HostSession rgb8;
    HostSession small;
    HostSession large;
};

// Run `run` (from 0): the two filter documents in turn, the 16-bit one with
// the careful host's descriptor suites, a replayed descriptor every other
// time it comes, every seventh run cancelled by the abort check.
void filterRun(Soak& soak, int32_t run) {
    HostSession& session = run % 2 == 0 ? soak.gray16 : soak.rgb8;
    const bool cancelled = run % 7 == 3;
    session.settings.abortAtCheck = cancelled ? 1 : 0;
    if (session.suites.descriptorParameters != nullptr) {
        if (run % 4 == 0) {
            ASSERT_TRUE(passDescriptor(session,
                                       {{fourCharCode("Amnt"), typeFloat, 3}, {fourCharCode("Thsh"), typeFloat, 150}},
                                       plugInDialogDontDisplay));
        } else {
            withdrawDescriptor(session);
        }
    }
    ASSERT_EQ(runFilter(session, false), cancelled ? userCanceledErr : noErr) << "run " << run;
    // The host takes the recorded descriptor into its action.
    withdrawDescriptor(session);
    ASSERT_EQ(session.guardOverwrites + session.inputWrites, 0) << "run " << run;
}

void dialogRun(Soak& soak, int32_t dialog) {
    const DialogKind& kind = dialogKinds()[size_t(dialog) % dialogKinds().size()];
    HostSession& session = kind.large ? soak.large : soak.small;
    // The render is started by typing a Threshold of 100, which must be new.
    if (kind.large) storeParameters(session, {3, 0, 255});
    const DialogRun run = runWithDialog(session, kind.steps);
    ASSERT_EQ(run.status, kind.status) << kind.name << ", dialog " << dialog;
    ASSERT_TRUE(run.recording.faults.empty()) << kind.name << ": " << run.recording.faults.front();
    windowsLeft();
}

TEST(Soak, ManyRunsAndDialogsInOneProcessLeaveNothingBehind) {
    std::string error;
    const FaultTarget* target = faultTarget(&error);
    ASSERT_NE(target, nullptr) << error;
    const HHOOK hook = SetWindowsHookExW(WH_CBT, onWindowEvent, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    resetHostHandles();
    resetHostDescriptors();

    Soak soak{target,
              documentSession(target->entry, plugInModeGray16, 1, 2, 40, 48, 3),
              documentSession(target->entry, plugInModeRGBColor, 3, 1, 40, 48, 4),
              documentSession(target->entry, plugInModeRGBColor, 3, 1, 120, 160, 5),
              documentSession(target->entry, plugInModeRGBColor, 3, 1, 800, 1000, 6)};
    offerHostSuites(soak.gray16);
    useStrictHost(soak.gray16);

    // The first round: every kind of run once, so that whatever is made once
    // for the process or for each document (the module's record of each,
    // the dialog's classes and fonts) is there before counting begins.
    for (int32_t run = 0; run < 4; ++run) filterRun(soak, run);
    for (size_t dialog = 0; dialog < dialogKinds().size(); ++dialog) dialogRun(soak, int32_t(dialog));
    ASSERT_FALSE(HasFatalFailure());
    const Figures first = figuresNow(*target, 0, 0);
    print(first);

    const int32_t runs = environmentCount("SOBLEN_SOAK_RUNS", 50);
    // One dialog for every five runs: 200 in the long form's 1,000.
    constexpr int32_t runsPerDialog = 5;
    int32_t dialogs = 0;
    std::vector<Figures> taken;
    for (int32_t run = 1; run <= runs; ++run) {
        filterRun(soak, run);
        if (run % runsPerDialog == 0) dialogRun(soak, dialogs++);
        ASSERT_FALSE(HasFatalFailure());
        if (run == 1 || run == 10 || run == 100 || run == 1000 || run == runs) {
            taken.push_back(figuresNow(*target, run, dialogs));
            print(taken.back());
        }
    }
    UnhookWindowsHookEx(hook);

    for (const Figures& f : taken) {
        SCOPED_TRACE("after " + std::to_string(f.runs) + " runs");
        EXPECT_EQ(f.moduleWorkBlocks, 0) << "working buffers outlive their run";
        EXPECT_EQ(f.moduleLockedBlocks, first.moduleLockedBlocks);
        EXPECT_EQ(f.hostHandles, first.hostHandles);
        EXPECT_EQ(f.threadsAlive, first.threadsAlive);
        EXPECT_EQ(f.threads, first.threads);
        EXPECT_EQ(f.windowsAlive, first.windowsAlive);
        EXPECT_EQ(f.windows, first.windows);
        EXPECT_EQ(f.gdiObjects, first.gdiObjects);
        EXPECT_EQ(f.userObjects, first.userObjects);
        EXPECT_EQ(f.handles, first.handles);
    }
}

}  // namespace
