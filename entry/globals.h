// The per-instance record the host keeps for the plug-in between calls, and
// the process-wide values every subsystem shares.
#pragma once

#include <cstdint>

#include "filter/filterParameters.h"
#include "hostapi/pluginHost.h"

struct Globals {
    int16_t* result;
    FilterRecord* filterRecord;
    int16_t queryForParameters;
    Rect previewRect;
    Rect filterArea;
    int16_t zoomLevel;
    double viewCenterV;
    double viewCenterH;
    uint8_t* previewPixels;
    uint8_t* previewMask;
    int16_t hasTransparency;
    uint8_t* transparencyPlane;
};

enum HostId : int32_t {
    hostOther = 0,
    hostFireworks = 1,
    hostPhotoshop = 3,
    hostPremiere = 8,
    hostAfterEffects = 11,
};

// Set once by the module's entry point; read everywhere else.
extern HostId hostId;

// The parameter block held by the host's parameters handle, or null when the
// handle or its data is missing. Handles are dereferenced once for the data.
inline FilterParameters* parameterBlock(const FilterRecord* record) {
    if (record == nullptr || record->parameters == nullptr) return nullptr;
    return *reinterpret_cast<FilterParameters**>(record->parameters);
}

inline bool isSixteenBitMode(int16_t imageMode) {
    return imageMode == plugInModeGray16 || imageMode == plugInModeRGB48;
}

inline bool rectIsEmpty(const Rect& r) { return r.top == r.bottom || r.left == r.right; }
