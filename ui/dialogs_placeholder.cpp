// Placeholder until the dialogs exist. The parameters "dialog" confirms at
// once with the stored values and leaves the whole-image request that the
// real dialog makes; the about box shows nothing.
#include "ui/aboutBox.h"
#include "ui/parametersDialog.h"

bool showParametersDialog(Globals* globals) {
    FilterRecord* record = globals->filterRecord;
    record->inRect = Rect{0, 0, record->imageSize.v, record->imageSize.h};
    record->outRect = record->inRect;
    record->maskRect = record->inRect;
    record->inLoPlane = 0;
    record->outLoPlane = 0;
    record->inHiPlane = int16_t(record->planes - 1);
    record->outHiPlane = record->inHiPlane;
    record->inputRate = 0x10000;
    record->maskRate = 0x10000;
    record->inputPadding = 255;
    record->outputPadding = 255;
    record->maskPadding = 255;
    setResult(globals, noErr);
    return true;
}

void showAboutBox(const AboutRecord*) {}
