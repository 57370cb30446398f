#include "preview/previewPixelMap.h"

namespace {

// The preview buffer is 8-bit in every mode; the host is told the 8-bit mode
// of the same colour space.
int32_t displayedMode(int16_t imageMode) {
    if (imageMode == plugInModeGray16) return plugInModeGrayScale;
    if (imageMode == plugInModeRGB48) return plugInModeRGBColor;
    return imageMode;
}

}  // namespace

bool describePreview(const Globals* globals, PSPixelMap* map, PSPixelMask* mask) {
    const FilterRecord* record = globals->filterRecord;
    const int32_t previewBytes = record->planes + (globals->hasTransparency != 0 ? 1 : 0);
    const int32_t width = int32_t(globals->previewRect.right) - globals->previewRect.left;
    const int32_t height = int32_t(globals->previewRect.bottom) - globals->previewRect.top;

    *map = PSPixelMap{};
    map->version = 1;
    map->bounds = VRect{0, 0, height, width};
    map->imageMode = displayedMode(record->imageMode);
    map->rowBytes = previewBytes * width;
    map->colBytes = previewBytes;
    map->planeBytes = 1;
    map->baseAddr = globals->previewPixels;
    map->mat = nullptr;
    map->masks = nullptr;
    map->maskPhaseRow = 0;
    map->maskPhaseCol = 0;

    *mask = PSPixelMask{};
    mask->next = nullptr;
    mask->maskDescription = kSimplePSMask;
    if (record->isFloating != 0) {
        mask->maskData = globals->previewMask;
        mask->rowBytes = width;
        mask->colBytes = 1;
        map->masks = mask;
    } else if (record->inLayerPlanes != 0 && record->inTransparencyMask != 0) {
        // The last byte of every preview pixel: the transparency the renderer
        // appended, or the host's own last plane when it is among the planes.
        mask->maskData = globals->previewPixels != nullptr ? globals->previewPixels + previewBytes - 1 : nullptr;
        mask->rowBytes = previewBytes * width;
        mask->colBytes = previewBytes;
        map->masks = mask;
    }
    return globals->previewPixels != nullptr && globals->previewMask != nullptr;
}
