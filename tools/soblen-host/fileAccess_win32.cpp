#include "tools/soblen-host/fileAccess.h"

#include <windows.h>

#include <new>

#include "testhost/systemText.h"

namespace {

// ReadFile and WriteFile move at most 4 GB less one byte a call.
constexpr size_t transferStep = size_t(1) << 24;

std::string lastReason() { return reasonOfSystemError(GetLastError()); }

// A name beside the destination that no other file has: the destination's
// name with this process's number and a count after it.
std::wstring besideName(const std::wstring& destination, const wchar_t* kind) {
    static unsigned count = 0;
    return destination + L".soblen-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++count) +
           kind;
}

// Why a file could not be written at this name, before anything is written.
bool destinationWritable(const std::wstring& path, std::string* reason) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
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
    return true;
}

bool writeAll(HANDLE file, const uint8_t* bytes, size_t size) {
    for (size_t done = 0; done < size;) {
        const DWORD step = DWORD(size - done < transferStep ? size - done : transferStep);
        DWORD written = 0;
        if (!WriteFile(file, bytes + done, step, &written, nullptr)) return false;
        if (written != step) {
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
    const DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED) {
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
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, information) != 0;
    CloseHandle(file);
    return known;
}

std::wstring fullName(const std::wstring& path) {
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
    FILE_DISPOSITION_INFO disposition{BOOLEAN(deleted)};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

}  // namespace

bool fileExists(const std::string& path) {
    const std::wstring name = wideTextOf(path);
    return !name.empty() && GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* reason) {
    const std::wstring name = wideTextOf(path);
    if (name.empty()) {
        *reason = path.empty() ? "no file name" : "the name is not valid text";
        return false;
    }
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *reason = "is a directory";
        return false;
    }
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *reason = lastReason();
        return false;
    }
    LARGE_INTEGER size{};
    bool read = GetFileSizeEx(file, &size) != 0;
    if (!read) {
        *reason = lastReason();
    } else if (uint64_t(size.QuadPart) > uint64_t(SIZE_MAX) / 2) {
        read = false;
        *reason = "the file is larger than this host can hold";
    } else {
        try {
            bytes->assign(size_t(size.QuadPart), 0);
        } catch (const std::bad_alloc&) {
            read = false;
            *reason = "the file of " + std::to_string(size.QuadPart >> 20) + " MB does not fit in this host's memory";
        }
    }
    for (size_t done = 0; read && done < bytes->size();) {
        const DWORD step = DWORD(bytes->size() - done < transferStep ? bytes->size() - done : transferStep);
        DWORD got = 0;
        if (!ReadFile(file, bytes->data() + done, step, &got, nullptr)) {
            read = false;
            *reason = lastReason();
        } else if (got == 0) {
            read = false;
            *reason = "the file became shorter while it was read";
        }
        done += got;
    }
    CloseHandle(file);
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
    if (!destinationWritable(destination, reason)) return false;
    std::wstring stagedName;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        stagedName = besideName(destination, L".tmp");
        file = CreateFileW(stagedName.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        *reason = lastReason();
        return false;
    }
    staged->stagedPath = utf8TextOf(stagedName);
    staged->handle = file;
    // Where the file system cannot mark it, a file left by a program that was
    // ended still has a name that says what it was.
    markForDeletion(file, true);
    return true;
}

bool writeStagedFile(StagedFile* staged, const uint8_t* bytes, size_t size, std::string* reason) {
    if (writeAll(static_cast<HANDLE>(staged->handle), bytes, size)) return true;
    *reason = lastReason();
    discardStagedFile(staged);
    return false;
}

bool finishStagedFile(StagedFile* staged, std::string* reason) {
    HANDLE file = static_cast<HANDLE>(staged->handle);
    bool finished = FlushFileBuffers(file) != 0 && markForDeletion(file, false);
    if (!finished) *reason = lastReason();
    staged->handle = nullptr;
    if (!CloseHandle(file) && finished) {
        finished = false;
        *reason = lastReason();
    }
    if (!finished) discardStagedFile(staged);
    return finished;
}

bool stageFile(const std::string& path, const uint8_t* bytes, size_t size, StagedFile* staged, std::string* reason) {
    return openStagedFile(path, staged, reason) && writeStagedFile(staged, bytes, size, reason) &&
           finishStagedFile(staged, reason);
}

void discardStagedFile(StagedFile* staged) {
    if (staged->handle != nullptr) CloseHandle(static_cast<HANDLE>(staged->handle));
    staged->handle = nullptr;
    if (staged->stagedPath.empty()) return;
    DeleteFileW(wideTextOf(staged->stagedPath).c_str());
    staged->stagedPath.clear();
}

bool commitStagedFiles(std::vector<StagedFile>* files, std::string* error) {
    // Every destination replaced so far keeps its earlier content under a
    // second name (a link, so nothing is copied) until all are in place.
    struct Replaced {
        const StagedFile* file;
        bool existed;
        std::wstring earlier;  // empty when there is no earlier content to keep
    };
    std::vector<Replaced> replaced;
    const bool keepEarlier = files->size() > 1;
    bool committed = true;
    for (StagedFile& staged : *files) {
        const std::wstring destination = wideTextOf(staged.path);
        Replaced step{&staged, GetFileAttributesW(destination.c_str()) != INVALID_FILE_ATTRIBUTES, {}};
        if (keepEarlier && step.existed) {
            step.earlier = besideName(destination, L".old");
            if (!CreateHardLinkW(step.earlier.c_str(), destination.c_str(), nullptr)) step.earlier.clear();
        }
        if (!MoveFileExW(wideTextOf(staged.stagedPath).c_str(), destination.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            *error = staged.path + ": " + replaceFailure(destination);
            if (!step.earlier.empty()) DeleteFileW(step.earlier.c_str());
            committed = false;
            break;
        }
        staged.stagedPath.clear();
        replaced.push_back(step);
    }
    for (StagedFile& staged : *files) discardStagedFile(&staged);
    std::string kept;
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

bool sameFile(const std::string& first, const std::string& second) {
    const std::wstring a = wideTextOf(first), b = wideTextOf(second);
    BY_HANDLE_FILE_INFORMATION one{}, other{};
    if (fileIdentity(a, &one) && fileIdentity(b, &other)) {
        return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber && one.nFileIndexHigh == other.nFileIndexHigh &&
               one.nFileIndexLow == other.nFileIndexLow;
    }
    const std::wstring fullA = fullName(a), fullB = fullName(b);
    return CompareStringOrdinal(fullA.c_str(), int(fullA.size()), fullB.c_str(), int(fullB.size()), TRUE) ==
           CSTR_EQUAL;
}
