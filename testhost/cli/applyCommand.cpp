/*
 * Runs the plug-in once over a PNG file and writes the result as a PNG. applyToFile reads the
 * input, loads the module, moves the document into a host session, and gives that session its
 * layer settings, stored parameters and script files before the run starts. A failing step ends
 * the command with false, and the output is written only after the run has returned noErr and the
 * session's overwrite counts are zero.
 */
#include "testhost/cli/applyCommand.h"

#include <utility>

#include "testhost/cli/pngDocument.h"
#include "testhost/cli/scriptFiles.h"
#include "testhost/dialogDriver.h"
#include "testhost/displayPixels.h"
#include "testhost/hostParameters.h"
#include "testhost/hostRun.h"
#include "testhost/pluginModule.h"

namespace {

// Point and Rect hold signed 16-bit coordinates.
constexpr int32_t largestSide = 32767;

const char* modeName(int16_t mode) {
    switch (mode) {
        case plugInModeGrayScale: return "Grayscale";
        case plugInModeRGBColor: return "RGB";
        case plugInModeGray16: return "Gray16";
        case plugInModeRGB48: return "RGB48";
        default: return "other";
    }
}

// Rows come before columns: an area 100 rows high and 200 columns wide at the origin reads
// "0,0,100,200".
std::string rectText(const Rect& r) {
    return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
           std::to_string(r.right);
}

}  // namespace

bool applyToFile(const ApplyOptions& options, const std::string& pluginPath, std::string* summary, std::string* error) {
    PngImage png;
    HostImage document;
    if (!readPngDocument(options.input, &png, &document, error)) return false;
    if (png.rows > largestSide || png.columns > largestSide) {
        *error = options.input + " is larger than 32767 pixels on a side";
        return false;
    }
    // Bottom and right are exclusive, so a rectangle may end exactly at the image's size: 100 and
    // 200 pass for 100 rows by 200 columns.
    if (options.rect && (options.rect->bottom > png.rows || options.rect->right > png.columns)) {
        *error = "--rect " + rectText(*options.rect) + " is not inside the " + std::to_string(png.rows) + " x " +
                 std::to_string(png.columns) + " image";
        return false;
    }
    PluginModule module;
    if (!loadPluginModule(&module, pluginPath)) {
        *error = module.error;
        return false;
    }

    // The document is moved away here; later steps take the pixels from session.image and use png
    // only for its size, channels and depth.
    HostSession session = makeHostSession(module.entry, std::move(document), imageModeOfPng(png));
    // With four channels layerPlanes becomes 3 and plane 3 holds the transparency; with two it
    // becomes 1 and plane 1 does.
    const bool hasAlpha = png.channels == 2 || png.channels == 4;
    if (hasAlpha) {
        // The alpha channel is the layer's transparency, handed to the filter
        // as its last plane.
        session.settings.layerPlanes = int16_t(png.channels - 1);
        session.settings.transparencyMask = 1;
        session.settings.filterCase = filterCaseEditableTransparencyNoSelection;
    }
    session.settings.filterRect = options.rect;
    storeParameters(session, StoredParameters{options.amount, options.weight, options.threshold});
    if (!prepareScriptFiles(options.replay, options.record, session, error)) return false;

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
    // Without the dialog, the same result falls through to the general failure below.
    if (status == userCanceledErr && options.dialog) {
        *error = "cancelled in the dialog; " + options.output + " was not written";
        return false;
    }
    if (status != noErr) {
        *error = "the plug-in's run failed with result " + std::to_string(status);
        return false;
    }
    // Tested before anything is written, so a run that returned noErr but raised either count
    // leaves no output file.
    if (session.inputWrites != 0 || session.guardOverwrites != 0) {
        *error = "the plug-in wrote outside the output buffer the host gave it";
        return false;
    }
    if (!writePngDocument(options.output, session.image, error)) return false;
    // The PNG is already written by now, so a failure here returns false with the output file in
    // place.
    if (!saveRecordedScript(options.record, session, error)) return false;

    // A replayed descriptor may have changed the values the run used.
    StoredParameters used{options.amount, options.weight, options.threshold};
    storedParameters(session, &used);
    // Without a rectangle the area is the whole image; the casts keep their values because sides
    // above 32767 were turned away earlier.
    const Rect area = options.rect.value_or(Rect{0, 0, int16_t(png.rows), int16_t(png.columns)});
    *summary = options.output + ": " + std::to_string(png.columns) + " x " + std::to_string(png.rows) + " " +
               modeName(imageModeOfPng(png)) + (hasAlpha ? " with transparency" : "") + ", area " + rectText(area) +
               ", Amount " + std::to_string(used.amount) + ", Weight " + std::to_string(used.weight) +
               ", Threshold " + std::to_string(used.threshold);
    return true;
}
