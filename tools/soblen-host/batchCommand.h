// soblen-host apply as the program runs it: one file (IN OUT) or many
// (IN... --out-dir DIR), with progress on a terminal, a line per file
// otherwise, and a summary; a file that fails does not stop the others.
#pragma once

#include <string>
#include <vector>

#include "tools/soblen-host/cliOptions.h"

struct FileJob {
    std::string input;
    std::string output;
};

// The files of a run with --out-dir: each file given, and the PNG files of
// each folder given (of its sub-folders too with --recursive, but never of
// the output folder), each with its result's name under outDir; and the
// folders under outDir that the results need. False with the reason for a
// run that would write a result over an input, or two results to one name,
// before any file is written.
bool planJobs(const ApplyOptions& options, std::vector<FileJob>* jobs, std::vector<std::string>* folders,
              std::string* error);

// The exit code: exitDone, exitFailed or exitInterrupted.
int runApplyCommand(const ApplyOptions& options, const std::string& pluginPath);
