// soblen-host's --replay and --record: the scripting descriptor read from and
// written to a small text file (testhost/scriptText.h).
#pragma once

#include <string>

#include "testhost/hostSession.h"

// Offers the scripting suites when either file is named and, for a replay,
// hands the file's descriptor to the next start, played without the dialog.
bool prepareScriptFiles(const std::string& replayPath, const std::string& recordPath, HostSession& session,
                        std::string* error);

// Writes the descriptor recorded at finish, when a record file is named.
bool saveRecordedScript(const std::string& recordPath, const HostSession& session, std::string* error);
