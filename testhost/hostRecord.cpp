/*
 * Builds the record a run starts from: it is cleared, then filled from the document's size, the
 * settings, the suites and the callbacks. The parameters handle comes from the session, so it
 * survives the clearing. The owner window and the filter rectangle come from helpers that can also
 * be called on their own.
 */
#include "testhost/hostRecord.h"

#include "testhost/hostAdvanceState.h"
#include "testhost/hostCallbacks.h"

namespace {

// Fixed carries 16 fraction bits, so 72 is held as 72 * 65536 = 4718592.
constexpr Fixed seventyTwoDpi = 72 << 16;

}  // namespace

void* hostMainWindow = nullptr;

void* ownerWindowOf(const HostSession& session) {
    return session.suites.hwnd != nullptr ? session.suites.hwnd : hostMainWindow;
}

int32_t bytesPerSampleOfMode(int16_t imageMode) {
    return imageMode == plugInModeGray16 || imageMode == plugInModeRGB48 ? 2 : 1;
}

Rect announcedFilterRect(const HostSession& session) {
    if (session.settings.filterRect) return *session.settings.filterRect;
    return Rect{0, 0, int16_t(session.image.rows), int16_t(session.image.columns)};
}

void setUpFilterRecord(HostSession& session) {
    const HostSettings& settings = session.settings;
    const HostSuites& suites = session.suites;
    FilterRecord& r = session.record;
    r = FilterRecord{};
    r.abortProc = hostAbortProc;
    r.progressProc = hostProgressProc;
    r.parameters = session.parameters;
    r.imageSize = Point{int16_t(session.image.rows), int16_t(session.image.columns)};
    // Zero counts as a real setting; only a negative value falls back to the document's own plane
    // count.
    r.planes = settings.planes >= 0 ? settings.planes : int16_t(session.image.planes);
    r.filterRect = announcedFilterRect(session);
    r.background = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    r.foreground = RGBColor{0, 0, 0};
    r.maxSpace = settings.maxSpace;
    r.bufferSpace = settings.bufferSpace;
    r.isFloating = settings.isFloating;
    r.haveMask = settings.haveMask;
    r.autoMask = settings.autoMask;
    r.backColor[0] = r.backColor[1] = r.backColor[2] = 255;
    r.hostSig = settings.hostSig;
    r.imageMode = settings.imageMode;
    r.imageHRes = seventyTwoDpi;
    r.imageVRes = seventyTwoDpi;
    r.wholeSize = r.imageSize;
    // Both coordinates must be non-negative to take effect, so the default {-1, -1} leaves
    // wholeSize equal to imageSize.
    if (settings.wholeSize.v >= 0 && settings.wholeSize.h >= 0) r.wholeSize = settings.wholeSize;
    session.platform.hwnd = ownerWindowOf(session);
    // The record now points into the session, so the session must stay where it is while the
    // record is in use.
    r.platformData = &session.platform;
    r.displayPixels = suites.displayPixels;
    r.handleProcs = suites.handleProcs;
    r.descriptorParameters = suites.descriptorParameters;
    r.advanceState = settings.offerAdvanceState ? hostAdvanceState : nullptr;
    r.supportsPadding = true;
    r.filterCase = settings.filterCase;
    r.dummyPlaneValue = -1;
    r.inputRate = 0x10000;
    r.maskRate = 0x10000;
    r.inLayerPlanes = settings.layerPlanes;
    r.inTransparencyMask = settings.transparencyMask;
    r.outLayerPlanes = settings.layerPlanes;
    r.outTransparencyMask = settings.transparencyMask;
    // The two 16-bit modes give 2 * 8 = 16; every other mode gives 8.
    r.depth = bytesPerSampleOfMode(settings.imageMode) * 8;
}
