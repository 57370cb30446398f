// soblen-preview: shows what the parameters dialog's preview would show for
// a PNG, at a chosen zoom and view centre, quick or filtered, rendered and
// painted through our host's displayPixels into the preview harness window,
// and saves the frame as a PNG.
//   soblen-preview [--zoom N] [--centre ROW,COLUMN] [--frame WIDTHxHEIGHT]
//                  [--filtered] [--amount N] [--weight N] [--threshold N]
//                  IN.png OUT.png
#include <cstdio>
#include <cstdlib>
#include <string>

#include "preview/previewBuffers.h"
#include "preview/previewPaint.h"
#include "tools/soblen-host/pngDocument.h"
#include "testhost/displayPixels.h"
#include "testhost/hostCallbacks.h"
#include "testhost/hostParameters.h"
#include "testhost/hostRun.h"
#include "testhost/previewHarness.h"

namespace {

const char usage[] =
    "usage: soblen-preview [--zoom N] [--centre ROW,COLUMN] [--frame WIDTHxHEIGHT] [--filtered]\n"
    "                      [--amount N] [--weight N] [--threshold N] IN.png OUT.png\n";

// The defaults are what a run with only the two paths uses: zoom level 1, a 96 by 96 frame and a
// quick render. centreRow and centreColumn count only when centred is set; otherwise the centre
// that globals holds after setupPreview stands.
struct ToolOptions {
    int16_t zoom = 1;
    bool centred = false;
    double centreRow = 0;
    double centreColumn = 0;
    int32_t frameWidth = 96;
    int32_t frameHeight = 96;
    bool filtered = false;
    StoredParameters parameters{1, 0, 128};
    std::string input;
    std::string output;
};

// Accepts the text only when all of it is a decimal number from low to high, both included: "12x"
// stops at the x and fails. *value is written even on failure, so use it only after true. A number
// too long for a long comes back from strtol as the largest or smallest long, which the ranges
// used here refuse.
bool parseInt(const std::string& text, long low, long high, long* value) {
    char* end = nullptr;
    *value = std::strtol(text.c_str(), &end, 10);
    // Without the empty test an empty text would read as 0 with end at the terminator, and pass
    // wherever 0 is in range.
    return !text.empty() && *end == '\0' && *value >= low && *value <= high;
}

// Splits at the first separator, and both halves share one range. "12,34" gives 12 and 34; in
// "1,2,3" the second half is "2,3", which parseInt refuses.
bool parsePair(const std::string& text, char separator, long low, long high, long* first, long* second) {
    const size_t at = text.find(separator);
    return at != std::string::npos && parseInt(text.substr(0, at), low, high, first) &&
           parseInt(text.substr(at + 1), low, high, second);
}

bool parseOptions(int argc, char** argv, ToolOptions* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--filtered") {
            options->filtered = true;
            continue;
        }
        // Here a bare argument is a path, the input first, then the output; a third one is
        // refused. A negative zoom such as -5 does not reach this test, because its option has
        // already consumed it.
        if (name.rfind("--", 0) != 0) {
            if (!options->input.empty() && !options->output.empty()) return false;
            (options->input.empty() ? options->input : options->output) = name;
            continue;
        }
        if (i + 1 == argc) return false;
        const std::string value = argv[++i];
        long a = 0, b = 0;
        // A value out of range makes its condition false, so control runs on to the last else,
        // just as for an unknown option. The ranges also keep the narrowing casts below lossless.
        if (name == "--zoom" && parseInt(value, -10, 200, &a)) {
            options->zoom = int16_t(a);
        } else if (name == "--centre" && parsePair(value, ',', 0, 32767, &a, &b)) {
            options->centred = true;
            options->centreRow = double(a);
            options->centreColumn = double(b);
        } else if (name == "--frame" && parsePair(value, 'x', 1, 2000, &a, &b)) {
            options->frameWidth = int32_t(a);
            options->frameHeight = int32_t(b);
        } else if (name == "--amount" && parseInt(value, 1, 3, &a)) {
            options->parameters.amount = int16_t(a);
        } else if (name == "--weight" && parseInt(value, 0, 100, &a)) {
            options->parameters.weight = int16_t(a);
        } else if (name == "--threshold" && parseInt(value, 0, 255, &a)) {
            options->parameters.threshold = int16_t(a);
        } else {
            return false;
        }
    }
    return !options->input.empty() && !options->output.empty();
}

}  // namespace

// Returns 2 for a bad command line, 1 when the PNG cannot be read or is too large, the window
// cannot open or the output cannot be saved, and 0 otherwise.
int main(int argc, char** argv) {
    ToolOptions options;
    if (!parseOptions(argc, argv, &options)) {
        std::fputs(usage, stderr);
        return 2;
    }
    PngImage png;
    std::string error;
    if (!readPng(options.input, &png, &error)) {
        std::fprintf(stderr, "soblen-preview: %s\n", error.c_str());
        return 1;
    }
    if (png.rows > 32767 || png.columns > 32767) {
        std::fprintf(stderr, "soblen-preview: %s is larger than 32767 pixels on a side\n", options.input.c_str());
        return 1;
    }

    // No entry point is given, as the preview functions are called directly below and no selector
    // is sent.
    HostSession session = makeHostSession(nullptr, documentOfPng(png), imageModeOfPng(png));
    if (png.channels == 2 || png.channels == 4) {
        // The alpha channel is the layer's transparency, kept out of the
        // planes handed to the filter, as the preview copies it on its own.
        session.settings.planes = int16_t(png.channels - 1);
        // Two channels leave 1 plane and four leave 3, the plane counts hasTransparency accepts
        // below.
        session.settings.layerPlanes = int16_t(png.channels - 1);
        session.settings.transparencyMask = 1;
        session.settings.filterCase = filterCaseEditableTransparencyNoSelection;
    }
    session.suites.displayPixels = &hostDisplayPixels;
    beginRun(session);
    storeParameters(session, options.parameters);
    attachSession(&session);

    FilterRecord& record = session.record;
    Globals globals{};
    globals.filterRecord = &record;
    globals.hasTransparency =
        int16_t((record.planes == 1 || record.planes == 3) && record.inTransparencyMask != 0);

    PreviewHarness harness;
    if (!openPreviewHarness(&harness, &globals, options.frameWidth, options.frameHeight)) {
        std::fputs("soblen-preview: the preview window cannot be opened\n", stderr);
        return 1;
    }
    // The preview rectangle is filled in before the next two calls, which get nothing but globals
    // to work from.
    locatePreviewFrame(harness.window, previewHarnessFrameId, &globals.previewRect);
    allocatePreviewBuffers(&globals);
    OSErr status = setupPreview(&globals);
    // Zoom and centre are set after setupPreview, so that the command line has the last word on
    // both.
    globals.zoomLevel = options.zoom;
    if (options.centred) {
        globals.viewCenterV = options.centreRow;
        globals.viewCenterH = options.centreColumn;
    }
    // The status of the setup goes into the render, and the render's status replaces it. It is
    // printed at the end and does not change the exit code.
    status = renderAndPaint(&harness, options.filtered, status);
    const bool saved = saveFramePng(&harness, options.output);
    // The frame is captured while its window still exists, and the buffers are freed only once the
    // window that paints from globals is closed.
    closePreviewHarness(&harness);
    freePreviewBuffers(&globals);
    attachSession(nullptr);
    if (!saved) {
        std::fprintf(stderr, "soblen-preview: %s cannot be written\n", options.output.c_str());
        return 1;
    }
    std::printf("%s: %d x %d frame, zoom level %d, %s render, status %d\n", options.output.c_str(),
                options.frameWidth, options.frameHeight, options.zoom, options.filtered ? "filtered" : "quick",
                int(status));
    return 0;
}
