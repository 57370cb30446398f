/*
 * Reads files whole, writes results by way of a staged file, and compares, lists and makes names
 * through the wide-character interface of Windows. A result passes through openStagedFile,
 * writeStagedFile and finishStagedFile, and then commitStagedFiles moves it over its destination.
 * StagedFile carries the state between them: handle is set while the file is open, stagedPath
 * while there is a file to remove, and discardStagedFile clears both. Reasons come from the
 * system's last error, so they are fetched before any clean-up that could change it.
 */
#include "tools/soblen-host/fileAccess.h"

#include <windows.h>

#include <algorithm>
#include <new>

#include "testhost/systemText.h"
#include "tools/soblen-host/fileNames.h"

namespace {

// ReadFile and WriteFile move at most 4 GB less one byte a call.
constexpr size_t transferStep = size_t(1) << 24;

// To be called straight after the call that failed, since the next system call may overwrite the
// code.
std::string lastReason() { return reasonOfSystemError(GetLastError()); }

// A name beside the destination that no other file has: the destination's
// name with this process's number and a count after it.
std::wstring besideName(const std::wstring& destination, const wchar_t* kind) {
    static unsigned count = 0;
    return destination + L".soblen-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++count) +
           kind;
}

// A name the system takes for a device reaches no file: reading it waits on
// the console, writing it loses the bytes.
bool notADevice(const std::string& path, std::string* reason) {
    const std::string device = deviceNameOf(path);
    if (device.empty()) return true;
    *reason = "is a device name on Windows (" + device + "), not a file";
    return false;
}

// The name an existing file has in its folder, which a name given for it
// may differ from: letter case, and trailing dots and spaces, which Windows
// drops.
std::wstring ownNameOf(const std::wstring& path) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(path.c_str(), &found);
    // Empty when nothing is found, which destinationWritable takes as no other name to object to.
    if (search == INVALID_HANDLE_VALUE) return std::wstring();
    FindClose(search);
    return found.cFileName;
}

const char* const notOnDisk = "is not a file on a disk (a device or a pipe)";

// A device or a pipe has no size to read up to, may never end, and cannot
// be replaced by a file.
bool onDisk(const std::wstring& path) {
    // Asks for the attributes only and shares everything, so a file in use elsewhere can still be
    // looked at. The backup flag is what lets a folder be opened.
    HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A name that cannot be opened, most often one that does not exist yet, is passed on so that
    // the caller's next step can give the exact reason.
    if (file == INVALID_HANDLE_VALUE) return true;
    const bool disk = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    return disk;
}

// Why a file could not be written at this name, before anything is written.
bool destinationWritable(const std::wstring& path, std::string* reason) {
    if (!onDisk(path)) {
        *reason = notOnDisk;
        return false;
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        // A missing file is the usual case of a new result. A missing folder gives another code
        // and is refused with its reason.
        if (code == ERROR_FILE_NOT_FOUND) return true;
        *reason = reasonOfSystemError(code);
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        *reason = "is a directory";
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        *reason = "permission denied (the file is read-only)";
        return false;
    }
    // A person who meant a new file must not lose the one the system folds
    // the name onto.
    const std::wstring own = ownNameOf(path);
    // With "photo.png" in the folder, a result named "Photo.png" is refused, and so is
    // "photo.png." with its trailing dot; "photo.png" itself passes and is replaced.
    const std::wstring given = wideTextOf(lastNameOf(utf8TextOf(path)));
    if (!own.empty() && own != given) {
        *reason = "names the existing file " + utf8TextOf(own) +
                  " (Windows ignores letter case and trailing dots and spaces); to overwrite it, give its own name";
        return false;
    }
    return true;
}

// Writes in steps of at most 16 MB, so 40 MB goes out as 16, 16 and 8. On false the last error
// tells why.
bool writeAll(HANDLE file, const uint8_t* bytes, size_t size) {
    for (size_t done = 0; done < size;) {
        const DWORD step = DWORD(size - done < transferStep ? size - done : transferStep);
        DWORD written = 0;
        if (!WriteFile(file, bytes + done, step, &written, nullptr)) return false;
        if (written != step) {
            // A short write counts as success for the system and leaves no error, so one is set
            // here for the caller's lastReason to find.
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        done += step;
    }
    return true;
}

// Replacing a file that another program holds open without sharing its
// deletion fails as "access denied": say when that is why.
std::string replaceFailure(const std::wstring& destination) {
    // Kept before the trial opening below, which replaces the last error with its own.
    const DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED) {
        // Asks for the right to delete, as the replacement needs. If that is granted, sharing was
        // not the obstacle and the first reason stands.
        HANDLE file = CreateFileW(destination.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
            return reasonOfSystemError(ERROR_SHARING_VIOLATION);
        }
    }
    return reasonOfSystemError(code);
}

bool fileIdentity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION* information) {
    // No access rights are needed to ask for the identity. The opening follows links, so a link
    // gives the identity of the file it leads to.
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, information) != 0;
    CloseHandle(file);
    return known;
}

std::wstring fullName(const std::wstring& path) {
    // The first call counts the closing null and the second does not: for "C:\a.png" they give 9
    // and 8, and the text is cut to 8. If either call fails, the path is used as given.
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return path;
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), length, &full[0], nullptr);
    full.resize(written < length ? written : 0);
    return full.empty() ? path : full;
}

// A staged file is marked for deletion while it is written, so that the
// system removes it if the program is ended before it is finished.
bool markForDeletion(HANDLE file, bool deleted) {
    // Works only on a handle opened with the DELETE right, which openStagedFile asks for.
    FILE_DISPOSITION_INFO disposition{BOOLEAN(deleted)};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

}  // namespace

bool fileExists(const std::string& path) {
    const std::wstring name = wideTextOf(path);
    // True for a folder as well; isFolder tells the two apart.
    return !name.empty() && GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// Reads bytes[done, size) of the open file.
bool readInto(HANDLE file, uint8_t* bytes, size_t done, size_t size, std::string* reason) {
    while (done < size) {
        const DWORD step = DWORD(size - done < transferStep ? size - done : transferStep);
        DWORD got = 0;
        if (!ReadFile(file, bytes + done, step, &got, nullptr)) {
            *reason = lastReason();
            return false;
        }
        // A successful read of nothing means the end of the file, before the size measured at the
        // start was reached; without this test the loop would never end.
        if (got == 0) {
            *reason = "the file became shorter while it was read";
            return false;
        }
        // Fewer bytes than asked for are no failure here: the loop asks again for the rest.
        done += got;
    }
    return true;
}

// The order saves work and memory: the kind of file first, then its size, then the caller's look
// at the start, and only then the memory for the whole.
bool readOpenFile(HANDLE file, std::vector<uint8_t>* bytes, std::string* reason, size_t startSize,
                  const FileStartCheck& checkStart) {
    if (GetFileType(file) != FILE_TYPE_DISK) {
        *reason = notOnDisk;
        return false;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        *reason = lastReason();
        return false;
    }
    const uint64_t fileSize = uint64_t(size.QuadPart);
    uint8_t start[256];
    // The smallest of the three, so neither the file's end nor the buffer is passed: with
    // startSize 33, a file of 20 bytes gives 20.
    const size_t first = size_t(std::min<uint64_t>({fileSize, startSize, sizeof start}));
    if (checkStart) {
        if (!readInto(file, start, 0, first, reason) || !checkStart(start, first, fileSize, reason)) return false;
    }
    // In a 32-bit program this stops at 2 GB, so the conversion to size_t below cannot cut the
    // size short.
    if (fileSize > uint64_t(SIZE_MAX) / 2) {
        *reason = "the file is larger than this host can hold";
        return false;
    }
    try {
        bytes->assign(size_t(fileSize), 0);
    } catch (const std::bad_alloc&) {
        *reason = "the file of " + std::to_string(fileSize >> 20) + " MB does not fit in this host's memory";
        return false;
    }
    // The bytes checkStart saw are already read and the file's position stands after them, so they
    // are copied and reading goes on from there. Without checkStart nothing was read and the start
    // buffer holds nothing to copy.
    const size_t done = checkStart ? first : 0;
    std::copy(start, start + done, bytes->begin());
    return readInto(file, bytes->data(), done, bytes->size(), reason);
}

}  // namespace

bool readWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* reason, size_t startSize,
                   const FileStartCheck& checkStart) {
    const std::wstring name = wideTextOf(path);
    if (name.empty()) {
        *reason = path.empty() ? "no file name" : "the name is not valid text";
        return false;
    }
    if (!notADevice(path, reason)) return false;
    // Opening a folder for reading would fail with a mere "access denied", so it is asked about
    // first.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *reason = "is a directory";
        return false;
    }
    // Others may read the file meanwhile but not write, rename or delete it.
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *reason = lastReason();
        return false;
    }
    const bool read = readOpenFile(file, bytes, reason, startSize, checkStart);
    CloseHandle(file);
    // A read that failed halfway leaves no partial content for the caller to mistake for the file.
    if (!read) bytes->clear();
    return read;
}

bool openStagedFile(const std::string& path, StagedFile* staged, std::string* reason) {
    *staged = StagedFile{path, {}, nullptr};
    const std::wstring destination = wideTextOf(path);
    if (destination.empty()) {
        *reason = path.empty() ? "no file name" : "the name is not valid text";
        return false;
    }
    // Both checks come before the new file is made, so a refusal has nothing to clean up.
    if (!notADevice(path, reason) || !destinationWritable(destination, reason)) return false;
    std::wstring stagedName;
    HANDLE file = INVALID_HANDLE_VALUE;
    // CREATE_NEW never opens a file that is there. Only a name already taken is worth another try
    // with the next count; any other error ends the loop, and its code is still the last error for
    // lastReason.
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        stagedName = besideName(destination, L".tmp");
        // The DELETE right is for markForDeletion. Sharing nothing keeps other programs out until
        // the file is closed.
        file = CreateFileW(stagedName.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        *reason = lastReason();
        return false;
    }
    // Set only now that the file exists, because discardStagedFile deletes whatever this names.
    staged->stagedPath = utf8TextOf(stagedName);
    staged->handle = file;
    // Where the file system cannot mark it, a file left by a program that was
    // ended still has a name that says what it was.
    markForDeletion(file, true);
    return true;
}

// Needs an open staged file and adds to its end, so it can be called once for each piece. After a
// failure the file is gone and must not be written to or finished.
bool writeStagedFile(StagedFile* staged, const uint8_t* bytes, size_t size, std::string* reason) {
    if (writeAll(static_cast<HANDLE>(staged->handle), bytes, size)) return true;
    *reason = lastReason();
    discardStagedFile(staged);
    return false;
}

bool finishStagedFile(StagedFile* staged, std::string* reason) {
    HANDLE file = static_cast<HANDLE>(staged->handle);
    // The mark is lifted only after the flush succeeded; if either step fails, the mark stays and
    // closing removes the file. Closing with the mark still set would lose a complete result.
    bool finished = FlushFileBuffers(file) != 0 && markForDeletion(file, false);
    if (!finished) *reason = lastReason();
    // Cleared before the close so that discardStagedFile does not close the same handle again.
    staged->handle = nullptr;
    // The handle is closed in either case, but its error is reported only when no earlier step has
    // given a reason.
    if (!CloseHandle(file) && finished) {
        finished = false;
        *reason = lastReason();
    }
    if (!finished) discardStagedFile(staged);
    return finished;
}

// Each step cleans up after its own failure, so the chain can simply stop at the first false.
bool stageFile(const std::string& path, const uint8_t* bytes, size_t size, StagedFile* staged, std::string* reason) {
    return openStagedFile(path, staged, reason) && writeStagedFile(staged, bytes, size, reason) &&
           finishStagedFile(staged, reason);
}

void discardStagedFile(StagedFile* staged) {
    // Closed before the deletion, as a file opened without sharing cannot be deleted by name while
    // it is open.
    if (staged->handle != nullptr) CloseHandle(static_cast<HANDLE>(staged->handle));
    staged->handle = nullptr;
    if (staged->stagedPath.empty()) return;
    DeleteFileW(wideTextOf(staged->stagedPath).c_str());
    // Clearing the name makes a second call do nothing, which commitStagedFiles relies on when it
    // discards the whole list.
    staged->stagedPath.clear();
}

// Expects every file to be finished, since one still open could not be moved. It moves them in
// order up to the first failure, discards what was not moved, and then goes over the replaced
// ones: to drop the kept links on success, to undo the moves otherwise.
bool commitStagedFiles(std::vector<StagedFile>* files, std::string* error) {
    // Every destination replaced so far keeps its earlier content under a
    // second name (a link, so nothing is copied) until all are in place.
    struct Replaced {
        // Points into the caller's list, which must not grow or shrink while this is in use.
        const StagedFile* file;
        bool existed;
        std::wstring earlier;  // empty when there is no earlier content to keep
    };
    std::vector<Replaced> replaced;
    // A single file needs no way back: if its move fails, the destination has not been touched.
    const bool keepEarlier = files->size() > 1;
    bool committed = true;
    for (StagedFile& staged : *files) {
        const std::wstring destination = wideTextOf(staged.path);
        Replaced step{&staged, GetFileAttributesW(destination.c_str()) != INVALID_FILE_ATTRIBUTES, {}};
        if (keepEarlier && step.existed) {
            step.earlier = besideName(destination, L".old");
            // Where the file system has no hard links the replacement goes on without one; if a
            // later file fails, this destination is then named in the error as already replaced.
            if (!CreateHardLinkW(step.earlier.c_str(), destination.c_str(), nullptr)) step.earlier.clear();
        }
        if (!MoveFileExW(wideTextOf(staged.stagedPath).c_str(), destination.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            *error = staged.path + ": " + replaceFailure(destination);
            // The move failed, so the destination still has its content and the link is only a
            // spare name. The reason above was taken first, as this deletion could change the last
            // error.
            if (!step.earlier.empty()) DeleteFileW(step.earlier.c_str());
            committed = false;
            break;
        }
        // The staged name is gone after the move; clearing it keeps the discarding below from
        // looking for it.
        staged.stagedPath.clear();
        replaced.push_back(step);
    }
    for (StagedFile& staged : *files) discardStagedFile(&staged);
    std::string kept;
    // If the third of three files fails, the first, which existed, gets its ".old" content moved
    // back, and the second, which was new, is deleted.
    for (const Replaced& step : replaced) {
        const std::wstring destination = wideTextOf(step.file->path);
        if (committed) {
            if (!step.earlier.empty()) DeleteFileW(step.earlier.c_str());
        } else if (!step.earlier.empty()) {
            if (!MoveFileExW(step.earlier.c_str(), destination.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                kept += (kept.empty() ? "" : ", ") + step.file->path;
            }
        } else if (!step.existed) {
            DeleteFileW(destination.c_str());
        } else {
            kept += (kept.empty() ? "" : ", ") + step.file->path;
        }
    }
    if (!committed) *error += kept.empty() ? "; no file was changed" : "; already replaced: " + kept;
    return committed;
}

// The key of a name changes once its file comes to exist, so keys are comparable only when taken
// with the same files present.
std::string fileKey(const std::string& path) {
    const std::wstring name = wideTextOf(path);
    BY_HANDLE_FILE_INFORMATION identity{};
    if (fileIdentity(name, &identity)) {
        // The colons keep the numbers apart: 1, 23 and 1, 2 followed by 3 would otherwise run
        // together. The "#" sets this form off from a full name, which starts with a drive or a
        // backslash.
        return "#" + std::to_string(identity.dwVolumeSerialNumber) + ":" + std::to_string(identity.nFileIndexHigh) +
               ":" + std::to_string(identity.nFileIndexLow);
    }
    std::wstring full = fullName(name);
    CharUpperBuffW(&full[0], DWORD(full.size()));
    return utf8TextOf(full);
}

bool isFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wideTextOf(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool makeFolder(const std::string& path, std::string* reason) {
    if (!notADevice(path, reason)) return false;
    const std::wstring name = wideTextOf(path);
    // A folder already there counts as success, so the caller need not ask first.
    if (CreateDirectoryW(name.c_str(), nullptr) || isFolder(path)) return true;
    *reason = GetLastError() == ERROR_ALREADY_EXISTS ? "is a file, not a folder" : lastReason();
    return false;
}

bool listFolder(const std::string& path, std::vector<FolderEntry>* entries, std::string* reason) {
    entries->clear();
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((wideTextOf(path) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        *reason = lastReason();
        return false;
    }
    // FindFirstFileW has already delivered the first entry, so the body runs before the next one
    // is asked for.
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        entries->push_back(FolderEntry{utf8TextOf(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(search, &found));
    // FindNextFileW returns zero at the end and on an error alike; only the code tells them apart,
    // and it is read before FindClose can change it.
    const DWORD code = GetLastError();
    FindClose(search);
    if (code != ERROR_NO_MORE_FILES) {
        *reason = reasonOfSystemError(code);
        return false;
    }
    // Compares the bytes of the names, so the order does not depend on the file system, and
    // "B.png" comes before "a.png".
    std::sort(entries->begin(), entries->end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return true;
}

bool sameFile(const std::string& first, const std::string& second) {
    const std::wstring a = wideTextOf(first), b = wideTextOf(second);
    BY_HANDLE_FILE_INFORMATION one{}, other{};
    // Identity decides only when both files can be opened. If one is missing, the full names are
    // compared, without regard to letter case or to the language of the system.
    if (fileIdentity(a, &one) && fileIdentity(b, &other)) {
        return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber && one.nFileIndexHigh == other.nFileIndexHigh &&
               one.nFileIndexLow == other.nFileIndexLow;
    }
    const std::wstring fullA = fullName(a), fullB = fullName(b);
    return CompareStringOrdinal(fullA.c_str(), int(fullA.size()), fullB.c_str(), int(fullB.size()), TRUE) ==
           CSTR_EQUAL;
}
