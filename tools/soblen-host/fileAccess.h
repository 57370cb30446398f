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
#include <functional>
#include <string>
#include <vector>

bool fileExists(const std::string& path);

// checkStart, when given, sees the file's first bytes (at most startSize)
// and its whole size before the memory for the rest is taken or the rest is
// read; false from it ends the reading with its reason.
typedef std::function<bool(const uint8_t* start, size_t size, uint64_t fileSize, std::string* reason)> FileStartCheck;
bool readWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* reason, size_t startSize = 0,
                   const FileStartCheck& checkStart = nullptr);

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

// A key that two names share exactly when they reach the same file: its
// identity on its volume for an existing file, else its full name in
// capitals.
std::string fileKey(const std::string& path);

bool isFolder(const std::string& path);

// The folder made when it is not there; its parent must be.
bool makeFolder(const std::string& path, std::string* reason);

// The names in a folder, sorted, without "." and "..".
struct FolderEntry {
    std::string name;
    bool folder = false;
};
bool listFolder(const std::string& path, std::vector<FolderEntry>* entries, std::string* reason);
