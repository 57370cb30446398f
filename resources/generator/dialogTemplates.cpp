#include "resources/generator/dialogTemplates.h"

#include <stdexcept>
#include <utility>

#include "ui/dialogControls.h"

namespace {

// Win32 style bits, spelled as the system spells them; this file builds on
// machines without the system headers.
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_GROUP = 0x00020000;
constexpr uint32_t WS_TABSTOP = 0x00010000;
constexpr uint32_t WS_EX_ACCEPTFILES = 0x00000010;
constexpr uint32_t DS_MODALFRAME = 0x80;
constexpr uint32_t DS_SETFONT = 0x40;
constexpr uint32_t BS_PUSHBUTTON = 0x0;
constexpr uint32_t BS_DEFPUSHBUTTON = 0x1;
constexpr uint32_t BS_GROUPBOX = 0x7;
constexpr uint32_t ES_AUTOHSCROLL = 0x80;
constexpr uint32_t SS_LEFT = 0x0;
constexpr uint32_t SS_CENTER = 0x1;
constexpr uint32_t SS_BLACKFRAME = 0x7;
constexpr uint32_t SS_NOTIFY = 0x100;
constexpr uint32_t SS_CENTERIMAGE = 0x200;
constexpr uint32_t TBS_BOTH = 0x8;
constexpr uint32_t TBS_NOTICKS = 0x10;

constexpr uint16_t DEFAULT_CHARSET = 1;

// The common control, registered by the host process, so named as a string.
const std::u16string trackbarClass = u"msctls_trackbar32";
const std::u16string dialogFace = u"ＭＳ Ｐゴシック";

DialogItem item(uint32_t id, uint16_t classOrdinal, std::u16string text, uint32_t style, int16_t x, int16_t y,
                int16_t cx, int16_t cy) {
    return DialogItem{0, 0, style, x, y, cx, cy, id, classOrdinal, u"", std::move(text)};
}

DialogItem trackbar(uint32_t id, int16_t y) {
    DialogItem bar = item(id, 0, u"Slider1", WS_CHILD | WS_VISIBLE | TBS_BOTH | TBS_NOTICKS, 10, y, 120, 12);
    bar.className = trackbarClass;
    return bar;
}

void appendClassOrText(Bytes& out, uint16_t ordinal, const std::u16string& name) {
    if (ordinal != 0) {
        appendUInt16(out, 0xFFFF);
        appendUInt16(out, ordinal);
    } else {
        appendWideText(out, name);
    }
}

void appendItem(Bytes& out, const DialogItem& control, bool extended) {
    alignToFour(out);
    if (extended) {
        appendUInt32(out, control.helpId);
        appendUInt32(out, control.exStyle);
        appendUInt32(out, control.style);
    } else {
        if (control.helpId != 0 || control.id > 0xFFFF) throw std::invalid_argument("item needs an extended template");
        appendUInt32(out, control.style);
        appendUInt32(out, control.exStyle);
    }
    for (int16_t value : {control.x, control.y, control.cx, control.cy}) appendUInt16(out, uint16_t(value));
    if (extended) {
        appendUInt32(out, control.id);
    } else {
        appendUInt16(out, uint16_t(control.id));
    }
    appendClassOrText(out, control.classOrdinal, control.className);
    appendWideText(out, control.text);
    appendUInt16(out, 0);  // no creation data
}

}  // namespace

DialogTemplate aboutDialogTemplate() {
    DialogTemplate dialog{true, 0, 0, WS_POPUP | DS_MODALFRAME | DS_SETFONT, 0, 0, 162, 100, u"", 9, 0, 0,
                          DEFAULT_CHARSET, dialogFace, {}};
    // No SS_NOTIFY: clicks on the text must reach the dialog, which closes
    // the box on them.
    DialogItem text = item(idAboutText, dialogClassStatic, u"", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTER, 7, 7, 148, 86);
    text.exStyle = WS_EX_ACCEPTFILES;
    dialog.items.push_back(text);
    return dialog;
}

DialogTemplate parametersDialogTemplate() {
    // The title is replaced at run time by the plug-in's name and version.
    DialogTemplate dialog{false, 0, 0, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                          0, 0, 143, 205, u"ﾀﾞｲｱﾛｸﾞ", 9, 0, 0, 0, dialogFace, {}};
    const uint32_t button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    const uint32_t edit = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    const uint32_t label = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTERIMAGE | SS_LEFT;
    // Template order is tab order: OK, Cancel, the zoom buttons, then the
    // three edit fields. The trackbars are no tab stops.
    dialog.items = {
        item(1, dialogClassButton, u"OK", button | BS_DEFPUSHBUTTON, 86, 7, 50, 14),
        item(2, dialogClassButton, u"ｷｬﾝｾﾙ", button | BS_PUSHBUTTON, 86, 24, 50, 14),
        item(idZoomIn, dialogClassButton, u"+", button | BS_PUSHBUTTON, 12, 74, 13, 15),
        item(idZoomOut, dialogClassButton, u"-", button | BS_PUSHBUTTON, 54, 74, 13, 15),
        item(idOptionsGroup, dialogClassButton, u"オプション", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 7, 94, 129, 106),
        trackbar(idAmountSlider, 124),
        trackbar(idWeightSlider, 154),
        trackbar(idThresholdSlider, 184),
        item(idAmountEdit, dialogClassEdit, u"", edit, 100, 110, 25, 12),
        item(idWeightEdit, dialogClassEdit, u"", edit, 100, 140, 25, 12),
        item(idThresholdEdit, dialogClassEdit, u"", edit, 100, 170, 25, 12),
        // SS_NOTIFY gives the preview frame its own mouse input for dragging.
        item(idPreviewFrame, dialogClassStatic, u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_BLACKFRAME, 7, 7, 64, 64),
        item(idZoomLabel, dialogClassStatic, u"100%", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTERIMAGE | SS_CENTER, 28,
             74, 24, 15),
        // The labels reach to just before the edit fields: the template's
        // face is seldom there, and a wider one in its place clips a label
        // of the text's own width.
        item(idAmountLabel, dialogClassStatic, u"Amount", label, 15, 110, 80, 12),
        item(idWeightLabel, dialogClassStatic, u"Weight", label, 15, 140, 80, 12),
        item(idThresholdLabel, dialogClassStatic, u"Threshold", label, 15, 170, 80, 12),
    };
    return dialog;
}

Bytes encodeDialogTemplate(const DialogTemplate& dialog) {
    if (dialog.items.size() > 0xFFFF) throw std::length_error("too many dialog items");
    if ((dialog.style & DS_SETFONT) == 0) throw std::invalid_argument("the font fields need DS_SETFONT");
    Bytes out;
    if (dialog.extended) {
        appendUInt16(out, 1);       // dlgVer
        appendUInt16(out, 0xFFFF);  // signature
        appendUInt32(out, dialog.helpId);
        appendUInt32(out, dialog.exStyle);
        appendUInt32(out, dialog.style);
    } else {
        if (dialog.helpId != 0) throw std::invalid_argument("help id needs an extended template");
        appendUInt32(out, dialog.style);
        appendUInt32(out, dialog.exStyle);
    }
    appendUInt16(out, uint16_t(dialog.items.size()));
    for (int16_t value : {dialog.x, dialog.y, dialog.cx, dialog.cy}) appendUInt16(out, uint16_t(value));
    appendUInt16(out, 0);  // no menu
    appendUInt16(out, 0);  // the standard dialog class
    appendWideText(out, dialog.title);
    appendUInt16(out, dialog.pointSize);
    if (dialog.extended) {
        appendUInt16(out, dialog.weight);
        out.push_back(dialog.italic);
        out.push_back(dialog.charset);
    }
    appendWideText(out, dialog.faceName);
    for (const DialogItem& control : dialog.items) appendItem(out, control, dialog.extended);
    return out;
}
