// Running test programs as a person's shell would: in a given folder, with
// names in any script, and under another executable name, since the module
// identifies its host by that name.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    bool started = false;
    unsigned long exitCode = 0;
    // Standard output and error together.
    std::string output;
    std::string error;
};

// Runs the program with the arguments (each quoted), in the folder (this
// process's own when empty), collecting what it writes.
ProgramRun runProgram(const std::wstring& program, const std::vector<std::wstring>& arguments,
                      const std::wstring& folder = std::wstring());

// Copies the program into a fresh folder of its own as exeName (so names
// that differ only in case never meet), runs the copy and removes it.
ProgramRun runProgramAs(const std::string& program, const std::string& exeName,
                        const std::vector<std::string>& arguments);
