/*
 * Ties a replay file and a record file to the host session's scripting. Preparation runs before
 * the plug-in starts: it reads the replay file, parses it into descriptor items and passes them to
 * the session. After the run, the recorded items are fetched from the session and formatted as
 * text, which the caller has to store.
 */
#include "tools/soblen-host/scriptFiles.h"

#include <vector>

#include "tools/soblen-host/fileAccess.h"
#include "testhost/hostScripting.h"
#include "testhost/scriptText.h"

bool prepareScriptFiles(const std::string& replayPath, const std::string& recordPath, HostSession& session,
                        std::string* error) {
    if (replayPath.empty() && recordPath.empty()) return true;
    offerHostSuites(session);
    // Recording alone has no file to play, so the suites stay offered and the descriptor is
    // withdrawn.
    if (replayPath.empty()) {
        withdrawDescriptor(session);
        return true;
    }
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!readWholeFile(replayPath, &bytes, &reason)) {
        *error = replayPath + ": " + reason;
        return false;
    }
    std::vector<DescriptorItem> items;
    // Parsed completely before anything is passed on, so malformed text hands the session no
    // descriptor.
    if (!parseScriptText(std::string(bytes.begin(), bytes.end()), &items, &reason)) {
        *error = replayPath + ": " + reason;
        return false;
    }
    if (!passDescriptor(session, items, plugInDialogDontDisplay)) {
        *error = "the host could not make the descriptor of " + replayPath;
        return false;
    }
    return true;
}

bool recordedScriptText(const HostSession& session, std::string* text, std::string* error) {
    std::vector<DescriptorItem> items;
    if (!recordedDescriptor(session, &items)) {
        *error = "the plug-in recorded no descriptor";
        return false;
    }
    return formatScriptText(items, text, error);
}
