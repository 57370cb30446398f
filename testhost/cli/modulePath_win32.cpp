/*
 * Finds the plug-in module when no path is given, looking first beside the running program and
 * then one folder up.
 */
#include "testhost/cli/modulePath.h"

#include <windows.h>

namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool fileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::string defaultPluginPath() {
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    const std::string beside = folderOf(program) + "\\Soblen.8bf";
    if (fileExists(beside)) return beside;
    // Returned without a check that it exists, so a missing module shows up only when the caller
    // uses the path.
    return folderOf(folderOf(program)) + "\\Soblen.8bf";
}
