/*
 * Counts abort checks and logs progress in whichever session is attached, and does nothing without
 * one. The attached session is borrowed, so it must be detached before it is destroyed.
 */
#include "testhost/hostCallbacks.h"

namespace {

HostSession* runningSession = nullptr;
void (*progressObserver)(HostSession&) = nullptr;

}  // namespace

void attachSession(HostSession* session) { runningSession = session; }

HostSession* activeSession() { return runningSession; }

Boolean hostAbortProc() {
    HostSession* session = activeSession();
    if (session == nullptr) return false;
    session->abortChecks++;
    // A setting of 0 or less never aborts; with 3, a count of 3 or more returns true.
    const int32_t stopAt = session->settings.abortAtCheck;
    return stopAt > 0 && session->abortChecks >= stopAt;
}

void hostProgressProc(int32_t done, int32_t total) {
    HostSession* session = activeSession();
    if (session == nullptr) return;
    session->progressCalls.push_back(ProgressCall{done, total});
    if (progressObserver != nullptr) progressObserver(*session);
}

void observeProgress(void (*observer)(HostSession& session)) { progressObserver = observer; }
