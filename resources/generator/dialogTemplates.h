// The two dialog templates, 101 (about box) and 102 (parameters dialog), as
// the records a template is written from and as template bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resources/generator/resourceBytes.h"

// Predefined control classes, written as ordinals.
constexpr uint16_t dialogClassButton = 0x0080;
constexpr uint16_t dialogClassEdit = 0x0081;
constexpr uint16_t dialogClassStatic = 0x0082;

constexpr uint16_t aboutDialogId = 101;
constexpr uint16_t parametersDialogId = 102;

struct DialogItem {
    uint32_t helpId;
    uint32_t exStyle;
    uint32_t style;
    int16_t x, y, cx, cy;
    uint32_t id;
    uint16_t classOrdinal;  // 0 when className names the class
    std::u16string className;
    std::u16string text;
};

struct DialogTemplate {
    bool extended;  // DLGTEMPLATEEX rather than DLGTEMPLATE
    uint32_t helpId;
    uint32_t exStyle;
    uint32_t style;
    int16_t x, y, cx, cy;
    std::u16string title;
    uint16_t pointSize;
    uint16_t weight;
    uint8_t italic;
    uint8_t charset;
    std::u16string faceName;
    std::vector<DialogItem> items;
};

DialogTemplate aboutDialogTemplate();
DialogTemplate parametersDialogTemplate();

// The template as Windows reads it: no menu, the standard dialog class, a
// font (both templates carry DS_SETFONT), every item on a four-byte boundary
// and without creation data.
Bytes encodeDialogTemplate(const DialogTemplate& dialog);
