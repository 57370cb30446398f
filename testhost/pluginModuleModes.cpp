/*
 * Turns the two ways a property list states its image modes into one bit set, and turns such a set
 * back into readable names. The flag word is converted bit by bit, while the enable expression is
 * cut into tokens by a small reader and matched against one fixed form. Both paths, and the naming
 * functions, go by the mode number, which is also the index into the name table, so the table's
 * order must follow the mode numbers.
 */
#include "testhost/pluginModuleModes.h"

#include <cctype>

namespace {

struct ModeNames {
    const char* user;
    const char* expression;
};

// Indexed by image mode number.
const ModeNames modeNames[imageModeCount] = {
    {"Bitmap", "BitmapMode"},
    {"Grayscale", "GrayScaleMode"},
    {"Indexed", "IndexedMode"},
    {"RGB", "RGBMode"},
    {"CMYK", "CMYKMode"},
    {"HSL", "HSLMode"},
    {"HSB", "HSBMode"},
    {"Multichannel", "MultichannelMode"},
    {"Duotone", "DuotoneMode"},
    {"Lab", "LabMode"},
    {"Gray16", "Gray16Mode"},
    {"RGB48", "RGB48Mode"},
    {"Lab48", "Lab48Mode"},
    {"CMYK64", "CMYK64Mode"},
    {"DeepMultichannel", "DeepMultichannelMode"},
    {"Duotone16", "Duotone16Mode"},
};

// Words and the three punctuation marks of the form, one at a time.
struct ExpressionReader {
    // Held by reference: the expression must outlive the reader.
    const std::string& text;
    size_t offset;
};

bool isWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

void skipSpaces(ExpressionReader& reader) {
    while (reader.offset < reader.text.size() && std::isspace(static_cast<unsigned char>(reader.text[reader.offset])))
        ++reader.offset;
}

// Returns a whole word, or a single character that cannot belong to a word, and moves the offset
// past it. An empty string means the end of the text, since a token otherwise has at least one
// character. "in (RGBMode" yields "in", "(", "RGBMode", then empty.
std::string nextToken(ExpressionReader& reader) {
    skipSpaces(reader);
    const size_t start = reader.offset;
    if (start == reader.text.size()) return std::string();
    if (!isWordCharacter(reader.text[start])) return std::string(1, reader.text[reader.offset++]);
    while (reader.offset < reader.text.size() && isWordCharacter(reader.text[reader.offset])) ++reader.offset;
    return reader.text.substr(start, reader.offset - start);
}

// The comparison is exact, case included. 0 can stand for an unknown name because every mode in
// the table has a bit of its own.
ImageModeSet modeOfExpressionName(const std::string& name) {
    for (int16_t mode = 0; mode < imageModeCount; ++mode) {
        if (name == modeNames[mode].expression) return imageModeBit(mode);
    }
    return 0;
}

}  // namespace

ImageModeSet imageModesOfFlags(uint16_t flags) {
    ImageModeSet modes = 0;
    for (int16_t mode = 0; mode < imageModeCount; ++mode) {
        // The bit order is reversed on the way: flags 0x5000 have bits 14 and 12 set, which are
        // modes 1 and 3, and give the set 0x000A.
        if (flags & (0x8000u >> mode)) modes |= imageModeBit(mode);
    }
    return modes;
}

bool evaluateEnableExpression(const std::string& expression, ImageModeSet* modes) {
    ExpressionReader reader{expression, 0};
    // The operands run from left to right and each reads one token, so their order is the grammar.
    // The caller's set is written only once the whole text has matched.
    if (nextToken(reader) != "in" || nextToken(reader) != "(" || nextToken(reader) != "PSHOP_ImageMode") return false;
    ImageModeSet found = 0;
    std::string separator = nextToken(reader);
    if (separator != ",") return false;
    while (separator == ",") {
        // A comma must be followed by a known name: in "RGBMode,)" the token read here is ")",
        // which is no mode, and the expression fails. A repeated name just sets the same bit
        // again.
        const ImageModeSet mode = modeOfExpressionName(nextToken(reader));
        if (mode == 0) return false;
        found |= mode;
        separator = nextToken(reader);
    }
    // The text must end after the closing parenthesis, so "in (PSHOP_ImageMode, RGBMode)" gives
    // 0x0008, but the same text with another word behind it is refused.
    if (separator != ")" || !nextToken(reader).empty()) return false;
    *modes = found;
    return true;
}

std::string imageModeName(int16_t mode) {
    if (mode >= 0 && mode < imageModeCount) return modeNames[mode].user;
    return "mode " + std::to_string(mode);
}

std::string imageModeList(ImageModeSet modes) {
    std::string list;
    for (int16_t mode = 0; mode < imageModeCount; ++mode) {
        if (!modeIsInSet(modes, mode)) continue;
        if (!list.empty()) list += ", ";
        list += imageModeName(mode);
    }
    return list.empty() ? "none" : list;
}
