// soblen-host with a person's files, run as a program: every failure names
// the file and the reason and leaves every file as it was; a full disk;
// record paths; names in other scripts under the locale the test runs in;
// images too large for the host; and the file layer's own guarantees.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tools/soblen-host/fileAccess.h"
#include "png/pngFiles.h"
#include "testhost/pluginModule.h"
#include "testhost/systemText.h"
#include "tests/module/noisePng.h"
#include "tests/module/programRun.h"

namespace {

using Bytes = std::vector<uint8_t>;
// A folder's files by name, with their bytes; folders have no bytes.
using Snapshot = std::map<std::wstring, Bytes>;

std::wstring hostPath() { return wideTextOf(windowsPathOf(SOBLEN_HOST_PATH)); }
std::wstring modulePath() { return wideTextOf(windowsPathOf(SOBLEN_MODULE_PATH)); }

// Joins with one backslash and looks at neither side, so the right side must be a relative name.
// At least one operand has to be a std::wstring already, since two plain literals would not reach
// this operator; a chain such as photos / L"2026" / L"f.png" works because it groups from the
// left.
std::wstring operator/(const std::wstring& folder, const std::wstring& name) { return folder + L"\\" + name; }

// True for folders as well as files. Any failure to get the attributes reads as absent, whatever
// its reason.
bool present(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The result and the reason of the read are dropped, so a caller that depends on the file being
// there has to check that itself, as the wide name test does for its records.
Bytes fileBytes(const std::wstring& path) {
    Bytes bytes;
    std::string reason;
    readWholeFile(utf8TextOf(path), &bytes, &reason);
    return bytes;
}

// Replaces a file that is there. The ASSERTs end this helper alone and not the test that called
// it, though the test is still marked as failed.
void putFile(const std::wstring& path, const Bytes& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << utf8TextOf(path);
    DWORD written = 0;
    // WriteFile may succeed with fewer bytes than asked, so the count is checked too.
    ASSERT_TRUE(WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size());
    CloseHandle(file);
}

// Removes what is in the folder, at every depth, and keeps the folder itself. A folder that does
// not exist is left at that.
void emptyFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        // Without this the search's own entries would send the recursion into the same folder
        // again and up into its parent, deleting files outside the case.
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder / name;
        // Windows refuses to delete a read-only file, and the read-only output case leaves one
        // behind.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // RemoveDirectoryW takes empty folders alone, so the content has to go first.
            emptyFolder(path);
            RemoveDirectoryW(path.c_str());
        } else {
            DeleteFileW(path.c_str());
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// A folder of the build tree for one case, made empty; one set for each
// locale the test runs in, since those runs may go on at the same time.
std::wstring caseFolder(const std::wstring& name) {
    // An LC_ALL that is unset and one that is empty both lead to the folder "default".
    const char* locale = std::getenv("LC_ALL");
    const std::wstring root = wideTextOf(windowsPathOf(SOBLEN_CLI_FILES_DIR));
    const std::wstring localeRoot = root / wideTextOf(locale != nullptr && *locale != '\0' ? locale : "default");
    // CreateDirectoryW makes one level at a time, so the parents come first. The results are not
    // looked at, because on a later run the folders are already there.
    CreateDirectoryW(root.c_str(), nullptr);
    CreateDirectoryW(localeRoot.c_str(), nullptr);
    const std::wstring folder = localeRoot / name;
    CreateDirectoryW(folder.c_str(), nullptr);
    // A second call with the same name wipes what the first one left. The loops below depend on it
    // to begin each case with nothing from the case before.
    emptyFolder(folder);
    return folder;
}

// Reads one level: a sub-folder is listed by name with no bytes and its content is not followed.
// The map sorts by name, so two snapshots compare equal whatever order the system lists the files
// in.
Snapshot snapshot(const std::wstring& folder) {
    Snapshot files;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return files;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        files[name] = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Bytes{} : fileBytes(folder / name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return files;
}

std::string namesOf(const Snapshot& files) {
    std::string names;
    for (const auto& [name, bytes] : files) names += utf8TextOf(name) + " (" + std::to_string(bytes.size()) + ") ";
    return names;
}

// The same arguments give the same picture, and different seeds tell pictures apart. EXPECT is
// used because an ASSERT cannot stand in a function that returns a value.
Bytes noisePngFile(int32_t rows, int32_t columns, int32_t channels, int32_t bitDepth, uint32_t seed) {
    Bytes bytes;
    std::string reason;
    EXPECT_TRUE(encodePng(noisePng(rows, columns, channels, bitDepth, seed), &bytes, &reason)) << reason;
    return bytes;
}

// soblen-host apply with the module of this build, in the folder.
ProgramRun runApply(const std::wstring& folder, const std::vector<std::wstring>& arguments) {
    // The built module comes first, so a case can add a --plugin of its own: "module missing"
    // does, and the expected message names that later one.
    std::vector<std::wstring> all = {L"apply", L"--plugin", modulePath()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // The program runs in the case's folder, which is what lets the cases give bare names such as
    // in.png and expect them unchanged in the messages.
    ProgramRun run = runProgram(hostPath(), all, folder);
    EXPECT_TRUE(run.started) << run.error;
    return run;
}

// ---- Failures: the file, the reason, and nothing changed ----

struct FailureCase {
    const char* name;
    // Called once in.png is in place and before the first snapshot, so it may read the input, and
    // what it makes counts as the state to be kept.
    void (*prepare)(const std::wstring& folder);
    std::vector<std::wstring> arguments;
    // What follows "soblen-host: ".
    std::string message;
};

// Stands in where in.png is all a case needs, so that the loop can call prepare without testing
// for null.
void nothingMore(const std::wstring&) {}
void aFolder(const std::wstring& folder) { CreateDirectoryW((folder / L"adir").c_str(), nullptr); }
void anOutput(const std::wstring& folder) { putFile(folder / L"out.png", noisePngFile(3, 4, 3, 8, 5)); }
// The attribute is set after the file is written; the other way round the write itself would be
// refused.
void aReadOnlyOutput(const std::wstring& folder) {
    anOutput(folder);
    SetFileAttributesW((folder / L"out.png").c_str(), FILE_ATTRIBUTE_READONLY);
}
void aTextFile(const std::wstring& folder) { putFile(folder / L"notpng.png", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}); }
// Half of in.png: the beginning is that of a real PNG file, so the failure comes from the missing
// rest and not from an unknown format.
void aCutFile(const std::wstring& folder) {
    Bytes bytes = fileBytes(folder / L"in.png");
    bytes.resize(bytes.size() / 2);
    putFile(folder / L"cut.png", bytes);
}

TEST(FileFailures, NameTheFileAndTheReasonAndChangeNothing) {
    const FailureCase cases[] = {
        {"missing input", nothingMore, {L"nosuch.png", L"out.png"}, "nosuch.png: no such file"},
        {"input is a folder", aFolder, {L"adir", L"out.png"}, "adir: is a directory"},
        {"output is a folder", aFolder, {L"in.png", L"adir"}, "adir: is a directory"},
        {"output folder missing", nothingMore, {L"in.png", L"nofolder\\out.png"}, "nofolder\\out.png: no such folder"},
        {"read-only output", aReadOnlyOutput, {L"in.png", L"out.png"}, "out.png: permission denied"},
        {"not a PNG file", aTextFile, {L"notpng.png", L"out.png"}, "notpng.png: "},
        {"truncated", aCutFile, {L"cut.png", L"out.png"}, "cut.png: "},
        {"record names the input", anOutput, {L"--record", L"IN.PNG", L"in.png", L"out.png"},
         "--record IN.PNG names the input image"},
        {"record names the output", anOutput, {L"--record", L".\\out.png", L"in.png", L"out.png"},
         "--record .\\out.png names the output image"},
        {"record folder missing", anOutput, {L"--record", L"nofolder\\r.txt", L"in.png", L"out.png"},
         "nofolder\\r.txt: no such folder; out.png was left as it was"},
        {"record is a folder", aFolder, {L"--record", L"adir", L"in.png", L"out.png"},
         "adir: is a directory; nothing was written"},
        {"replay missing", anOutput, {L"--replay", L"nosuch.txt", L"in.png", L"out.png"}, "nosuch.txt: no such file"},
        {"module missing", anOutput, {L"--plugin", L"nosuch.8bf", L"in.png", L"out.png"},
         "cannot load nosuch.8bf: no such file"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring folder = caseFolder(L"failures");
        putFile(folder / L"in.png", noisePngFile(20, 30, 1, 8, 1));
        c.prepare(folder);
        // Taken after prepare and before the run, so it holds the input, any earlier output and
        // any folder. Equality afterwards also rules out a staged file left behind.
        const Snapshot before = snapshot(folder);
        const ProgramRun run = runApply(folder, c.arguments);
        EXPECT_EQ(run.exitCode, 1u) << run.output;
        const size_t at = run.output.find("soblen-host: " + c.message);
        EXPECT_NE(at, std::string::npos) << run.output;
        // Where only the name is given here, a reason in words follows it.
        const size_t end = run.output.find('\n', at);
        const bool nameOnly = c.message.back() == ' ';
        // The 13 is the length of "soblen-host: ". For "notpng.png: ", 12 characters, the line has
        // to reach at least 13 + 12 + 3 = 28 characters past its start, so some text stands after
        // the name. Messages given in full need no more than their own length.
        EXPECT_GE(end, at + 13 + c.message.size() + (nameOnly ? 3 : 0)) << run.output;
        // A failure that the program can put no words to would show this text, so it must not
        // appear for any of these cases.
        EXPECT_EQ(run.output.find("unknown reason"), std::string::npos) << run.output;
        const Snapshot after = snapshot(folder);
        EXPECT_EQ(after, before) << namesOf(before) << "became " << namesOf(after);
    }
}

// Another program holding the file open without sharing it.
TEST(FileFailures, FilesInUseAreNamedAndLeftAlone) {
    for (const wchar_t* held : {L"in.png", L"out.png"}) {
        SCOPED_TRACE(utf8TextOf(held));
        const std::wstring folder = caseFolder(L"in-use");
        putFile(folder / L"in.png", noisePngFile(20, 30, 1, 8, 1));
        anOutput(folder);
        // The snapshot has to come before the file is held, and the one after the run follows
        // CloseHandle, since fileBytes could not open the held file either.
        const Snapshot before = snapshot(folder);
        // A share mode of 0 turns away every other open while the handle lives, even though this
        // one asks for reading alone. The same handle thus blocks reading in.png in one round and
        // replacing out.png in the other.
        HANDLE file = CreateFileW((folder / held).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        const ProgramRun run = runApply(folder, {L"in.png", L"out.png"});
        CloseHandle(file);
        EXPECT_EQ(run.exitCode, 1u) << run.output;
        EXPECT_NE(run.output.find("soblen-host: " + utf8TextOf(held) + ": in use by another program"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(snapshot(folder), before);
    }
}

// ---- Names Windows folds onto another file, and names of devices ----

// PHOTO.PNG, "photo.png." and "photo.png " reach photo.png; a person who
// wrote them meant a file of that name, not the one that is there.
TEST(FileFailures, ANameFoldedOntoAnotherFileIsRefused) {
    // Windows compares names without regard to case and drops dots and spaces at the end, so
    // "RESULT.png . " comes down to RESULT.png and reaches result.png. The existing name is a
    // plain string because it is compared with the program's output.
    const struct {
        const wchar_t* given;
        const char* existing;
    } cases[] = {
        {L"PHOTO.PNG", "photo.png"},   {L"Photo.png", "photo.png"},   {L"photo.png.", "photo.png"},
        {L"photo.png..", "photo.png"}, {L"result.png ", "result.png"}, {L"RESULT.png . ", "result.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8TextOf(c.given));
        const std::wstring folder = caseFolder(L"folded");
        putFile(folder / L"photo.png", noisePngFile(20, 30, 3, 8, 1));
        // A second picture apart from the input: the cases that fold onto photo.png hit the input
        // itself, those that fold onto result.png an unrelated file, and both have to be refused.
        putFile(folder / L"result.png", noisePngFile(10, 10, 3, 8, 2));
        const Snapshot before = snapshot(folder);
        const ProgramRun run = runApply(folder, {L"photo.png", c.given});
        EXPECT_EQ(run.exitCode, 1u) << run.output;
        EXPECT_NE(run.output.find("soblen-host: " + utf8TextOf(c.given) + ": names the existing file " + c.existing),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("to overwrite it, give its own name"), std::string::npos) << run.output;
        EXPECT_EQ(snapshot(folder), before) << namesOf(snapshot(folder));
    }
    // Its own name overwrites it, the input too.
    const std::wstring folder = caseFolder(L"folded");
    // Kept for the comparison at the end: the run reads and writes the same file, so the write
    // shows in bytes that differ from these.
    const Bytes input = noisePngFile(20, 30, 3, 8, 1);
    putFile(folder / L"photo.png", input);
    const ProgramRun run = runApply(folder, {L"photo.png", L"photo.png"});
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(fileBytes(folder / L"photo.png"), input);
}

// The reserved names count with an extension, in any case of letters and inside a sub-folder, and
// the message gives the bare device in capitals: "sub\Com1.png" is reported as COM1. Inputs,
// outputs, records and output folders are each tried.
TEST(FileFailures, DeviceNamesAreNamedAsSuch) {
    const struct {
        std::vector<std::wstring> arguments;
        const char* message;
    } cases[] = {
        {{L"CON.png", L"out.png"}, "CON.png: is a device name on Windows (CON), not a file"},
        {{L"in.png", L"aux.png"}, "aux.png: is a device name on Windows (AUX), not a file"},
        {{L"in.png", L"nul"}, "nul: is a device name on Windows (NUL), not a file"},
        {{L"in.png", L"sub\\Com1.png"}, "sub\\Com1.png: is a device name on Windows (COM1), not a file"},
        {{L"--record", L"prn.txt", L"in.png", L"out.png"}, "prn.txt: is a device name on Windows (PRN)"},
        {{L"in.png", L"--out-dir", L"lpt1"}, "--out-dir lpt1: is a device name on Windows (LPT1)"},
        // Under Wine, the system's own devices by their paths.
        {{L"Z:\\dev\\null", L"out.png"}, "Z:\\dev\\null: is not a file on a disk (a device or a pipe)"},
        {{L"in.png", L"Z:\\dev\\full"}, "Z:\\dev\\full: is not a file on a disk (a device or a pipe)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const std::wstring folder = caseFolder(L"devices");
        putFile(folder / L"in.png", noisePngFile(20, 30, 1, 8, 1));
        // The sub-folder exists, so the refusal of sub\Com1.png comes from the name and not from a
        // missing folder.
        CreateDirectoryW((folder / L"sub").c_str(), nullptr);
        const Snapshot before = snapshot(folder);
        const ProgramRun run = runApply(folder, c.arguments);
        EXPECT_EQ(run.exitCode, 1u) << run.output;
        EXPECT_NE(run.output.find("soblen-host: " + std::string(c.message)), std::string::npos) << run.output;
        // The refusal must be put in the program's own words and not passed on as a bare error
        // from the system.
        EXPECT_EQ(run.output.find("system error"), std::string::npos) << run.output;
        EXPECT_EQ(snapshot(folder), before) << namesOf(snapshot(folder));
    }
}

// ---- Many files in one run ----

// A folder of pictures as a person has it: several layouts, a sub-folder,
// a file that is no PNG and one cut short.
struct PhotoFolder {
    std::wstring root;
    std::vector<std::wstring> good;  // relative to root\\photos
};

// Makes six PNG names directly in photos, five good and one cut, and a seventh inside 2026. The
// counts in the batch tests rest on this: 6 files without --recursive, 7 with it. A picture added
// here changes them all.
PhotoFolder photoFolder(const std::wstring& name) {
    PhotoFolder f{caseFolder(name), {}};
    const std::wstring photos = f.root / L"photos";
    CreateDirectoryW(photos.c_str(), nullptr);
    CreateDirectoryW((photos / L"2026").c_str(), nullptr);
    const struct {
        const wchar_t* name;
        int32_t channels, bitDepth;
    } pictures[] = {{L"a.png", 3, 8}, {L"b.PNG", 1, 16}, {L"c.png", 4, 8}, {L"写真.png", 3, 16}, {L"e.png", 2, 8}};
    uint32_t seed = 1;
    for (const auto& p : pictures) {
        // Each picture gets its own seed, so an output written under another picture's name cannot
        // pass for the right one.
        putFile(photos / p.name, noisePngFile(23, 31, p.channels, p.bitDepth, seed++));
        f.good.push_back(p.name);
    }
    putFile(photos / L"2026" / L"f.png", noisePngFile(17, 19, 3, 8, 9));
    // Left out of f.good, so it is not among the expected results. The name sorts between c.png
    // and e.png, which the stop-on-error test needs.
    Bytes cut = noisePngFile(23, 31, 3, 8, 10);
    cut.resize(cut.size() / 2);
    putFile(photos / L"d-cut.png", cut);
    putFile(photos / L"notes.txt", Bytes{'h', 'i'});
    return f;
}

// Counts line ends, so a last line without one is not counted.
size_t linesOf(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

TEST(Batch, FiltersEveryFileAsOneAtATimeAndGoesOnAfterABadOne) {
    const PhotoFolder f = photoFolder(L"batch");
    const std::wstring photos = f.root / L"photos";
    // One at a time, the reference.
    std::map<std::wstring, Bytes> expected;
    for (const std::wstring& name : f.good) {
        // Each turn overwrites one.png by its own name, which is allowed, and its bytes are read
        // before the next turn replaces them.
        const ProgramRun one = runApply(f.root, {L"--amount", L"2", L"--weight", L"10", photos / name, L"one.png"});
        ASSERT_EQ(one.exitCode, 0u) << one.output;
        expected[name] = fileBytes(f.root / L"one.png");
    }
    const Snapshot inputs = snapshot(photos);
    // One job and four have to give the same files and the same summary, so the threads may affect
    // neither.
    for (const wchar_t* jobs : {L"1", L"4"}) {
        SCOPED_TRACE(utf8TextOf(jobs) + " jobs");
        const std::wstring out = f.root / (std::wstring(L"out-") + jobs);
        const ProgramRun run =
            runApply(f.root, {L"--amount", L"2", L"--weight", L"10", L"--jobs", jobs, L"photos", L"--out-dir", out});
        // One failed file makes the whole run end with 1, although the five others were written.
        EXPECT_EQ(run.exitCode, 1u) << run.output;
        EXPECT_NE(run.output.find("soblen-host: photos\\d-cut.png: truncated"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("soblen-host: 6 files: 5 done, 1 failed, 0 skipped in "), std::string::npos)
            << run.output;
        // One plain line per file and the summary, no redrawing.
        EXPECT_EQ(linesOf(run.output), 7u) << run.output;
        // Looks at each carriage return in turn and wants a line feed right after it. For one at
        // the very end, index at + 1 is the string's size, which reads as a null character and so
        // fails the check without leaving the string.
        for (size_t at = run.output.find('\r'); at != std::string::npos; at = run.output.find('\r', at + 1)) {
            EXPECT_EQ(run.output[at + 1], '\n') << "a line ends as text mode ends it, none is drawn over";
        }
        // The outputs keep their inputs' names. The cut file, the text file and the sub-folder
        // have no place in the map, so a partial output or a folder made without --recursive
        // breaks the equality.
        Snapshot written;
        for (const auto& [name, bytes] : expected) written[name] = bytes;
        EXPECT_EQ(snapshot(out), written) << namesOf(snapshot(out));
        EXPECT_EQ(snapshot(photos), inputs);
    }
    // Files and folders together, the sub-folder kept.
    const std::wstring out = f.root / L"out-recursive";
    // photos\a.png is reached twice, through its folder and by itself, and both would become a.png
    // in the output folder. The run is refused before it writes, which the missing a.png shows.
    const ProgramRun run = runApply(f.root, {L"--recursive", L"--quiet", L"photos", L"photos\\a.png", L"--out-dir", out});
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    EXPECT_NE(run.output.find("would both be written to"), std::string::npos) << run.output;
    EXPECT_FALSE(present(out / L"a.png"));
    const ProgramRun recursive = runApply(f.root, {L"--recursive", L"--quiet", L"photos", L"--out-dir", out});
    EXPECT_EQ(recursive.exitCode, 1u) << recursive.output;
    // With --quiet the lines for finished files and the summary go, and the one line left is the
    // error for d-cut.png.
    EXPECT_EQ(linesOf(recursive.output), 1u) << "errors only: " << recursive.output;
    EXPECT_TRUE(present(out / L"2026" / L"f.png"));
    // Five pictures and the folder 2026, which the snapshot counts as one entry.
    EXPECT_EQ(snapshot(out).size(), 6u) << namesOf(snapshot(out));
}

// A single job makes the counts certain: with more, files after the bad one could already be under
// way when it fails.
TEST(Batch, StopOnErrorStopsAtTheFirstFailure) {
    const PhotoFolder f = photoFolder(L"batch-stop");
    const ProgramRun run =
        runApply(f.root, {L"--stop-on-error", L"--jobs", L"1", L"photos", L"--out-dir", L"out"});
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    // In name order a, b, c come before d-cut, and nothing after it starts.
    EXPECT_NE(run.output.find("6 files: 3 done, 1 failed, 2 skipped"), std::string::npos) << run.output;
    const Snapshot out = snapshot(f.root / L"out");
    // Of the six files a.png, b.PNG and c.png are done, d-cut.png fails, and e.png and the picture
    // with the Japanese name are skipped, so three outputs exist.
    EXPECT_EQ(out.size(), 3u) << namesOf(out);
    EXPECT_EQ(out.count(L"e.png"), 0u);
}

TEST(Batch, RefusesAnOutputFolderThatWouldOverwriteAnInput) {
    const PhotoFolder f = photoFolder(L"batch-overwrite");
    const Snapshot before = snapshot(f.root / L"photos");
    // Three ways to write the same folder: its own name, a relative path in other letter case, and
    // a path that goes down and up again. Comparing the text of the paths would miss the last two.
    for (const std::vector<std::wstring>& arguments :
         {std::vector<std::wstring>{L"photos", L"--out-dir", L"photos"},
          std::vector<std::wstring>{L"photos\\a.png", L"--out-dir", L".\\PHOTOS"},
          std::vector<std::wstring>{L"--recursive", L"photos", L"--out-dir", L"photos\\..\\photos\\2026\\.."}}) {
        SCOPED_TRACE(utf8TextOf(arguments[arguments.size() - 1]));
        const ProgramRun run = runApply(f.root, arguments);
        EXPECT_EQ(run.exitCode, 1u) << run.output;
        EXPECT_NE(run.output.find("over an input; choose a folder apart from the inputs; no file was written"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(snapshot(f.root / L"photos"), before);
    }
    // A folder inside the inputs' is apart from them, and not taken as input.
    const ProgramRun inside = runApply(f.root, {L"--recursive", L"photos", L"--out-dir", L"photos\\filtered"});
    EXPECT_EQ(inside.exitCode, 1u) << inside.output;
    EXPECT_NE(inside.output.find("7 files: 6 done, 1 failed"), std::string::npos) << inside.output;
    // The second run finds the first one's six results inside the input folder. Had they been
    // taken as inputs, the count would be 13 instead of 7.
    const ProgramRun again = runApply(f.root, {L"--recursive", L"photos", L"--out-dir", L"photos\\filtered"});
    EXPECT_NE(again.output.find("7 files: 6 done, 1 failed"), std::string::npos) << again.output;
}

// ---- Names in other scripts ----

// Under a code page without these letters, a name given through it would
// lose them ("cāt" would become "cat", the file beside it); through the
// wide interface every name reaches its own file.
TEST(WideNames, ReachTheirOwnFilesUnderAnyLocale) {
    // Letters from several scripts, so that no single Windows code page holds all of the names.
    const std::wstring names[] = {L"cāt.png", L"çàfé-Ñ.png", L"猫の画像.png", L"Ελλάδα-мир-日本-ā.png"};
    const std::wstring folder = caseFolder(L"wide-names");
    const Bytes input = noisePngFile(20, 30, 3, 8, 2);
    const Bytes other = noisePngFile(20, 30, 3, 8, 3);
    putFile(folder / L"in.png", input);
    // cat.png and cafe-N.png are the names that two of the others would shrink to without their
    // accents. Their pixels differ from the input's, so reading or overwriting either by mistake
    // changes a result that is checked.
    putFile(folder / L"cat.png", other);
    putFile(folder / L"cafe-N.png", other);
    const ProgramRun reference = runApply(folder, {L"--amount", L"2", L"in.png", L"reference.png"});
    ASSERT_EQ(reference.exitCode, 0u) << reference.output;
    const Bytes expected = fileBytes(folder / L"reference.png");
    // Begins with the files there now and grows with each name by the source, the output and the
    // record, so the comparison at the end covers the whole folder.
    Snapshot expectedFiles = snapshot(folder);
    for (const std::wstring& name : names) {
        SCOPED_TRACE(utf8TextOf(name));
        // The input carries the same letters as the output, so reading, writing and recording all
        // go through such a name.
        const std::wstring source = L"in-" + name;
        putFile(folder / source, input);
        const ProgramRun run = runApply(folder, {L"--amount", L"2", L"--record", name + L".txt", source, name});
        EXPECT_EQ(run.exitCode, 0u) << run.output;
        // A search that may match at position 0 alone: the line has to begin with the name. The
        // size is given as width by height, while noisePngFile takes rows first, hence 30 x 20 for
        // (20, 30).
        EXPECT_EQ(run.output.rfind(utf8TextOf(name) + ": 30 x 20 RGB", 0), 0u) << run.output;
        EXPECT_EQ(fileBytes(folder / name), expected);
        EXPECT_FALSE(fileBytes(folder / (name + L".txt")).empty());
        expectedFiles[source] = input;
        expectedFiles[name] = expected;
        // The record's text is not known beforehand, so it is taken from the file; that it is not
        // empty was checked above.
        expectedFiles[name + L".txt"] = fileBytes(folder / (name + L".txt"));
    }
    // Nothing else was made or changed: no name lost letters.
    EXPECT_EQ(snapshot(folder), expectedFiles) << namesOf(snapshot(folder));

    // A missing file under such a name is named as given.
    const ProgramRun missing = runApply(folder, {L"無い-ā.png", L"out.png"});
    EXPECT_EQ(missing.exitCode, 1u);
    EXPECT_NE(missing.output.find("soblen-host: " + utf8TextOf(L"無い-ā.png") + ": no such file"), std::string::npos)
        << missing.output;
}

// ---- A full disk ----

// A small filesystem that the test's wrapper mounted for it; its cases
// skip, saying why, when it could not.
std::wstring smallDisk() {
    // Unset and empty both give an empty path, which the tests take as the sign to skip.
    const char* path = std::getenv("SOBLEN_SMALL_DISK");
    return path != nullptr && *path != '\0' ? wideTextOf(windowsPathOf(path)) : std::wstring();
}

// If the call fails the value stays 0 from its initialisation, and fillDisk then stops at its
// first ASSERT.
uint64_t freeBytes(const std::wstring& folder) {
    ULARGE_INTEGER available{};
    GetDiskFreeSpaceExW((folder + L"\\").c_str(), &available, nullptr, nullptr);
    return available.QuadPart;
}

// Fills the disk until `left` bytes are free.
void fillDisk(const std::wstring& disk, uint64_t left) {
    const uint64_t free = freeBytes(disk);
    // Guards the subtraction below: the numbers are unsigned, and with less free than asked for
    // the difference would wrap to a huge size.
    ASSERT_GT(free, left);
    putFile(disk / L"filler", Bytes(size_t(free - left), 0x5A));
    // The filesystem hands out whole blocks, so a little less than asked may be left, which does
    // no harm; more could let the write under test succeed.
    ASSERT_LE(freeBytes(disk), left);
}

// What stands at the output's path before the run: nothing, another picture, or the input itself.
enum class Output { absent, present, input };

struct FullDiskCase {
    const char* name;
    int32_t bitDepth;
    Output output;
};

class FullDisk : public testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, LeavesTheOutputAsItWas) {
    const std::wstring disk = smallDisk();
    if (disk.empty()) {
        const char* reason = std::getenv("SOBLEN_SMALL_DISK_REASON");
        GTEST_SKIP() << "no small filesystem: " << (reason != nullptr ? reason : "the test ran without its wrapper");
    }
    const FullDiskCase& c = GetParam();
    // The cases share one disk, so each empties it at the start, in case an earlier one stopped
    // halfway, and again at the end.
    emptyFolder(disk);
    const std::wstring outside = caseFolder(L"full-disk");
    const Bytes input = noisePngFile(60, 80, 1, c.bitDepth, 4);
    // The input lies on the small disk just when it is also the output. Otherwise it stays
    // outside, so that the one thing to run out of room is the writing.
    const std::wstring inputPath = c.output == Output::input ? disk / L"in.png" : outside / L"in.png";
    putFile(inputPath, input);
    const std::wstring outputName = c.output == Output::input ? L"in.png" : L"out.png";
    const std::wstring outputPath = disk / outputName;
    if (c.output == Output::present) putFile(outputPath, noisePngFile(10, 10, 1, c.bitDepth, 6));
    // Room for less than the result, which holds noise and barely compresses.
    fillDisk(disk, input.size() / 4);
    // Includes the filler, so the check afterwards also shows that no staged part of the result
    // stayed on the disk.
    const Snapshot before = snapshot(disk);

    const ProgramRun run = runApply(disk, {inputPath, outputPath});
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    EXPECT_NE(run.output.find("soblen-host: " + utf8TextOf(outputPath) + ": disk full"), std::string::npos)
        << run.output;
    EXPECT_EQ(snapshot(disk), before) << namesOf(snapshot(disk));

    // With room again, the same run succeeds: the disk was all that failed.
    DeleteFileW((disk / L"filler").c_str());
    const ProgramRun again = runApply(disk, {inputPath, outputPath});
    EXPECT_EQ(again.exitCode, 0u) << again.output;
    // Where there was an output before, the new bytes must differ from it; where there was none,
    // they are compared with an empty list, so the file must exist and hold something.
    EXPECT_NE(fileBytes(outputPath), before.count(outputName) ? before.at(outputName) : Bytes{});
    emptyFolder(disk);
}

// Both bit depths with each of the three states of the output. The names become part of the test
// names, so they have to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FullDisk,
                         testing::Values(FullDiskCase{"Gray8OutputAbsent", 8, Output::absent},
                                         FullDiskCase{"Gray8OutputPresent", 8, Output::present},
                                         FullDiskCase{"Gray8OutputIsInput", 8, Output::input},
                                         FullDiskCase{"Gray16OutputAbsent", 16, Output::absent},
                                         FullDiskCase{"Gray16OutputPresent", 16, Output::present},
                                         FullDiskCase{"Gray16OutputIsInput", 16, Output::input}),
                         [](const testing::TestParamInfo<FullDiskCase>& info) { return info.param.name; });

// The image fits and the record does not: neither is put in place.
TEST(FullDiskRecord, NeitherFileIsReplaced) {
    const std::wstring disk = smallDisk();
    if (disk.empty()) GTEST_SKIP() << "no small filesystem";
    emptyFolder(disk);
    const std::wstring outside = caseFolder(L"full-disk-record");
    putFile(outside / L"in.png", noisePngFile(60, 80, 1, 8, 4));
    // A run outside the small disk first, to learn how large the result is; the free space is
    // measured out from that.
    const ProgramRun reference = runApply(outside, {L"in.png", L"reference.png"});
    ASSERT_EQ(reference.exitCode, 0u) << reference.output;
    const uint64_t resultSize = fileBytes(outside / L"reference.png").size();
    putFile(disk / L"out.png", noisePngFile(10, 10, 1, 8, 6));
    // An earlier record, so that both destinations have content to lose.
    putFile(disk / L"r.txt", Bytes{'#', '\n'});
    // Whole blocks for the staged image, none for the staged record.
    const uint64_t block = 4096;
    // Rounds up to whole blocks: a result of 4900 bytes gives (4900 + 4095) / 4096 = 2 blocks, or
    // 8192 bytes. The exact size would not do, since a file occupies full blocks.
    fillDisk(disk, (resultSize + block - 1) / block * block);
    const Snapshot before = snapshot(disk);
    const ProgramRun run = runApply(disk, {L"--record", L"r.txt", outside / L"in.png", L"out.png"});
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    // The record is the file that fails, yet the message has to speak of the image too, because
    // its finished result is thrown away.
    EXPECT_NE(run.output.find("soblen-host: r.txt: disk full; out.png was left as it was"), std::string::npos)
        << run.output;
    EXPECT_EQ(snapshot(disk), before) << namesOf(snapshot(disk));
    emptyFolder(disk);
}

// ---- Images too large for the host ----

// A file that promises a 32767 x 32767 image and holds only as many bytes
// of image data as deflate could make it from: the host must refuse it from
// its header, before decoding, with what the run would hold (the document,
// the run's output and the module's quarter, the process's own). The 32-bit
// host is given RGBA of 8-bit samples, the 64-bit host RGBA of 16-bit ones.
Bytes hugePng(uint8_t bitDepth, uint8_t colourType, size_t imageDataBytes) {
    // PNG stores its numbers with the highest byte first, so 32767 is written as 0, 0, 127, 255.
    auto bigEndian = [](Bytes& out, uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
    };
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length in front counts the data alone, while the checksum covers the four letters of the
    // type as well; that is why the two are joined in body first.
    auto chunk = [&](const char* type, const Bytes& data) {
        Bytes body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        bigEndian(file, uint32_t(data.size()));
        file.insert(file.end(), body.begin(), body.end());
        bigEndian(file, pngCrc(body.data(), body.size()));
    };
    Bytes header;
    bigEndian(header, 32767);
    bigEndian(header, 32767);
    header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});
    chunk("IHDR", header);
    // Zeros do not make a valid compressed stream, so a host that went on to decode would fail
    // with some other message than the one expected.
    chunk("IDAT", Bytes(imageDataBytes, 0));
    chunk("IEND", {});
    return file;
}

TEST(LargeImages, AreRefusedWithTheMemoryTheyNeed) {
    MEMORYSTATUSEX memory{};
    // GlobalMemoryStatusEx fails unless the structure's size is filled in beforehand.
    memory.dwLength = sizeof memory;
    ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
    const bool wide = sizeof(void*) == 8;
    // The cast comes first because the product passes 32 bits: four samples of one byte for each
    // pixel make 4,294,705,156 bytes, twice that with 16-bit samples.
    const uint64_t document = uint64_t(32767) * 32767 * 4 * (wide ? 2 : 1);
    // Deflate reaches at most about 1032 to 1. For the 8-bit document that takes 4,161,537 bytes
    // of image data, so the file stays near 4 MB and yet cannot be dismissed as too short for its
    // size.
    const Bytes file = hugePng(wide ? 16 : 8, 6, size_t(document / 1032 + 1));
    const uint64_t need = document * 2 + document / 4 + (uint64_t(32) << 20);
    // With that much memory the 64-bit host would be right to go on. The 32-bit one is not let
    // off, as over 9 GB exceeds what any 32-bit process can address.
    if (wide && memory.ullTotalPhys >= need) GTEST_SKIP() << "this computer could hold the image";
    const std::wstring folder = caseFolder(L"large");
    putFile(folder / L"huge.png", file);
    const ProgramRun run = runApply(folder, {L"huge.png", L"out.png"});
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    const std::string limit = wide ? "more than this computer's memory" : "more than this 32-bit host can address";
    // The megabytes are rounded up: the 8-bit image needs 9,696,641,033 bytes, which is a little
    // over 9247 MB and is reported as 9248. The formula for need has to match the host's own, or
    // the text will not be found.
    EXPECT_NE(run.output.find("soblen-host: huge.png: image of 32767 x 32767 needs " +
                              std::to_string((need + (1 << 20) - 1) >> 20) + " MB, " + limit),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(present(folder / L"out.png"));
}

// A 32-bit host gets the 4 GB address space of a 64-bit system only when
// its file says it can use addresses above 2 GB.
TEST(LargeImages, The32BitHostIsLargeAddressAware) {
    if (sizeof(void*) == 8) GTEST_SKIP() << "a 64-bit host";
    const Bytes program = fileBytes(hostPath());
    // Makes sure that the four bytes at 0x3C are inside the file before they are read; the ASSERT
    // on peOffset does the same for the header they point to.
    ASSERT_GT(program.size(), 0x100u);
    uint32_t peOffset = 0;
    std::memcpy(&peOffset, &program[0x3C], sizeof peOffset);
    ASSERT_LT(size_t(peOffset) + 24, program.size());
    uint16_t characteristics = 0;
    // The offset leads to the four-byte signature, and the flags are the last two bytes of the
    // 20-byte file header after it: 4 + 18 = 22.
    std::memcpy(&characteristics, &program[peOffset + 22], sizeof characteristics);
    EXPECT_TRUE(characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE);
}

// ---- The file layer ----

// When a later file cannot be put in place, the earlier ones get their
// content back and nothing staged is left.
TEST(StagedFiles, ACommitThatFailsPutsBackWhatItReplaced) {
    const std::wstring folder = caseFolder(L"commit");
    const std::string first = utf8TextOf(folder / L"first.png");
    const std::string second = utf8TextOf(folder / L"second.txt");
    // The first destination has content to put back and the second does not exist yet, so both
    // kinds pass through one commit.
    putFile(folder / L"first.png", Bytes{'o', 'l', 'd'});
    std::vector<StagedFile> staged(2);
    std::string reason;
    const Bytes one = {'n', 'e', 'w', '1'}, two = {'n', 'e', 'w', '2'};
    // Staging leaves the destination alone; commitStagedFiles is what replaces it. This gap is
    // where the test puts the folder in the way of the second file.
    ASSERT_TRUE(stageFile(first, one.data(), one.size(), &staged[0], &reason)) << reason;
    ASSERT_TRUE(stageFile(second, two.data(), two.size(), &staged[1], &reason)) << reason;
    // The second destination becomes a folder after staging.
    ASSERT_TRUE(CreateDirectoryW((folder / L"second.txt").c_str(), nullptr));
    std::string error;
    EXPECT_FALSE(commitStagedFiles(&staged, &error));
    // The message has to begin with the path that failed, here the second, and not with the first,
    // whose replacement had to be undone.
    EXPECT_EQ(error.rfind(second + ": ", 0), 0u) << error;
    EXPECT_NE(error.find("no file was changed"), std::string::npos) << error;
    // The folder that was put in the way appears with no bytes. The exact match also means that
    // neither the new content nor any staged or backup file is left.
    const Snapshot expected = {{L"first.png", Bytes{'o', 'l', 'd'}}, {L"second.txt", Bytes{}}};
    EXPECT_EQ(snapshot(folder), expected) << namesOf(snapshot(folder));

    RemoveDirectoryW((folder / L"second.txt").c_str());
    // Both files are staged anew, since the failed commit left nothing to use again. This time no
    // folder is in the way, and the first file is replaced while the second is created.
    ASSERT_TRUE(stageFile(first, one.data(), one.size(), &staged[0], &reason)) << reason;
    ASSERT_TRUE(stageFile(second, two.data(), two.size(), &staged[1], &reason)) << reason;
    EXPECT_TRUE(commitStagedFiles(&staged, &error)) << error;
    const Snapshot committed = {{L"first.png", one}, {L"second.txt", two}};
    EXPECT_EQ(snapshot(folder), committed) << namesOf(snapshot(folder));
}

TEST(StagedFiles, SameFileByAnyName) {
    const std::wstring folder = caseFolder(L"same-file");
    putFile(folder / L"a.png", Bytes{1});
    putFile(folder / L"b.png", Bytes{2});
    // A hard link is a second name for the same file, which no comparison of paths can tell; the
    // files themselves have to be asked.
    ASSERT_TRUE(CreateHardLinkW((folder / L"link.png").c_str(), (folder / L"a.png").c_str(), nullptr));
    const std::string f = utf8TextOf(folder) + "\\";
    // The folder x does not exist, so ".\x\..\a.png" has to be resolved as text. new.png does not
    // exist either: two such names are the same when they differ in letter case alone, and an
    // existing file never equals a missing one.
    const struct {
        std::string first, second;
        bool same;
    } cases[] = {
        {f + "a.png", f + "a.png", true},         {f + "a.png", f + "A.PNG", true},
        {f + "a.png", f + ".\\x\\..\\a.png", true}, {f + "a.png", f + "link.png", true},
        {f + "a.png", f + "b.png", false},        {f + "new.png", f + "NEW.png", true},
        {f + "new.png", f + "new2.png", false},   {f + "a.png", f + "new.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first + " and " + c.second);
        EXPECT_EQ(sameFile(c.first, c.second), c.same);
    }
}

}  // namespace
