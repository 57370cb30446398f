#include "tools/soblen-host/applyCommand.h"

#include <new>
#include <utility>
#include <vector>

#include "tools/soblen-host/fileAccess.h"
#include "tools/soblen-host/hostMachine.h"
#include "tools/soblen-host/pngDocument.h"
#include "tools/soblen-host/scriptFiles.h"
#include "testhost/dialogDriver.h"
#include "testhost/displayPixels.h"
#include "testhost/hostParameters.h"
#include "testhost/hostRun.h"
#include "testhost/pluginModule.h"
#include "testhost/strictHost.h"

namespace {

// Point and Rect hold signed 16-bit coordinates.
constexpr int32_t largestSide = 32767;

// What a run may hold at its peak for each sample of the image, with the
// file's bytes on top: the document and the run's output (one or two bytes
// a sample each; the plug-in gets pointers into them) and the module's
// working memory. Measured on 4000 x 3000 Gray and RGB images the whole
// program needs 2.7 to 3.4 bytes a sample at 8 bits and 4.5 to 5.3 at 16
// beyond the file and the process's own; the bound keeps about twice that,
// since the document and the output each need one unbroken block, which a
// 32-bit address space may not have even when enough is free in all.
uint64_t workingBytesPerSample(int32_t bitDepth) { return bitDepth == 16 ? 9 : 7; }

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

uint64_t workingBytes(const PngImage& header, size_t fileSize) {
    return uint64_t(header.rows) * uint64_t(header.columns) * uint64_t(header.channels) *
               workingBytesPerSample(header.bitDepth) +
           fileSize;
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

// shortOfMemory: the message for a run that cannot get the memory it needs.
// png: the file's layout as its header gives it.
bool filterImage(const ApplyOptions& options, const std::string& pluginPath, std::vector<uint8_t>& bytes,
                 const PngImage& png, const std::string& shortOfMemory, std::string* summary, std::string* error) {
    std::string reason;
    HostImage document;
    if (!documentOfPngBytes(bytes.data(), bytes.size(), png, &document, &reason)) {
        *error = options.input + ": " + reason;
        return false;
    }
    release(bytes);
    PluginModule module;
    if (!loadPluginModule(&module, pluginPath)) {
        *error = module.error;
        return false;
    }

    HostSession session = makeHostSession(module.entry, std::move(document), imageModeOfPng(png));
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
    if (!prepareScriptFiles(options.replay, options.record, session, error)) return false;
    if (options.strict) useStrictHost(session);

    if (options.dialog) {
        // The dialog with its preview, for the person at the screen.
        session.suites.displayPixels = hostDisplayPixels;
        leaveDialogsToTheUser();
    }
    const OSErr status = runModuleFilter(module, session, options.dialog);
    if (status == hostModeRefused) {
        *error = pluginPath + " does not enable the image mode " + imageModeName(imageModeOfPng(png));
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
        *error = "the plug-in's run failed with result " + std::to_string(status) + "; " + options.output +
                 " was not written";
        return false;
    }
    if (session.inputWrites != 0 || session.guardOverwrites != 0) {
        *error = "the plug-in wrote outside the output buffer the host gave it; " + options.output + " was not written";
        return false;
    }
    std::string record;
    if (!options.record.empty() && !recordedScriptText(session, &record, &reason)) {
        *error = options.record + ": " + reason + "; " + options.output + " was not written";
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

}  // namespace

bool applyToFile(const ApplyOptions& options, const std::string& pluginPath, std::string* summary, std::string* error) {
    if (!scriptPathsAllowed(options, error)) return false;
    std::string reason;
    if (options.dialog && !screenForDialogs(&reason)) {
        *error = "--dialog: " + reason;
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!readWholeFile(options.input, &bytes, &reason)) {
        *error = options.input + ": " + reason;
        return false;
    }
    PngImage header;
    if (!pngHeaderOf(bytes.data(), bytes.size(), &header, &reason)) {
        *error = options.input + ": " + reason;
        return false;
    }
    if (header.rows > largestSide || header.columns > largestSide) {
        *error = options.input + " is larger than 32767 pixels on a side";
        return false;
    }
    if (options.rect && (options.rect->bottom > header.rows || options.rect->right > header.columns)) {
        *error = "--rect " + rectText(*options.rect) + " is not inside the " + std::to_string(header.rows) + " x " +
                 std::to_string(header.columns) + " image";
        return false;
    }
    const uint64_t need = workingBytes(header, bytes.size());
    const MemoryBound bound = memoryBound();
    if (need > bound.bytes) {
        *error = options.input + ": " + memoryText(header, need, bound.limit);
        return false;
    }
    const std::string shortOfMemory =
        options.input + ": " + memoryText(header, need, bound.shortfall) + "; " + options.output + " was not written";
    try {
        return filterImage(options, pluginPath, bytes, header, shortOfMemory, summary, error);
    } catch (const std::bad_alloc&) {
        *error = shortOfMemory;
        return false;
    }
}
