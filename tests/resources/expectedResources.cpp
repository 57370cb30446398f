/*
 * Spells out the expected bytes of two binary resources and the expected fields of two dialogs,
 * and checks raw data against the byte lists. Small helpers turn numbers and texts into
 * little-endian or length-prefixed bytes, and the list builders place these at fixed offsets. The
 * offsets are written by hand, so a change in one field's length means moving those after it. The
 * checker sorts a list and requires it to cover the data without gap or overlap, which also
 * exposes a wrong offset in the list itself.
 */
#include "tests/resources/expectedResources.h"

#include <algorithm>
#include <sstream>

namespace {

// The low byte comes first, so le16(16000) would give 80 3E.
ByteString le16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
ByteString le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
ByteString le64(uint64_t v) {
    ByteString bytes;
    for (int i = 0; i < 8; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    return bytes;
}
// Characters exactly as they appear in a byte dump; four-character codes are
// therefore written reversed here ("MIB8" for '8BIM').
ByteString chars(const std::string& text) { return ByteString(text.begin(), text.end()); }
ByteString zeros(size_t count) { return ByteString(count, 0); }
// The leading space only reserves the byte that the length then replaces: "Amount" becomes 06 and
// six letters, seven bytes in all. The text must be no longer than 255 characters for its length
// to fit.
ByteString lengthPrefixed(const std::string& text) {
    ByteString bytes = chars(" " + text);
    bytes[0] = uint8_t(text.size());
    return bytes;
}

// IEEE 754 bit patterns of the parameter ranges.
constexpr uint64_t double0 = 0x0000000000000000;
constexpr uint64_t double1 = 0x3FF0000000000000;
constexpr uint64_t double3 = 0x4008000000000000;
constexpr uint64_t double100 = 0x4059000000000000;
// Exponent 0x406 stands for 2 to the power 7, and the fraction 0xFE0/0x1000 gives 1.9921875; 128 *
// 1.9921875 is 255.
constexpr uint64_t double255 = 0x406FE00000000000;

// Adds the 16-byte header that precedes each property's data: four fields of four bytes. The data
// starts at offset + 16 and the next header at offset + 16 + length, so the property at 10 with
// length 4 is followed by one at 30.
void head(std::vector<ExpectedField>& fields, size_t offset, const std::string& reversedKey, uint32_t id,
          uint32_t length) {
    fields.push_back({offset, chars("MIB8"), "vendor of " + reversedKey});
    fields.push_back({offset + 4, chars(reversedKey), "key " + reversedKey});
    fields.push_back({offset + 8, le32(id), "id of " + reversedKey});
    fields.push_back({offset + 12, le32(length), "length of " + reversedKey});
}

// Adds one property of 116 bytes, 16 of header and 100 of data, which is why the three calls below
// use offsets 418, 534 and 650.
void parameter(std::vector<ExpectedField>& fields, size_t offset, uint32_t id, const std::string& name,
               uint64_t minimum, uint64_t maximum) {
    head(fields, offset, "RAPa", id, 100);
    const size_t data = offset + 16;
    fields.push_back({data, chars(name), "aPAR name " + name});
    // The name field is always 32 bytes wide, so "Amount" is followed by 26 zeros. A name longer
    // than 32 characters would make this unsigned subtraction wrap.
    fields.push_back({data + name.size(), zeros(32 - name.size()), "aPAR name padding"});
    fields.push_back({data + 32, le32(0), "aPAR value 1"});
    fields.push_back({data + 36, le32(2), "aPAR value 2"});
    fields.push_back({data + 40, le32(2), "aPAR value 3"});
    fields.push_back({data + 44, le64(minimum), "aPAR minimum"});
    fields.push_back({data + 52, le64(maximum), "aPAR maximum"});
    fields.push_back({data + 60, le64(minimum), "aPAR second minimum"});
    fields.push_back({data + 68, le64(maximum), "aPAR second maximum"});
    fields.push_back({data + 76, le32(10), "aPAR value 4"});
    fields.push_back({data + 80, le32(2), "aPAR value 5"});
    fields.push_back({data + 84, zeros(16), "aPAR tail"});
}

std::string hexOf(const ByteString& bytes) {
    std::ostringstream out;
    out << std::hex;
    // Each byte gets a leading space and two digits, so 5 prints as " 05". The cast to int keeps
    // the stream from printing a character.
    for (uint8_t b : bytes) out << ' ' << (b < 16 ? "0" : "") << int(b);
    return out.str();
}

// Given as UTF-16 code units, so the value does not depend on the encoding of the source file. It
// must stay above expectedFaceName, which copies it during initialization.
const std::u16string face = {0xFF2D, 0xFF33, 0x0020, 0xFF30, 0x30B4, 0x30B7, 0x30C3, 0x30AF};
// These are the numbers by which a dialog template refers to the predefined Button, Edit and
// Static window classes.
constexpr uint16_t button = 0x0080;
constexpr uint16_t edit = 0x0081;
constexpr uint16_t staticText = 0x0082;

// Builds an item whose class is given by number. The initializer is positional, so it has to
// follow the member order of DialogItemFields; help id, extended style and creation data size are
// 0.
DialogItemFields plainItem(uint32_t id, uint16_t classOrdinal, std::u16string text, uint32_t style, int16_t x,
                           int16_t y, int16_t cx, int16_t cy) {
    return DialogItemFields{0, 0, style, x, y, cx, cy, id, classOrdinal, u"", text, 0};
}

// The trackbar class has no number, so the ordinal is 0 and the name is filled in. The three
// sliders differ only in id and vertical position.
DialogItemFields trackbarItem(uint32_t id, int16_t y) {
    return DialogItemFields{0, 0, 0x50000018, 10, y, 120, 12, id, 0, u"msctls_trackbar32", u"Slider1", 0};
}

}  // namespace

// A const object at namespace scope would normally be private to this file; the extern
// declarations in the header make these four visible to the tests.
const std::u16string expectedDialogTitle = {0xFF80, 0xFF9E, 0xFF72, 0xFF71, 0xFF9B, 0xFF78, 0xFF9E};
const std::u16string expectedCancelText = {0xFF77, 0xFF6C, 0xFF9D, 0xFF7E, 0xFF99};
const std::u16string expectedOptionsText = {0x30AA, 0x30D7, 0x30B7, 0x30E7, 0x30F3};
const std::u16string expectedFaceName = face;

// The offsets run without a break from 0 to 786, the value of expectedPiplSize. Adding, removing
// or resizing a property means updating the offsets behind it and that size, and for a new or
// removed property also the count of 14.
std::vector<ExpectedField> expectedPiplFields(bool x64) {
    std::vector<ExpectedField> f;
    f.push_back({0, le16(1), "signature"});
    f.push_back({2, le32(0), "version"});
    f.push_back({6, le32(14), "property count"});

    head(f, 10, "dnik", 0, 4);
    f.push_back({26, chars("MFB8"), "kind 8BFM"});

    head(f, 30, "eman", 0, 12);
    f.push_back({46, lengthPrefixed("Soblen..."), "menu name"});
    // The length in a property header includes its padding: one length byte, nine letters and two
    // zeros make the 12 given above.
    f.push_back({56, zeros(2), "name padding"});

    head(f, 58, "gtac", 0, 12);
    f.push_back({74, lengthPrefixed("TarkelPlug"), "category"});
    f.push_back({85, zeros(1), "category padding"});

    head(f, 86, "srev", 0, 4);
    f.push_back({102, ByteString{0x00, 0x00, 0x04, 0x00}, "interface version 4.0"});

    // Only the key depends on the platform. Both keys have four characters and the data is the
    // same, so later offsets hold for either build.
    head(f, 106, x64 ? "4668" : "68xw", 0, 12);
    f.push_back({122, chars("PluginMain"), "entry point"});
    f.push_back({132, zeros(2), "entry point terminator and padding"});

    head(f, 134, "mtsh", 0, 32);
    f.push_back({150, le32(0), "hstm version"});
    f.push_back({154, chars("00kt"), "hstm class"});
    f.push_back({158, chars("00kt"), "hstm event"});
    // Stored low byte first: 0x3E80 is 16000, the number under which the tests look up the
    // terminology resource.
    f.push_back({162, ByteString{0x80, 0x3E}, "hstm terminology id 16000"});
    f.push_back({164, chars("tarkel Soblen"), "hstm scope"});
    f.push_back({177, zeros(5), "hstm scope terminator and tail"});

    head(f, 182, "edom", 0, 4);
    f.push_back({198, ByteString{0x50, 0x00, 0x00, 0x00}, "mode flags"});

    head(f, 202, "lbne", 0, 72);
    const std::string expression = "in (PSHOP_ImageMode, GrayScaleMode, RGBMode, Gray16Mode, RGB48Mode)";
    f.push_back({218, chars(expression), "enable expression"});
    // The expression has 67 characters, so five zeros fill the 72 bytes announced in the header. A
    // changed expression needs a new padding count, and perhaps a new length.
    f.push_back({218 + expression.size(), zeros(5), "enable terminator and padding"});

    head(f, 290, "icif", 0, 28);
    // Seven entries of four bytes make up the length of 28; the last one starts at 330 and ends
    // where the next property begins.
    for (size_t filterCase = 0; filterCase < 7; ++filterCase)
        f.push_back({306 + 4 * filterCase, ByteString{1, 1, 1, 0}, "fici case " + std::to_string(filterCase)});

    head(f, 334, "TLFa", 0, 68);
    f.push_back({350, le32(1), "aFLT value 1"});
    f.push_back({354, le32(0), "aFLT value 2"});
    f.push_back({358, le32(0), "aFLT value 3"});
    f.push_back({362, le32(64), "aFLT value 4"});
    f.push_back({366, le32(3), "aFLT value 5"});
    f.push_back({370, chars("Soblen"), "aFLT name"});
    // The five values take 20 bytes, and the name with its padding 48, which adds up to the length
    // of 68.
    f.push_back({376, zeros(42), "aFLT name padding"});

    parameter(f, 418, 0, "Amount", double1, double3);
    parameter(f, 534, 1, "Weight", double0, double100);
    parameter(f, 650, 2, "Threshold", double0, double255);

    head(f, 766, "OLGe", 0, 4);
    f.push_back({782, ByteString{0xFC, 0x5F, 0x38, 0x00}, "eGLO value"});
    return f;
}

// Unlike the property list, this data has no padding, so fields can start at odd offsets such as
// 17 and 93. The list ends at 188, the value of expectedAeteSize.
std::vector<ExpectedField> expectedAeteFields() {
    std::vector<ExpectedField> f;
    f.push_back({0, le16(1), "signature"});
    f.push_back({2, ByteString{1}, "major version"});
    f.push_back({3, ByteString{0}, "minor version"});
    f.push_back({4, le16(0), "language"});
    f.push_back({6, le16(0), "script"});
    f.push_back({8, le16(1), "suite count"});
    f.push_back({10, lengthPrefixed("tarkel"), "suite name"});
    f.push_back({17, lengthPrefixed("Weighted Soblen Filter"), "suite description"});
    f.push_back({40, chars("00kt"), "suite code"});
    f.push_back({44, le16(1), "suite level"});
    f.push_back({46, le16(1), "suite version"});
    f.push_back({48, le16(1), "event count"});
    f.push_back({50, lengthPrefixed("Soblen"), "event name"});
    f.push_back({57, lengthPrefixed("Weighted Soblen Filter"), "event description"});
    f.push_back({80, chars("00kt"), "event class"});
    f.push_back({84, chars("00kt"), "event code"});
    f.push_back({88, chars("llun"), "reply type"});
    f.push_back({92, ByteString{0}, "reply description"});
    f.push_back({93, le16(0), "reply flags"});
    f.push_back({95, chars("RmI#"), "direct parameter type"});
    f.push_back({99, ByteString{0}, "direct parameter description"});
    f.push_back({100, ByteString{0x00, 0xB0}, "direct parameter flags"});
    f.push_back({102, le16(3), "parameter count"});
    const struct {
        size_t offset;
        std::string name;
        std::string reversedKey;
    } parameters[] = {{104, "Amount", "tnmA"}, {128, "Weight", "tgiW"}, {152, "Threshold", "hshT"}};
    for (const auto& p : parameters) {
        // The key follows the length byte and the letters of the name. For "Amount" at 104 that is
        // 111; the type is at 115, the repeated name at 119 and the flags at 126, so the next
        // record starts at 128.
        const size_t key = p.offset + 1 + p.name.size();
        f.push_back({p.offset, lengthPrefixed(p.name), "name of " + p.name});
        f.push_back({key, chars(p.reversedKey), "key of " + p.name});
        f.push_back({key + 4, chars("gnol"), "type of " + p.name});
        f.push_back({key + 8, lengthPrefixed(p.name), "description of " + p.name});
        f.push_back({key + 9 + p.name.size(), le16(0), "flags of " + p.name});
    }
    f.push_back({182, le16(0), "class count"});
    f.push_back({184, le16(0), "comparison operator count"});
    f.push_back({186, le16(0), "enumeration count"});
    return f;
}

::testing::AssertionResult matchesFields(const ByteString& data, size_t size,
                                         const std::vector<ExpectedField>& fields) {
    // A copy is sorted because the coverage check walks the fields by rising offset, while callers
    // may list them in any order.
    std::vector<ExpectedField> sorted = fields;
    std::sort(sorted.begin(), sorted.end(),
              [](const ExpectedField& a, const ExpectedField& b) { return a.offset < b.offset; });
    std::ostringstream problems;
    if (data.size() != size) problems << "\n  size " << data.size() << ", expected " << size;
    size_t covered = 0;
    for (const ExpectedField& field : sorted) {
        if (field.offset != covered)
            problems << "\n  the expectation leaves a gap or overlap at " << covered << " (" << field.what << ")";
        // Coverage resumes from the end of this field even after a gap, so one wrong offset does
        // not make all later fields fail too.
        covered = field.offset + field.bytes.size();
        // The slice below would run outside the data, so the field is reported and skipped. This
        // lets short or empty data produce messages instead of an invalid read.
        if (covered > data.size()) {
            problems << "\n  " << field.what << " at " << field.offset << " lies past the end";
            continue;
        }
        const ByteString actual(data.begin() + field.offset, data.begin() + covered);
        if (actual != field.bytes)
            problems << "\n  " << field.what << " at " << field.offset << ":" << hexOf(actual) << ", expected"
                     << hexOf(field.bytes);
    }
    // Compares the list with the expected size, not with the data, so a missing last field is
    // noticed.
    if (covered != size) problems << "\n  the expectation covers " << covered << " bytes of " << size;
    const std::string text = problems.str();
    if (text.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text;
}

// The only extended template of the two, so its character set of 1 can be stored and compared.
DialogFields expectedAboutDialog() {
    DialogFields dialog{true, 0, 0, 0x800000C0, 0, 0, 162, 100, u"", 9, 0, 0, 1, face, {}};
    dialog.items.push_back(DialogItemFields{0, 0x10, 0x50020001, 7, 7, 148, 86, 1001, staticText, u"", u"", 0});
    return dialog;
}

DialogFields expectedParametersDialog() {
    // Weight, italic and character set are 0 because a standard template does not store them and
    // the reader leaves them at 0.
    DialogFields dialog{false, 0, 0, 0x80C800C0, 0, 0, 143, 205, expectedDialogTitle, 9, 0, 0, 0, face, {}};
    // The order matters twice: items are compared by index, and the dialog manager creates the
    // controls in this order, which the tab order follows.
    dialog.items = {
        plainItem(1, button, u"OK", 0x50010001, 86, 7, 50, 14),
        plainItem(2, button, expectedCancelText, 0x50010000, 86, 24, 50, 14),
        plainItem(1002, button, u"+", 0x50010000, 12, 74, 13, 15),
        plainItem(1003, button, u"-", 0x50010000, 54, 74, 13, 15),
        plainItem(1009, button, expectedOptionsText, 0x50000007, 7, 94, 129, 106),
        trackbarItem(1012, 124),
        trackbarItem(1018, 154),
        trackbarItem(1021, 184),
        plainItem(1011, edit, u"", 0x50810080, 100, 110, 25, 12),
        plainItem(1017, edit, u"", 0x50810080, 100, 140, 25, 12),
        plainItem(1020, edit, u"", 0x50810080, 100, 170, 25, 12),
        plainItem(1007, staticText, u"", 0x50000107, 7, 7, 64, 64),
        plainItem(1008, staticText, u"100%", 0x50020201, 28, 74, 24, 15),
        plainItem(1010, staticText, u"Amount", 0x50020200, 15, 110, 80, 12),
        plainItem(1016, staticText, u"Weight", 0x50020200, 15, 140, 80, 12),
        plainItem(1019, staticText, u"Threshold", 0x50020200, 15, 170, 80, 12),
    };
    return dialog;
}
