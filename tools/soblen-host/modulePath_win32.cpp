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
    const std::string folder = folderOf(programPath());
    // The release archive keeps each module in a folder named for its hosts,
    // beside the folder of the hosts; the build puts the module one folder
    // above the host.
    const std::string ownWidth = sizeof(void*) == 8 ? "Soblen (64-bit)" : "Soblen (32-bit)";
    const std::string candidates[] = {
        folder + "\\Soblen.8bf",
        folder + "\\" + ownWidth + "\\Soblen.8bf",
        folderOf(folder) + "\\" + ownWidth + "\\Soblen.8bf",
    };
    for (const std::string& candidate : candidates) {
        if (fileExists(candidate)) return candidate;
    }
    return folderOf(folder) + "\\Soblen.8bf";
}
