// Everything one host session holds and records: the document, what the test
// asked the host to announce, the FilterRecord and the data slot kept from
// call to call, the buffers delivered, and a log of every call made in both
// directions, for the tests to inspect afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "hostapi/pluginHost.h"
#include "testhost/hostImage.h"

// filterCase values announced by the host.
constexpr int16_t filterCaseFlatImageNoSelection = 1;
constexpr int16_t filterCaseFlatImageWithSelection = 2;
constexpr int16_t filterCaseFloatingSelection = 3;
constexpr int16_t filterCaseEditableTransparencyNoSelection = 4;
constexpr int16_t filterCaseEditableTransparencyWithSelection = 5;
constexpr int16_t filterCaseProtectedTransparencyNoSelection = 6;
constexpr int16_t filterCaseProtectedTransparencyWithSelection = 7;

// Returned by advanceState for a request the host cannot serve.
constexpr OSErr hostParamErr = -50;

// Our host's signature.
constexpr OSType hostSignature = fourCharCode("Sblh");

typedef void (*PluginEntryProc)(int16_t selector, void* record, intptr_t* data, int16_t* result);

// What the host announces in the FilterRecord; set by the test before a run.
struct HostSettings {
    int16_t imageMode = plugInModeGrayScale;
    // Planes handed to the filter; -1 means every plane of the document.
    int16_t planes = -1;
    int16_t layerPlanes = 0;
    int16_t transparencyMask = 0;
    // None means the whole image.
    std::optional<Rect> filterRect;
    // The host's own wholeSize, handed in before every call; -1 means imageSize.
    Point wholeSize = {-1, -1};
    OSType hostSig = hostSignature;
    int16_t filterCase = filterCaseFlatImageNoSelection;
    Boolean isFloating = false;
    Boolean haveMask = false;
    Boolean autoMask = false;
    bool offerAdvanceState = true;
    // Column bytes left at 0, so the plug-in must fill in its defaults.
    bool leaveColumnBytesZero = false;
    // Requests of every plane inside the image are served by pointers into
    // the document and the run's output, as a host that holds its document
    // in the plug-in's layout does, without a copy; other requests, and
    // every request when false, get buffers of their own with guard zones.
    bool deliverInPlace = false;
    // Bytes added to every delivered row beyond the pixels.
    int32_t extraRowBytes = 0;
    // The abort check with this 1-based number, and every later one, says
    // stop; 0 never stops.
    int32_t abortAtCheck = 0;
    // Every request gets buffers at addresses of their own: those of the
    // request before are kept, every byte overwritten, until the run ends,
    // so that a stale pointer reads nonsense and a write through one is seen.
    // The bytes a row has beyond its pixels (extraRowBytes) are guard bytes.
    bool freshGuardedBuffers = false;
    int32_t bufferSpace = 0;
    int32_t maxSpace = 64 * 1024 * 1024;
};

// Optional host suites; a later host may add further ones here.
struct HostSuites {
    HandleProcs* handleProcs = nullptr;
    PIDescriptorParameters* descriptorParameters = nullptr;
    DisplayPixelsProc displayPixels = nullptr;
    void* hwnd = nullptr;
};

// One request as seen by advanceState: the record's fields at that moment,
// the selector during which it came and what the host answered.
struct RequestRecord {
    int16_t selector;
    FilterRecord fields;
    OSErr result;
};

struct ProgressCall {
    int32_t done;
    int32_t total;
};

// One selector call: the record as the plug-in left it, and the result slot.
struct SelectorCall {
    int16_t selector;
    FilterRecord after;
    OSErr result;
};

// A delivered buffer with guard zones on both sides, so that writes outside
// the delivered area are seen.
struct GuardedBuffer {
    std::vector<uint8_t> bytes;
    // A hash of the input's bytes as delivered, to see whether the plug-in
    // wrote to them without keeping a second copy.
    uint64_t pristineHash = 0;
    int32_t rowBytes = 0;
    size_t size = 0;
    // The bytes of a row's pixels; the rest of each row holds guard bytes
    // when this is less than rowBytes.
    int32_t pixelRowBytes = 0;
};

struct Delivery {
    bool active = false;
    Rect inRect, outRect, maskRect;
    int16_t inLoPlane, inHiPlane, outLoPlane, outHiPlane;
    GuardedBuffer in, out, mask;
    // Served by pointers into the document and the run's output instead of
    // buffers; what the plug-in must leave alone there is checked by hash
    // (the input's rows in in.pristineHash, the output outside outRect here).
    bool inInPlace = false;
    bool outInPlace = false;
    uint64_t outsideOutHash = 0;
};

struct HostSession {
    HostSettings settings;
    HostSuites suites;
    HostImage image;
    // The selection mask, one 8-bit plane of the image's size (used when haveMask).
    HostImage mask;
    // What the current run has written; it becomes the image when the run succeeds.
    HostImage output;

    PluginEntryProc entry = nullptr;
    FilterRecord record{};
    PlatformData platform{};
    intptr_t data = 0;
    int16_t result = 0;
    Handle parameters = nullptr;
    int16_t currentSelector = -1;
    Delivery delivery;
    // The buffers of the run's earlier requests, for freshGuardedBuffers.
    std::vector<GuardedBuffer> retiredBuffers;

    std::vector<SelectorCall> selectorCalls;
    std::vector<RequestRecord> requests;
    std::vector<ProgressCall> progressCalls;
    int32_t abortChecks = 0;
    // Faults the host saw in how the plug-in used its buffers.
    int32_t inputWrites = 0;
    // Guard zones, row padding and retired buffers written into.
    int32_t guardOverwrites = 0;
};

// The three parameters as the plug-in keeps them in the parameters handle.
struct StoredParameters {
    int16_t amount;
    int16_t weight;
    int16_t threshold;
};
