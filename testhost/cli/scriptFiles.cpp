/*
 * Carries a scripting descriptor between text files and a host session. Before the run,
 * prepareScriptFiles parses the replay file and passes its items to the session; after it,
 * saveRecordedScript formats what the session recorded. An empty path means that the option was
 * not given, and without either path the session is left alone.
 */
#include "testhost/cli/scriptFiles.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "testhost/hostScripting.h"
#include "testhost/scriptText.h"

bool prepareScriptFiles(const std::string& replayPath, const std::string& recordPath, HostSession& session,
                        std::string* error) {
    if (replayPath.empty() && recordPath.empty()) return true;
    offerHostSuites(session);
    if (replayPath.empty()) {
        withdrawDescriptor(session);
        return true;
    }
    std::ifstream file(replayPath, std::ios::binary);
    if (!file) {
        *error = "cannot read " + replayPath;
        return false;
    }
    std::ostringstream text;
    // An empty file gives an empty string, which goes to the parser like any other text.
    text << file.rdbuf();
    std::vector<DescriptorItem> items;
    std::string reason;
    if (!parseScriptText(text.str(), &items, &reason)) {
        *error = replayPath + ": " + reason;
        return false;
    }
    if (!passDescriptor(session, items, plugInDialogDontDisplay)) {
        *error = "the host could not make the descriptor of " + replayPath;
        return false;
    }
    return true;
}

bool saveRecordedScript(const std::string& recordPath, const HostSession& session, std::string* error) {
    if (recordPath.empty()) return true;
    std::vector<DescriptorItem> items;
    if (!recordedDescriptor(session, &items)) {
        *error = "the plug-in recorded no descriptor";
        return false;
    }
    std::string text, reason;
    // Formatting comes before the file is opened, so a failure here leaves an earlier recording
    // intact.
    if (!formatScriptText(items, &text, &reason)) {
        *error = reason;
        return false;
    }
    std::ofstream file(recordPath, std::ios::binary);
    file << text;
    // Closed before the test, because buffered text may fail to reach the disk until then. The
    // same test catches a file that could not be opened.
    file.close();
    if (!file) {
        *error = "cannot write " + recordPath;
        return false;
    }
    return true;
}
