// Driving the plug-in through a filter run in the host's order:
// parameters (when asked), prepare, start, continue until the request is
// empty, finish. The data slot and the parameters handle stay in the session
// from run to run, as a host keeps them.
#pragma once

#include "testhost/hostSession.h"

// A session for a document; the module's entry point is set by the caller.
HostSession makeHostSession(PluginEntryProc entry, HostImage image, int16_t imageMode);

// A fresh record, the output image reset to the document, the logs cleared.
void beginRun(HostSession& session);

// One call of the entry point with the session's record; recorded.
OSErr callSelector(HostSession& session, int16_t selector);

// Selector 0 with the host's about record in place of the FilterRecord.
OSErr callAbout(HostSession& session);

// The output buffer taken back, the buffers dropped, and the output made the
// document when the run succeeded (moved: session.output is left empty).
void endRun(HostSession& session, bool succeeded);

// A whole run; the first failing selector ends it and its code is returned.
OSErr runFilter(HostSession& session, bool askForParameters);
