// The preview as the dialog drives it, over what the input chooses: image
// modes, plane counts, image and frame sizes, zoom levels, view centres and
// drags, filter rectangles, selection masks, layer transparency, a host that
// delivers, fails or delivers nothing, refused allocations and interrupted
// filtered renders. Every buffer has exactly its size, so the sanitizers see
// any access beyond it; the renders must leave the host's input, mask and
// transparency alone, write the output only inside the area they filter,
// and give every block back.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "filter/filterPass.h"
#include "ui/previewState.h"
#include "fuzz/fuzzInput.h"
#include "preview/geometry.h"
#include "preview/previewBuffers.h"
#include "preview/renderer.h"
#include "tests/reliability/allocationFaults.h"
#include "tests/support/scriptedInterruptPoll.h"

namespace {

// advanceState takes no arguments, so it finds the case through the global pointer to this struct.
// The struct owns the buffers whose addresses the record hands out.
struct Host {
    FilterRecord record{};
    int32_t sampleSize = 1;
    int32_t imagePlanes = 0;
    // The image's planes as delivered, and with the transparency behind them.
    std::vector<uint8_t> in;
    std::vector<uint8_t> layered;
    std::vector<uint8_t> out;
    std::vector<uint8_t> mask;
    int32_t extraRowBytes = 0;
    // How advanceState answers: 0 delivers, 1 fails, 2 answers noErr with nothing.
    uint8_t delivery = 0;
    uint8_t transparencyDelivery = 0;
};

Host* host = nullptr;

// Bytes from one row to the next: 10 columns of 3 planes at 2 bytes with 5 extra give 65.
int32_t rowBytesFor(int32_t planes) { return host->record.imageSize.h * planes * host->sampleSize + host->extraRowBytes; }

// A plane count one above the image's is how the transparency is asked for, and it selects the
// other buffer and the other way of answering. A failure returns before the pointers are cleared,
// so the record keeps what it held; the empty answer clears them and still says noErr.
OSErr advanceState() {
    FilterRecord& r = host->record;
    const bool transparency = r.planes == host->imagePlanes + 1;
    const uint8_t how = transparency ? host->transparencyDelivery : host->delivery;
    if (how == 1) return -50;
    r.inData = nullptr;
    r.outData = nullptr;
    r.maskData = nullptr;
    if (how == 2) return noErr;
    r.inData = transparency ? host->layered.data() : host->in.data();
    r.inRowBytes = rowBytesFor(r.planes);
    // Transparency comes as input only, with output and mask left null.
    if (!transparency) {
        r.outData = host->out.data();
        r.outRowBytes = rowBytesFor(r.planes);
        if (!host->mask.empty()) r.maskData = host->mask.data();
    }
    return noErr;
}

// One input byte seeds a generator that fills the whole buffer. The top byte is taken because the
// low bits of such a generator repeat after short periods.
void fill(FuzzInput& in, std::vector<uint8_t>& bytes) {
    const uint8_t seed = takeByte(in);
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = uint8_t(state >> 24);
    }
}

// Bytes of the output that a pass over the area may write: its samples of
// the filtered planes.
std::vector<bool> writableBytes(const FilterRecord& r, const Rect& area, int32_t sampleSize, size_t size) {
    std::vector<bool> writable(size, false);
    // Planes past maxFilteredPlanes stay unmarked, so render demands that they come through
    // unchanged. With 3 planes of 2 bytes, column 2, plane 1 starts at byte (2 * 3 + 1) * 2 = 14
    // of its row.
    const int32_t planes = std::min<int32_t>(r.planes, maxFilteredPlanes);
    for (int32_t y = area.top; y < area.bottom; ++y) {
        for (int32_t x = area.left; x < area.right; ++x) {
            for (int32_t p = 0; p < planes; ++p) {
                for (int32_t b = 0; b < sampleSize; ++b) {
                    const size_t at = size_t(y) * size_t(r.outRowBytes) + size_t((x * r.planes + p) * sampleSize + b);
                    if (at < size) writable[at] = true;
                }
            }
        }
    }
    return writable;
}

void render(FuzzInput& in, Globals& globals, bool withFilter) {
    FilterRecord& r = host->record;
    const std::vector<uint8_t> inBefore = host->in;
    const std::vector<uint8_t> outBefore = host->out;
    const std::vector<uint8_t> maskBefore = host->mask;
    const int16_t resultBefore = *globals.result;
    if (takeBool(in)) {
        // A render interrupted as the scheduler does it, at one of its polls.
        previewState = previewBusy;
        stopInterruptPollAtCall(takeRange(in, 0, 6));
    }
    refuseAllocation(takeBool(in) ? takeRange(in, 1, 12) : 0, takeBool(in));
    *globals.result = renderPreview(&globals, withFilter, *globals.result);
    // The refusal, the busy state and the scripted poll are all undone before the checks, so that
    // nothing set for this step reaches the next one.
    refuseAllocation(0, false);
    previewState = previewIdle;
    resetScriptedInterruptPoll();

    check(host->in == inBefore);
    check(host->mask == maskBefore);
    // The record's pointers are read after the render, so they show how the host answered. Without
    // the filter, the buffers or delivered data there is no pass, and then even the result must be
    // as it was.
    const bool passRan = withFilter && globals.previewPixels != nullptr && globals.previewMask != nullptr &&
                         r.inData != nullptr && r.outData != nullptr;
    if (!passRan) {
        check(host->out == outBefore);
        check(*globals.result == resultBefore);
        return;
    }
    const int16_t result = *globals.result;
    check(result == noErr || result == memFullErr || result == userCanceledErr || result == resultBefore);
    const Rect& area = globals.filterArea;
    const std::vector<bool> writable = writableBytes(r, area, host->sampleSize, host->out.size());
    // After a cancelled or failed pass the whole output must be as before, inside the area too;
    // only a pass that ends in noErr may change the writable bytes.
    for (size_t i = 0; i < host->out.size(); ++i) {
        if (!writable[i] || result != noErr) check(host->out[i] == outBefore[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in = fuzzInput(data, size);
    Host state;
    // rowBytesFor goes through this pointer, so it has to be set before the buffers are sized.
    host = &state;
    FilterRecord& r = state.record;

    static const int16_t modes[] = {plugInModeGrayScale, plugInModeRGBColor, plugInModeGray16, plugInModeRGB48};
    r.imageMode = takeBool(in) ? takeOneOf(in, modes) : takeInt16(in);
    state.sampleSize = isSixteenBitMode(r.imageMode) ? 2 : 1;
    state.imagePlanes = takeRange(in, 0, 10);
    r.planes = int16_t(state.imagePlanes);
    // More planes mean a lower cap on the sides: 200 by 200 with 4 planes and transparency at 2
    // bytes takes up to 401400 bytes, 48 by 48 with 11 planes up to 51024.
    const int32_t largest = state.imagePlanes <= 4 ? 200 : 48;
    // An empty image too: the host may open the dialog on one.
    r.imageSize = Point{int16_t(takeRange(in, 0, largest)), int16_t(takeRange(in, 0, largest))};
    const int16_t rows = r.imageSize.v;
    const int16_t columns = r.imageSize.h;
    state.extraRowBytes = takeRange(in, 0, 7);
    // Each edge is drawn by itself, so the rectangle may be empty or have its top below its
    // bottom.
    const Rect filterRect{int16_t(takeRange(in, 0, rows)), int16_t(takeRange(in, 0, columns)),
                          int16_t(takeRange(in, 0, rows)), int16_t(takeRange(in, 0, columns))};
    r.filterRect = filterRect;
    r.haveMask = takeBool(in);
    r.autoMask = takeBool(in);
    r.advanceState = advanceState;
    FilterParameters parameters{takeInt16(in), takeInt16(in), takeInt16(in)};
    if (takeBool(in)) parameters = FilterParameters{int16_t(takeRange(in, 1, 3)), int16_t(takeRange(in, 0, 100)),
                                                    int16_t(takeRange(in, 0, 255))};
    FilterParameters* parameterData = &parameters;
    r.parameters = reinterpret_cast<Handle>(&parameterData);

    state.in.resize(size_t(rowBytesFor(state.imagePlanes)) * rows);
    state.layered.resize(size_t(rowBytesFor(state.imagePlanes + 1)) * rows);
    state.out.resize(state.in.size());
    fill(in, state.in);
    fill(in, state.layered);
    state.out = state.in;
    // haveMask may be set while the mask stays empty, and advanceState then delivers a null
    // maskData.
    if (r.haveMask && takeBool(in)) {
        state.mask.resize(size_t(columns) * rows);
        fill(in, state.mask);
    }
    state.delivery = takeByte(in) % 8 == 0 ? uint8_t(1 + takeByte(in) % 2) : 0;
    state.transparencyDelivery = takeByte(in) % 8 == 0 ? uint8_t(1 + takeByte(in) % 2) : 0;

    int16_t result = noErr;
    Globals globals{};
    globals.result = &result;
    globals.filterRecord = &r;
    globals.hasTransparency = int16_t(takeBool(in));
    // The remainder keeps the sign, so the frame starts between -199 and 199; sizes from -2 make
    // frames that are empty or inside out.
    const int16_t frameTop = takeInt16(in) % 200;
    const int16_t frameLeft = takeInt16(in) % 200;
    globals.previewRect = Rect{frameTop, frameLeft, int16_t(frameTop + takeRange(in, -2, 120)),
                               int16_t(frameLeft + takeRange(in, -2, 120))};

    const AllocationCounts before = allocationCounts();
    refuseAllocation(takeBool(in) ? takeRange(in, 1, 3) : 0, takeBool(in));
    allocatePreviewBuffers(&globals);
    refuseAllocation(0, false);
    *globals.result = setupPreview(&globals);
    // Asking for the transparency needs a raised plane count, which must be back when setup
    // returns.
    check(r.planes == state.imagePlanes);

    if (takeBool(in)) globals.zoomLevel = takeBool(in) ? takeInt16(in) : int16_t(takeRange(in, -10, 8));
    if (takeBool(in)) {
        globals.viewCenterV = double(takeInt32(in) % 70000) + double(takeByte(in)) / 256.0;
        globals.viewCenterH = double(takeInt32(in) % 70000) + double(takeByte(in)) / 256.0;
    }
    // Stops with the input, since used-up reads give 0 and would only repeat the render without
    // the filter.
    for (int32_t step = 0; step < 6 && !exhausted(in); ++step) {
        switch (takeByte(in) % 4) {
            case 0: render(in, globals, false); break;
            case 1: render(in, globals, true); break;
            case 2: panView(&globals, takeInt16(in), takeInt16(in)); break;
            default: globals.zoomLevel = int16_t(globals.zoomLevel + takeRange(in, -3, 3)); break;
        }
    }

    freePreviewBuffers(&globals);
    const AllocationCounts after = allocationCounts();
    // Allocations may have been refused at the start or in any render; the live count must still
    // return to where it began.
    check(after.liveWork == before.liveWork);
    check(after.strayReleases == before.strayReleases);
    host = nullptr;
    return 0;
}
