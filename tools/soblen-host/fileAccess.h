// soblen-host's files: names are UTF-8 text, opened through the system's
// wide-character interface; a failure gives the reason in words without the
// name ("no such file", "is a directory", "disk full"), for the caller to
// put after the name it was given.
//
// A result is never written in place: it is staged as a new file in its
// destination's folder, written whole, flushed and closed with every step
// checked, and only then put in place in one step. Until then, and after
// any failure, the destination is as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

bool fileExists(const std::string& path);

bool readWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* reason);

struct StagedFile {
    std::string path;        // the destination, as given
    std::string stagedPath;  // the new file beside it; empty once committed or discarded
    void* handle = nullptr;  // open while it is being written
};

// A new file in the destination's folder, written in pieces and then
// finished (flushed and closed). Each step is false with the reason, and
// nothing left behind, when it cannot be done completely.
bool openStagedFile(const std::string& path, StagedFile* staged, std::string* reason);
bool writeStagedFile(StagedFile* staged, const uint8_t* bytes, size_t size, std::string* reason);
bool finishStagedFile(StagedFile* staged, std::string* reason);

// All three steps for bytes at hand.
bool stageFile(const std::string& path, const uint8_t* bytes, size_t size, StagedFile* staged, std::string* reason);

// Removes a staged file that is not to be committed, open or finished;
// nothing when there is none.
void discardStagedFile(StagedFile* staged);

// Puts every staged file in place, each replacing its destination in one
// step. When one cannot be, the destinations already replaced get their
// earlier content back, the rest are discarded, and error names the file
// and the reason.
bool commitStagedFiles(std::vector<StagedFile>* files, std::string* error);

// True when the two names reach the same file: the same existing file by
// any name (letter case, a relative or a full form, a link), or, when a file
// does not exist yet, the same full name in any letter case.
bool sameFile(const std::string& first, const std::string& second);
