#include "tools/soblen-host/modulePath.h"

#include <windows.h>

#include "testhost/systemText.h"

namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool fileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wideTextOf(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string programPath() {
    std::wstring program(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, &program[0], DWORD(program.size()));
        if (length < program.size()) {
            program.resize(length);
            return utf8TextOf(program);
        }
        program.resize(program.size() * 2);
    }
}

}  // namespace

std::string defaultPluginPath() {
    const std::string program = programPath();
    const std::string beside = folderOf(program) + "\\Soblen.8bf";
    if (fileExists(beside)) return beside;
    return folderOf(folderOf(program)) + "\\Soblen.8bf";
}
