#include "tools/soblen-host/applyCommand.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "tools/soblen-host/fileAccess.h"
#include "tools/soblen-host/hostMachine.h"
#include "tools/soblen-host/pngDocument.h"
#include "tools/soblen-host/scriptFiles.h"
#include "testhost/dialogDriver.h"
#include "testhost/hostCallbacks.h"
#include "testhost/displayPixels.h"
#include "testhost/hostParameters.h"
#include "testhost/hostRun.h"
#include "testhost/pluginModule.h"
#include "testhost/strictHost.h"

namespace {

// Point and Rect hold signed 16-bit coordinates.
constexpr int32_t largestSide = 32767;

// What a run holds at its peak, as measured on both hosts (whole-program
// high-water marks of 2.0 to 2.4 bytes per byte of samples on 4000 x 3000
// to 16000 x 12000 images): while the file is decoded, its bytes and the
// document; while the module runs, the document, the run's output (the
// plug-in gets pointers into both) and the module's working memory, under a
// quarter of the document; and the process's own.
constexpr uint64_t processBytes = uint64_t(32) << 20;

uint64_t documentBytes(const PngImage& header) {
    return uint64_t(header.rows) * uint64_t(header.columns) * uint64_t(header.channels) *
           uint64_t(header.bitDepth / 8);
}

uint64_t workingBytes(const PngImage& header, uint64_t fileSize) {
    const uint64_t document = documentBytes(header);
    return std::max(fileSize + document, 2 * document + document / 4) + processBytes;
}

const char* modeName(int16_t mode) {
    switch (mode) {
        case plugInModeGrayScale: return "Grayscale";
        case plugInModeRGBColor: return "RGB";
        case plugInModeGray16: return "Gray16";
        case plugInModeRGB48: return "RGB48";
        default: return "other";
    }
}

std::string rectText(const Rect& r) {
    return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
           std::to_string(r.right);
}

std::string memoryText(const PngImage& header, uint64_t need, const std::string& limit) {
    return "image of " + std::to_string(header.columns) + " x " + std::to_string(header.rows) + " needs " +
           std::to_string((need + (1u << 20) - 1) >> 20) + " MB, " + limit;
}

std::string valueText(const char* name, int16_t value, ParameterRange range) {
    std::string text = std::string(name) + " " + std::to_string(value);
    if (value < range.low || value > range.high) {
        text += " (outside the dialog's " + std::to_string(range.low) + ".." + std::to_string(range.high) + ")";
    }
    return text;
}

void release(std::vector<uint8_t>& bytes) { std::vector<uint8_t>().swap(bytes); }

std::string unchangedText(const std::string& path, bool existed) {
    return existed ? path + " was left as it was" : "nothing was written";
}

// The filtered image, encoded straight into a file staged beside its
// destination, and the record, staged the same way; both put in place
// together.
bool writeResults(const ApplyOptions& options, const HostImage& image, const std::string& record,
                  std::string* error) {
    const bool outputExisted = fileExists(options.output);
    std::vector<StagedFile> staged(1);
    std::string reason, writeReason;
    if (!openStagedFile(options.output, &staged[0], &reason)) {
        *error = options.output + ": " + reason;
        return false;
    }
    const PngByteSink write = [&](const uint8_t* piece, size_t size) {
        return writeStagedFile(&staged[0], piece, size, &writeReason);
    };
    bool encoded = false;
    try {
        encoded = encodeDocument(image, write, &reason);
    } catch (const std::bad_alloc&) {
        discardStagedFile(&staged[0]);
        throw;
    }
    if (!encoded || !finishStagedFile(&staged[0], &reason)) {
        discardStagedFile(&staged[0]);
        *error = options.output + ": " + (writeReason.empty() ? reason : writeReason) + "; " +
                 unchangedText(options.output, outputExisted);
        return false;
    }
    if (!options.record.empty()) {
        staged.emplace_back();
        if (!stageFile(options.record, reinterpret_cast<const uint8_t*>(record.data()), record.size(), &staged[1],
                       &reason)) {
            discardStagedFile(&staged[0]);
            *error = options.record + ": " + reason + "; " + unchangedText(options.output, outputExisted);
            return false;
        }
    }
    return commitStagedFiles(&staged, error);
}

// Names the run must not write over: the record replaces its file, so it
// may name neither the image read nor the image written.
bool scriptPathsAllowed(const ApplyOptions& options, std::string* error) {
    if (options.record.empty()) return true;
    for (const std::string* image : {&options.input, &options.output}) {
        if (sameFile(options.record, *image)) {
            *error = "--record " + options.record + " names the " + (image == &options.input ? "input" : "output") +
                     " image; the record needs a file of its own";
            return false;
        }
    }
    return true;
}

// The module's progress goes to the file whose run holds the module's calls.
const FileProgress* progressTarget = nullptr;

void reportProgress(HostSession& session) {
    if (progressTarget == nullptr || !*progressTarget || session.progressCalls.empty()) return;
    const ProgressCall& last = session.progressCalls.back();
    (*progressTarget)(last.done, last.total);
}

// The module's whole run on the document, its calls held for this file.
OSErr runModule(const ApplyOptions& options, ModuleRun& run, const FileProgress& progress, HostSession& session,
                std::string* record, std::string* error) {
    const std::lock_guard<std::mutex> hold(run.calls);
    if (!prepareScriptFiles(options.replay, options.record, session, error)) return hostParamErr;
    if (options.strict) useStrictHost(session);
    if (options.dialog) {
        // The dialog with its preview, for the person at the screen.
        session.suites.displayPixels = hostDisplayPixels;
        leaveDialogsToTheUser();
    } else {
        progressTarget = &progress;
        observeProgress(reportProgress);
    }
    const OSErr status = runModuleFilter(run.module, session, options.dialog);
    if (!options.dialog) {
        observeProgress(nullptr);
        progressTarget = nullptr;
    }
    std::string reason;
    if (status == noErr && !options.record.empty() && !recordedScriptText(session, record, &reason)) {
        *error = options.record + ": " + reason + "; " + options.output + " was not written";
        return hostParamErr;
    }
    return status;
}

// shortOfMemory: the message for a run that cannot get the memory it needs.
// png: the file's layout as its header gives it.
bool filterImage(const ApplyOptions& options, ModuleRun& run, const FileProgress& progress, std::vector<uint8_t>& bytes,
                 const PngImage& png, const std::string& shortOfMemory, std::string* summary, std::string* error) {
    std::string reason;
    HostImage document;
    if (!documentOfPngBytes(bytes.data(), bytes.size(), png, &document, &reason)) {
        *error = options.input + ": " + reason;
        return false;
    }
    release(bytes);

    HostSession session = makeHostSession(run.module.entry, std::move(document), imageModeOfPng(png));
    const bool hasAlpha = png.channels == 2 || png.channels == 4;
    if (hasAlpha) {
        // The alpha channel is the layer's transparency, handed to the filter
        // as its last plane.
        session.settings.layerPlanes = int16_t(png.channels - 1);
        session.settings.transparencyMask = 1;
        session.settings.filterCase = filterCaseEditableTransparencyNoSelection;
    }
    session.settings.filterRect = options.rect;
    session.settings.deliverInPlace = true;
    storeParameters(session, StoredParameters{options.amount, options.weight, options.threshold});
    std::string record;
    error->clear();
    const OSErr status = runModule(options, run, progress, session, &record, error);
    if (!error->empty()) return false;
    if (status == hostModeRefused) {
        *error = options.input + ": " + run.pluginPath + " does not enable the image mode " +
                 imageModeName(imageModeOfPng(png));
        return false;
    }
    if (status == userCanceledErr && options.dialog) {
        *error = "cancelled in the dialog; " + options.output + " was not written";
        return false;
    }
    if (status == memFullErr) {
        *error = shortOfMemory;
        return false;
    }
    if (status != noErr) {
        *error = options.input + ": the plug-in's run failed with result " + std::to_string(status) + "; " +
                 options.output + " was not written";
        return false;
    }
    if (session.inputWrites != 0 || session.guardOverwrites != 0) {
        *error = options.input + ": the plug-in wrote outside the output buffer the host gave it; " + options.output +
                 " was not written";
        return false;
    }
    if (!writeResults(options, session.image, record, error)) return false;

    // A replayed descriptor may have changed the values the run used.
    StoredParameters used{options.amount, options.weight, options.threshold};
    storedParameters(session, &used);
    const Rect area = options.rect.value_or(Rect{0, 0, int16_t(png.rows), int16_t(png.columns)});
    *summary = options.output + ": " + std::to_string(png.columns) + " x " + std::to_string(png.rows) + " " +
               modeName(imageModeOfPng(png)) + (hasAlpha ? " with transparency" : "") + ", area " + rectText(area) +
               ", " + valueText("Amount", used.amount, amountRange) + ", " +
               valueText("Weight", used.weight, weightRange) + ", " +
               valueText("Threshold", used.threshold, thresholdRange);
    return true;
}

// What a header allows before the file's samples are decoded: the sides a
// host document holds, the area inside the image, the memory the run needs.
bool headerAllowed(const ApplyOptions& options, const PngImage& header, uint64_t fileSize, const MemoryBound& bound,
                   std::string* reason) {
    if (header.rows > largestSide || header.columns > largestSide) {
        *reason = "image of " + std::to_string(header.columns) + " x " + std::to_string(header.rows) +
                  " is larger than 32767 pixels on a side";
        return false;
    }
    if (options.rect && (options.rect->bottom > header.rows || options.rect->right > header.columns)) {
        *reason = "--rect " + rectText(*options.rect) + " is not inside the " + std::to_string(header.columns) +
                  " x " + std::to_string(header.rows) + " image (top,left,bottom,right: bottom at most " +
                  std::to_string(header.rows) + ", right at most " + std::to_string(header.columns) + ")";
        return false;
    }
    const uint64_t need = workingBytes(header, fileSize);
    if (need > bound.bytes) {
        *reason = memoryText(header, need, bound.limit);
        return false;
    }
    return true;
}

// The budget's share for one file, given back however the file ends.
struct BudgetShare {
    MemoryBudget* budget;
    uint64_t bytes;
    ~BudgetShare() {
        {
            const std::lock_guard<std::mutex> hold(budget->lock);
            budget->taken -= bytes;
        }
        budget->returned.notify_all();
    }
};

uint64_t takeShare(MemoryBudget& budget, uint64_t bytes) {
    std::unique_lock<std::mutex> hold(budget.lock);
    budget.returned.wait(hold, [&] { return budget.taken == 0 || budget.taken + bytes <= budget.bytes; });
    budget.taken += bytes;
    return bytes;
}

}  // namespace

bool loadModuleRun(ModuleRun* run, const std::string& pluginPath, std::string* error) {
    run->pluginPath = pluginPath;
    if (loadPluginModule(&run->module, pluginPath)) return true;
    *error = run->module.error;
    return false;
}

bool applyToFile(const ApplyOptions& options, ModuleRun& run, const FileProgress& progress, std::string* summary,
                 std::string* error) {
    if (!scriptPathsAllowed(options, error)) return false;
    std::string reason;
    if (options.dialog && !screenForDialogs(&reason)) {
        *error = "--dialog: " + reason;
        return false;
    }
    const MemoryBound bound = memoryBound();
    // The start of the file is judged before the memory for all of it is
    // taken: a file that is no PNG, or that declares an image larger than it
    // can hold or than the host can filter, is refused from its first bytes.
    const FileStartCheck checkStart = [&](const uint8_t* start, size_t size, uint64_t fileSize, std::string* why) {
        PngImage least;
        return pngStartOf(start, size, fileSize, &least, why) && headerAllowed(options, least, fileSize, bound, why);
    };
    std::vector<uint8_t> bytes;
    PngImage header;
    if (!readWholeFile(options.input, &bytes, &reason, pngStartBytes, checkStart) ||
        !pngHeaderOf(bytes.data(), bytes.size(), &header, &reason) ||
        !headerAllowed(options, header, bytes.size(), bound, &reason)) {
        *error = options.input + ": " + reason;
        return false;
    }
    const uint64_t need = workingBytes(header, bytes.size());
    const std::string shortOfMemory =
        options.input + ": " + memoryText(header, need, bound.shortfall) + "; " + options.output + " was not written";
    const BudgetShare share{&run.budget, takeShare(run.budget, need)};
    try {
        return filterImage(options, run, progress, bytes, header, shortOfMemory, summary, error);
    } catch (const std::bad_alloc&) {
        *error = shortOfMemory;
        return false;
    }
}

bool applyToFile(const ApplyOptions& options, const std::string& pluginPath, std::string* summary, std::string* error) {
    ModuleRun run;
    return loadModuleRun(&run, pluginPath, error) && applyToFile(options, run, nullptr, summary, error);
}
