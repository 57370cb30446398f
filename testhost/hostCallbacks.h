// The host's callbacks that take no arguments reach the session of the run in
// progress through this one pointer; only the run driver sets it.
#pragma once

#include "testhost/hostSession.h"

void attachSession(HostSession* session);
HostSession* activeSession();

// abortProc and progressProc: every call is recorded in the session.
Boolean hostAbortProc();
void hostProgressProc(int32_t done, int32_t total);

// Called after each progress call has been recorded (null for none), so that
// the host can act while the plug-in works, as a user at the screen does.
void observeProgress(void (*observer)(HostSession& session));
