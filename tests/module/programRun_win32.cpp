#include "tests/module/programRun.h"

#include <windows.h>

#include "testhost/systemText.h"

namespace {

std::wstring quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

std::string readAll(HANDLE pipe) {
    std::string text;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
    return text;
}

std::string failure(const std::string& what, DWORD code) {
    return what + ": " + reasonOfSystemError(code) + " (" + std::to_string(code) + ")";
}

// A folder no other run has: process ids come round again under Wine, and a
// folder left by an earlier process must not be shared.
std::wstring freshFolder(std::string* error) {
    static int folders = 0;
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::wstring folder = std::wstring(temp) + L"soblen-as-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                    std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++folders);
        if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    *error = failure("cannot make a folder in " + utf8TextOf(temp), GetLastError());
    return std::wstring();
}

// The copy and its folder go once the run is over: tests leave nothing in
// the system's temporary folder. Under a loaded Wine the ended program's
// image can stay mapped for seconds, so the deletion is retried for up to 10 s.
void removeCopy(const std::wstring& copy, const std::wstring& folder) {
    for (int attempt = 0; attempt < 500 && !DeleteFileW(copy.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND;
         ++attempt) {
        Sleep(20);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

ProgramRun runProgram(const std::wstring& program, const std::vector<std::wstring>& arguments,
                      const std::wstring& folder) {
    ProgramRun run;
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        run.error = failure("cannot make a pipe", GetLastError());
        return run;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::wstring commandLine = quoted(program);
    for (const std::wstring& argument : arguments) commandLine += L" " + quoted(argument);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    // A loaded Wine now and then refuses a start for a moment; a person's
    // shell would be retried by the person, the test retries for them.
    DWORD startError = 0;
    for (int attempt = 0; attempt < 5 && !run.started; ++attempt) {
        if (attempt > 0) Sleep(200 * attempt);
        run.started = CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                     folder.empty() ? nullptr : folder.c_str(), &startup, &process) != 0;
        if (!run.started) startError = GetLastError();
    }
    CloseHandle(writeEnd);
    if (!run.started) {
        run.error = failure("cannot start " + utf8TextOf(program), startError);
        CloseHandle(readEnd);
        return run;
    }
    run.output = readAll(readEnd);
    CloseHandle(readEnd);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return run;
}

ProgramRun runProgramAs(const std::string& program, const std::string& exeName,
                        const std::vector<std::string>& arguments) {
    ProgramRun run;
    const std::wstring folder = freshFolder(&run.error);
    if (folder.empty()) return run;
    const std::wstring source = wideTextOf(program);
    const std::wstring copy = folder + L"\\" + wideTextOf(exeName);
    if (!CopyFileW(source.c_str(), copy.c_str(), TRUE)) {
        run.error = failure("cannot copy " + program + " to " + utf8TextOf(copy), GetLastError());
        RemoveDirectoryW(folder.c_str());
        return run;
    }
    std::vector<std::wstring> wideArguments;
    for (const std::string& argument : arguments) wideArguments.push_back(wideTextOf(argument));
    run = runProgram(copy, wideArguments);
    removeCopy(copy, folder);
    return run;
}
