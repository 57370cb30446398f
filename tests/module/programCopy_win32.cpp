/*
 * Runs a program under a chosen executable name and collects its output and exit code. The program
 * is copied into a folder made for this run, started with its standard output and error joined in
 * one pipe, read until the pipe closes, waited for, and then deleted with its folder. The error
 * paths undo what has been set up so far before they return.
 */
#include "tests/module/programCopy.h"

#include <windows.h>

namespace {

// The process id separates test processes running side by side, and the counter separates runs
// within one process.
std::string freshFolder() {
    static int folders = 0;
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string folder =
        std::string(temp) + "soblen-as-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++folders);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// The copy and its folder go once the run is over: tests leave nothing in
// the system's temporary folder. Under a loaded Wine the ended program's
// image can stay mapped for seconds, so the deletion is retried for up to 10 s.
void removeCopy(const std::string& copy, const std::string& folder) {
    for (int attempt = 0; attempt < 500 && !DeleteFileA(copy.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND;
         ++attempt) {
        Sleep(20);
    }
    RemoveDirectoryA(folder.c_str());
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// ReadFile fails once the last write end is closed and the pipe is empty, which ends the loop.
std::string readAll(HANDLE pipe) {
    std::string text;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
    return text;
}

}  // namespace

ProgramRun runProgramAs(const std::string& program, const std::string& exeName,
                        const std::vector<std::string>& arguments) {
    ProgramRun run;
    const std::string folder = freshFolder();
    const std::string copy = folder + "\\" + exeName;
    if (!CopyFileA(program.c_str(), copy.c_str(), FALSE)) {
        run.error = "cannot copy " + program + " to " + copy;
        RemoveDirectoryA(folder.c_str());
        return run;
    }
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        run.error = "cannot make a pipe";
        removeCopy(copy, folder);
        return run;
    }
    // Only the write end is for the child; this end stays private to the parent.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::string commandLine = quoted(copy);
    for (const std::string& argument : arguments) commandLine += " " + quoted(argument);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    // CreateProcess receives the command line as a writable buffer, so it gets the string's own
    // storage. Inheritance must be on for the child to use the pipe.
    run.started = CreateProcessA(copy.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                 &process) != 0;
    // While the parent still held this end, readAll would never see the end of the output.
    CloseHandle(writeEnd);
    if (!run.started) {
        run.error = "cannot start " + copy;
        CloseHandle(readEnd);
        removeCopy(copy, folder);
        return run;
    }
    // Reading comes before waiting: a child that fills the pipe would block on its write, and the
    // wait would never return.
    run.output = readAll(readEnd);
    CloseHandle(readEnd);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    removeCopy(copy, folder);
    return run;
}
