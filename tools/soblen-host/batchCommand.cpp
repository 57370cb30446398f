/*
 * Turns the apply options into pairs of input and output paths and filters them on several
 * threads, the calling one included. The whole plan is made and checked before the module is
 * loaded, and the sub-folders are created after that, so a bad plan or module ends the run before
 * any image is filtered. The threads then take jobs from one shared counter, with the module, its
 * memory budget and the counts in common. Once they are joined, the counts decide the summary and
 * the exit code.
 */
#include "tools/soblen-host/batchCommand.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <thread>

#include "tools/soblen-host/applyCommand.h"
#include "tools/soblen-host/batchProgress.h"
#include "tools/soblen-host/console.h"
#include "tools/soblen-host/fileAccess.h"
#include "tools/soblen-host/fileNames.h"
#include "tools/soblen-host/hostMachine.h"

namespace {

// The ending is compared in lower case, so A.PNG counts too. The cast matters because tolower is
// undefined for a negative char, which a byte of a non-ASCII name can be.
bool isPngName(const std::string& name) {
    if (name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    for (char& c : end) c = char(std::tolower(static_cast<unsigned char>(c)));
    return end == ".png";
}

std::string joined(const std::string& folder, const std::string& name) {
    const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    return folder + (separated ? "" : "\\") + name;
}

// What stays the same through the whole recursion; the two lists belong to the caller of planJobs.
struct Planner {
    const ApplyOptions& options;
    std::string outKey;
    std::vector<FileJob>* jobs;
    std::vector<std::string>* folders;
};

// Goes depth first and appends to the planner's lists. A sub-folder is listed before its own
// contents are walked, so creating the folders in list order makes each parent first; it is listed
// even if no PNG turns up in it.
bool walkFolder(Planner& planner, const std::string& folder, const std::string& outFolder, std::string* error) {
    std::vector<FolderEntry> entries;
    std::string reason;
    if (!listFolder(folder, &entries, &reason)) {
        *error = folder + ": " + reason;
        return false;
    }
    for (const FolderEntry& entry : entries) {
        const std::string path = joined(folder, entry.name);
        if (!entry.folder) {
            if (isPngName(entry.name)) planner.jobs->push_back(FileJob{path, joined(outFolder, entry.name)});
            continue;
        }
        // The output folder may lie inside an input folder; walking into it would take earlier
        // results as new inputs.
        if (!planner.options.recursive || fileKey(path) == planner.outKey) continue;
        const std::string subFolder = joined(outFolder, entry.name);
        planner.folders->push_back(subFolder);
        if (!walkFolder(planner, path, subFolder, error)) return false;
    }
    return true;
}

}  // namespace

bool planJobs(const ApplyOptions& options, std::vector<FileJob>* jobs, std::vector<std::string>* folders,
              std::string* error) {
    jobs->clear();
    folders->clear();
    Planner planner{options, fileKey(options.outDir), jobs, folders};
    for (const std::string& input : options.inputs) {
        if (isFolder(input)) {
            const size_t before = jobs->size();
            if (!walkFolder(planner, input, options.outDir, error)) return false;
            // Compared for this input alone, so an empty folder is an error even when other inputs
            // brought files.
            if (jobs->size() == before) {
                *error = input + ": no PNG files in the folder" +
                         (options.recursive ? std::string() : " (--recursive takes its sub-folders too)");
                return false;
            }
        } else {
            // A file named directly is taken whatever its ending. Its folder is dropped, so
            // a\x.png and b\x.png both aim at x.png in the output folder and are refused below.
            jobs->push_back(FileJob{input, joined(options.outDir, lastNameOf(input))});
        }
    }
    // Gathered in full before the first output is checked, as an output may hit the input of a
    // later job.
    std::set<std::string> inputKeys;
    for (const FileJob& job : *jobs) inputKeys.insert(fileKey(job.input));
    std::map<std::string, const FileJob*> outputs;
    for (const FileJob& job : *jobs) {
        const std::string key = fileKey(job.output);
        if (inputKeys.count(key) != 0) {
            *error = "--out-dir " + options.outDir + " would write " + job.output +
                     " over an input; choose a folder apart from the inputs";
            return false;
        }
        // emplace keeps an existing entry, so on a clash first still leads to the earlier job. The
        // stored pointers hold because jobs no longer grows.
        const auto [first, isNew] = outputs.emplace(key, &job);
        if (!isNew) {
            *error = first->second->input + " and " + job.input + " would both be written to " + job.output;
            return false;
        }
    }
    return true;
}

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Files at once by default: enough that one file's reading and decoding,
// which take one core, overlap the others' module runs and writing.
int32_t defaultJobs() {
    // hardware_concurrency may return 0 when the number is unknown, which the lower bound turns
    // into 1; 6 gives 3, and 16 or more gives 8.
    return int32_t(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 8u));
}

// The run's counts, and what is shown; every field under lock.
struct BatchState {
    std::mutex lock;
    // Index of the first job not yet taken; it only grows, so no job is run twice.
    size_t next = 0;
    int32_t done = 0;
    int32_t failed = 0;
    // Set by a failure under stopOnError; the other threads see it when they come for their next
    // file.
    bool stopped = false;
    BatchProgress progress;
    // The progress line as drawn, and when.
    std::string shown;
    Clock::time_point drawnAt;
    Clock::time_point start = Clock::now();
};

struct Display {
    bool terminal;
    bool quiet;
};

// Blanks out as many columns as the last line had characters. The caller holds the lock, as for
// the two functions below.
void clearLine(BatchState& state) {
    if (state.shown.empty()) return;
    std::fprintf(stderr, "\r%*s\r", int(state.shown.size()), "");
    state.shown.clear();
}

// At most five times a second, unless forced.
void drawProgress(const Display& display, BatchState& state, bool forced) {
    if (!display.terminal || display.quiet) return;
    const Clock::time_point now = Clock::now();
    if (!forced && now - state.drawnAt < std::chrono::milliseconds(200)) return;
    state.drawnAt = now;
    state.progress.elapsedSeconds = secondsSince(state.start);
    const std::string line = progressLineText(state.progress);
    // A shorter line would leave the old one's tail: 40 characters followed by 35 need 5 blanks.
    // The line is then written again so that the cursor ends behind its text.
    const int pad = state.shown.size() > line.size() ? int(state.shown.size() - line.size()) : 0;
    std::fprintf(stderr, "\r%s%*s", line.c_str(), pad, "");
    if (pad > 0) std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
    state.shown = line;
}

// The progress line goes first, since both streams may share one terminal and the text would
// otherwise run into it.
void printLine(BatchState& state, FILE* stream, const std::string& text) {
    clearLine(state);
    std::fprintf(stream, "%s\n", text.c_str());
    std::fflush(stream);
}

// The body of each thread. The lock is held to take a job and to report its end, but not during
// applyToFile, so files overlap and the progress callback can take the lock itself.
void runFiles(const ApplyOptions& options, const std::vector<FileJob>& jobs, ModuleRun& run, const Display& display,
              BatchState& state) {
    for (;;) {
        size_t index = 0;
        {
            const std::lock_guard<std::mutex> hold(state.lock);
            // Tested between files only, so stopping leaves the remaining jobs untaken and they
            // count as skipped.
            if (state.stopped || interruptRequested() || state.next == jobs.size()) return;
            index = state.next++;
        }
        const FileJob& job = jobs[index];
        // A copy for each file, because the threads share options.
        ApplyOptions one = options;
        one.input = job.input;
        one.output = job.output;
        const std::string name = lastNameOf(job.input);
        // Called from within applyToFile; std::mutex is not recursive, so holding state.lock
        // around that call would deadlock here. The latest file to report owns the name and
        // fraction shown.
        const FileProgress progress = [&](int32_t done, int32_t total) {
            const std::lock_guard<std::mutex> hold(state.lock);
            state.progress.currentName = name;
            state.progress.currentFraction = total > 0 ? double(done) / total : 0;
            drawProgress(display, state, false);
        };
        std::string summary, error;
        const bool filtered = applyToFile(one, run, progress, &summary, &error);
        const std::lock_guard<std::mutex> hold(state.lock);
        state.progress.ended++;
        // The file now counts in ended, so its fraction is dropped, unless another file has put
        // its own there since.
        if (state.progress.currentName == name) state.progress.currentFraction = 0;
        if (filtered) {
            state.done++;
            if (!display.quiet) printLine(state, stdout, summary);
        } else {
            state.failed++;
            // Failures are printed even under quiet.
            printLine(state, stderr, "soblen-host: " + error);
            if (options.stopOnError) state.stopped = true;
        }
        drawProgress(display, state, true);
    }
}

}  // namespace

int runApplyCommand(const ApplyOptions& options, const std::string& pluginPath) {
    const bool batch = !options.outDir.empty();
    std::vector<FileJob> jobs;
    std::vector<std::string> folders;
    std::string error, reason;
    if (!batch) {
        jobs.push_back(FileJob{options.input, options.output});
    } else {
        if (!makeFolder(options.outDir, &reason)) {
            std::fprintf(stderr, "soblen-host: --out-dir %s: %s; no file was written\n", options.outDir.c_str(),
                         reason.c_str());
            return exitFailed;
        }
        if (!planJobs(options, &jobs, &folders, &error)) {
            std::fprintf(stderr, "soblen-host: %s; no file was written\n", error.c_str());
            return exitFailed;
        }
    }
    ModuleRun run;
    if (!loadModuleRun(&run, pluginPath, &error)) {
        std::fprintf(stderr, "soblen-host: %s; no file was written\n", error.c_str());
        return exitFailed;
    }
    for (const std::string& folder : folders) {
        if (!makeFolder(folder, &reason)) {
            std::fprintf(stderr, "soblen-host: %s: %s; no file was written\n", folder.c_str(), reason.c_str());
            return exitFailed;
        }
    }
    // Set before any thread starts, as the threads wait on this budget for their share.
    run.budget.bytes = memoryBound().shared;
    catchInterruption();

    const Display display{errorsGoToTerminal(), options.quiet};
    BatchState state;
    state.progress.total = int32_t(jobs.size());
    // A dialog run handles one file at a time, and there are never more threads than files. The
    // count includes the calling thread, so 4 jobs start 3 workers.
    const int32_t jobCount =
        std::min<int32_t>(options.dialog ? 1 : options.jobs > 0 ? options.jobs : defaultJobs(), int32_t(jobs.size()));
    std::vector<std::thread> workers;
    for (int32_t i = 1; i < jobCount; ++i) {
        // The lambda refers to locals of this function, so the workers must be joined before it
        // returns.
        workers.emplace_back([&] { runFiles(options, jobs, run, display, state); });
    }
    runFiles(options, jobs, run, display, state);
    for (std::thread& worker : workers) worker.join();

    const std::lock_guard<std::mutex> hold(state.lock);
    clearLine(state);
    // Jobs that no thread took: of 10 with 6 done and 1 failed, 3 were skipped.
    const int32_t skipped = int32_t(jobs.size()) - state.done - state.failed;
    const std::string counts = summaryText(state.done, state.failed, skipped, secondsSince(state.start));
    // Comes before the failure check, so an interrupted run returns exitInterrupted even if files
    // failed.
    if (interruptRequested()) {
        std::fprintf(stderr,
                     "soblen-host: stopped by Ctrl+C: %s; every result written is complete, the files skipped were "
                     "not written\n",
                     counts.c_str());
        return exitInterrupted;
    }
    if (batch && !options.quiet) std::printf("soblen-host: %s\n", counts.c_str());
    return state.failed > 0 ? exitFailed : exitDone;
}
