// Running a program under another executable name: the module identifies
// its host by that name, so tests copy a small host program and run the copy.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    bool started = false;
    unsigned long exitCode = 0;
    std::string output;
    std::string error;
};

// Copies the program into a fresh folder of its own as exeName (so names
// that differ only in case never meet) and runs it with the arguments,
// collecting what it writes to standard output.
ProgramRun runProgramAs(const std::string& program, const std::string& exeName,
                        const std::vector<std::string>& arguments);
