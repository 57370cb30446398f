// soblen-host's --replay and --record: the scripting descriptor read from and
// written to a small text file (testhost/scriptText.h).
#pragma once

#include <string>

#include "testhost/hostSession.h"

// Offers the scripting suites when either file is named and, for a replay,
// hands the file's descriptor to the next start, played without the dialog.
bool prepareScriptFiles(const std::string& replayPath, const std::string& recordPath, HostSession& session,
                        std::string* error);

// The text of the descriptor recorded at finish, for the record file.
bool recordedScriptText(const HostSession& session, std::string* text, std::string* error);
