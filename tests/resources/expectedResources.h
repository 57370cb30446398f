// The resources as they must come out of the build, written down field by
// field, independently of the code that makes them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using ByteString = std::vector<uint8_t>;

struct ExpectedField {
    size_t offset;
    ByteString bytes;
    std::string what;
};

constexpr size_t expectedPiplSize = 786;
constexpr size_t expectedAeteSize = 188;

std::vector<ExpectedField> expectedPiplFields(bool x64);
std::vector<ExpectedField> expectedAeteFields();

// Success when data is exactly size bytes, the fields cover every byte once,
// and every field holds its bytes; otherwise each difference is listed.
::testing::AssertionResult matchesFields(const ByteString& data, size_t size, const std::vector<ExpectedField>& fields);

// A dialog template's fields, both as expected and as read back.
struct DialogItemFields {
    uint32_t helpId;
    uint32_t exStyle;
    uint32_t style;
    int16_t x, y, cx, cy;
    uint32_t id;
    uint16_t classOrdinal;  // 0 when the class is named
    std::u16string className;
    std::u16string text;
    uint16_t creationDataSize;
};

struct DialogFields {
    bool extended;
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
    std::vector<DialogItemFields> items;
};

DialogFields expectedAboutDialog();
DialogFields expectedParametersDialog();

// The texts, as code points, that the dialogs carry.
extern const std::u16string expectedDialogTitle;
extern const std::u16string expectedCancelText;
extern const std::u16string expectedOptionsText;
extern const std::u16string expectedFaceName;
