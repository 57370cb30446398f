/*
 * Walks the bytes of a dialog template from front to back and lists where the fields differ from
 * an expected set. One cursor goes through all the read helpers and carries both the position and
 * a failure flag, so reads must be made in the exact order in which the fields are stored. The
 * parser fills a DialogFields, and the comparison then sets it beside the expected one, collecting
 * differences in a stream. An empty stream means success.
 */
#include "tests/resources/dialogTemplateReader.h"

#include <sstream>

namespace {

constexpr uint32_t dsSetFont = 0x40;

// The failure flag is sticky: after one read past the end, later reads return 0 and leave the
// offset alone. The parser can therefore read many fields in a row and test ok once.
struct TemplateCursor {
    const ByteString& bytes;
    size_t offset;
    bool ok;
};

uint16_t word(TemplateCursor& c) {
    if (!c.ok || c.offset + 2 > c.bytes.size()) {
        c.ok = false;
        return 0;
    }
    // The low byte comes first: 0x11 0x04 reads as 0x0411.
    const uint16_t value = uint16_t(c.bytes[c.offset] | (c.bytes[c.offset + 1] << 8));
    c.offset += 2;
    return value;
}

uint32_t dword(TemplateCursor& c) {
    // The two halves are read in separate statements because the low word must be taken first.
    const uint32_t low = word(c);
    return low | (uint32_t(word(c)) << 16);
}

uint8_t byte(TemplateCursor& c) {
    if (!c.ok || c.offset >= c.bytes.size()) {
        c.ok = false;
        return 0;
    }
    return c.bytes[c.offset++];
}

std::u16string wideText(TemplateCursor& c) {
    std::u16string text;
    // Text ends at a zero unit, which is consumed but not stored. Running out of bytes also ends
    // the loop, and the part read so far is returned, so the caller has to look at ok.
    for (uint16_t unit = word(c); c.ok && unit != 0; unit = word(c)) text += char16_t(unit);
    return text;
}

// A menu, class or text field: 0 (none), 0xFFFF and an ordinal, or a text.
void nameOrOrdinal(TemplateCursor& c, uint16_t* ordinal, std::u16string* text) {
    const size_t start = c.offset;
    const uint16_t first = word(c);
    *ordinal = 0;
    text->clear();
    if (first == 0xFFFF) {
        *ordinal = word(c);
    } else if (first != 0) {
        // The word just read was the first character, so the cursor steps back to let wideText
        // take the whole text.
        c.offset = start;
        *text = wideText(c);
    }
}

std::string narrow(const std::u16string& text) {
    std::ostringstream out;
    for (char16_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F) {
            out << char(unit);
        } else {
            out << "\\u" << std::hex << unsigned(unit) << std::dec;
        }
    }
    return out.str();
}

// T is deduced from both values, so they must have the same type. Numbers print in whatever base
// the caller last set on the stream.
template <typename T>
void compare(std::ostringstream& problems, const std::string& what, const T& actual, const T& expected) {
    if (actual != expected) problems << "\n  " << what << ": " << actual << ", expected " << expected;
}

void compareText(std::ostringstream& problems, const std::string& what, const std::u16string& actual,
                 const std::u16string& expected) {
    if (actual != expected)
        problems << "\n  " << what << ": \"" << narrow(actual) << "\", expected \"" << narrow(expected) << "\"";
}

}  // namespace

// The result is reset first, and after a failure it may hold the fields read up to that point. The
// error text is written only when the function returns false.
bool readDialogTemplate(const ByteString& bytes, DialogFields* dialog, std::string* error) {
    TemplateCursor c{bytes, 0, true};
    *dialog = DialogFields{};
    // An extended template starts with the words 1 and 0xFFFF. A standard one has its style in
    // those four bytes, so nothing is skipped for it, and its style and extended style come in the
    // opposite order.
    dialog->extended = bytes.size() >= 4 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0xFF && bytes[3] == 0xFF;
    if (dialog->extended) {
        c.offset = 4;
        dialog->helpId = dword(c);
        dialog->exStyle = dword(c);
        dialog->style = dword(c);
    } else {
        dialog->style = dword(c);
        dialog->exStyle = dword(c);
    }
    const uint16_t count = word(c);
    // Positions and sizes are signed 16-bit values, so 0xFFFF becomes -1.
    dialog->x = int16_t(word(c));
    dialog->y = int16_t(word(c));
    dialog->cx = int16_t(word(c));
    dialog->cy = int16_t(word(c));
    uint16_t menuOrdinal = 0, classOrdinal = 0, titleOrdinal = 0;
    std::u16string menu, windowClass;
    nameOrOrdinal(c, &menuOrdinal, &menu);
    nameOrOrdinal(c, &classOrdinal, &windowClass);
    nameOrOrdinal(c, &titleOrdinal, &dialog->title);
    // DialogFields has no place for these values, so they are refused rather than dropped
    // silently.
    if (menuOrdinal != 0 || !menu.empty() || classOrdinal != 0 || !windowClass.empty() || titleOrdinal != 0) {
        *error = "the template names a menu or a window class, or has an ordinal title";
        return false;
    }
    // The font fields exist only when this style bit is set; otherwise the items follow the title.
    // A standard template stores just the size and the face, which leaves weight, italic and
    // charset at 0.
    if (dialog->style & dsSetFont) {
        dialog->pointSize = word(c);
        if (dialog->extended) {
            dialog->weight = word(c);
            dialog->italic = byte(c);
            dialog->charset = byte(c);
        }
        dialog->faceName = wideText(c);
    }
    for (uint16_t i = 0; i < count && c.ok; ++i) {
        // Each item starts on a multiple of four, counted from the start of the template. After a
        // header of 58 bytes, (58 + 3) & ~3 gives 60. Padding is skipped before an item, not after
        // the last one.
        c.offset = (c.offset + 3) & ~size_t(3);
        DialogItemFields item{};
        if (dialog->extended) {
            item.helpId = dword(c);
            item.exStyle = dword(c);
            item.style = dword(c);
        } else {
            item.style = dword(c);
            item.exStyle = dword(c);
        }
        item.x = int16_t(word(c));
        item.y = int16_t(word(c));
        item.cx = int16_t(word(c));
        item.cy = int16_t(word(c));
        // The id takes four bytes in an extended template and two in a standard one.
        item.id = dialog->extended ? dword(c) : word(c);
        nameOrOrdinal(c, &item.classOrdinal, &item.className);
        uint16_t textOrdinal = 0;
        nameOrOrdinal(c, &textOrdinal, &item.text);
        if (textOrdinal != 0) {
            *error = "item " + std::to_string(i + 1) + " has an ordinal text";
            return false;
        }
        item.creationDataSize = word(c);
        // This jump is not bounds-checked here. If it passes the end, the next read fails, or,
        // after the last item, the offset test below catches it.
        c.offset += item.creationDataSize;
        dialog->items.push_back(item);
    }
    // This test has to come before the next one, whose unsigned subtraction would wrap if the
    // offset were past the end.
    if (!c.ok || c.offset > bytes.size()) {
        *error = "the template is cut short";
        return false;
    }
    if (c.offset != bytes.size()) {
        *error = std::to_string(bytes.size() - c.offset) + " bytes after the last item";
        return false;
    }
    return true;
}

::testing::AssertionResult matchesDialog(const ByteString& bytes, const DialogFields& expected) {
    DialogFields actual;
    std::string error;
    if (!readDialogTemplate(bytes, &actual, &error)) return ::testing::AssertionFailure() << error;
    std::ostringstream p;
    // The base stays set on the stream until it is changed, so flags and styles print in
    // hexadecimal and coordinates, after std::dec, in decimal.
    p << std::hex;
    compare(p, "extended", actual.extended, expected.extended);
    compare(p, "helpID", actual.helpId, expected.helpId);
    compare(p, "exStyle", actual.exStyle, expected.exStyle);
    compare(p, "style", actual.style, expected.style);
    p << std::dec;
    compare(p, "x", actual.x, expected.x);
    compare(p, "y", actual.y, expected.y);
    compare(p, "cx", actual.cx, expected.cx);
    compare(p, "cy", actual.cy, expected.cy);
    compareText(p, "title", actual.title, expected.title);
    compare(p, "point size", actual.pointSize, expected.pointSize);
    compare(p, "weight", actual.weight, expected.weight);
    // The cast makes the stream print a number; a uint8_t would be printed as a character.
    compare(p, "italic", int(actual.italic), int(expected.italic));
    compare(p, "character set", int(actual.charset), int(expected.charset));
    compareText(p, "face", actual.faceName, expected.faceName);
    compare(p, "item count", actual.items.size(), expected.items.size());
    // Differing counts were reported above, so the loop stops at the shorter list and still
    // compares the items that both have.
    for (size_t i = 0; i < actual.items.size() && i < expected.items.size(); ++i) {
        const DialogItemFields& a = actual.items[i];
        const DialogItemFields& e = expected.items[i];
        const std::string item = "item " + std::to_string(i + 1) + " ";
        compare(p, item + "id", a.id, e.id);
        p << std::hex;
        compare(p, item + "helpID", a.helpId, e.helpId);
        compare(p, item + "exStyle", a.exStyle, e.exStyle);
        compare(p, item + "style", a.style, e.style);
        compare(p, item + "class ordinal", a.classOrdinal, e.classOrdinal);
        p << std::dec;
        compare(p, item + "x", a.x, e.x);
        compare(p, item + "y", a.y, e.y);
        compare(p, item + "cx", a.cx, e.cx);
        compare(p, item + "cy", a.cy, e.cy);
        compareText(p, item + "class", a.className, e.className);
        compareText(p, item + "text", a.text, e.text);
        compare(p, item + "creation data size", a.creationDataSize, e.creationDataSize);
    }
    const std::string problems = p.str();
    if (problems.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << problems;
}
