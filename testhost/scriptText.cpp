/*
 * Writes descriptor items as lines of text and reads such lines back into items. Keys and types
 * are 32-bit codes whose four bytes, highest first, are the characters in the text. Both
 * directions collect their result in a local and store it through the pointer only at the end, so
 * after a failure the caller's output is as it was and just the error is set.
 */
#include "testhost/scriptText.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace {

// Space is refused because it separates the fields of a line. Bytes above 127 fail whether char is
// signed or not: negative ones by the first test, the others by the second.
bool printableKey(const std::string& key) {
    if (key.size() != 4) return false;
    for (char c : key) {
        if (c <= ' ' || c > '~') return false;
    }
    return true;
}

std::string keyText(DescriptorKeyID key) {
    return std::string{char(key >> 24), char(key >> 16), char(key >> 8), char(key)};
}

// Needs at least four characters; both uses check printableKey first. The uint8_t casts keep a
// negative char from spreading its sign over the higher bytes. "Amnt" gives 0x416D6E74.
DescriptorKeyID keyOfText(const std::string& text) {
    return (DescriptorKeyID(uint8_t(text[0])) << 24) | (DescriptorKeyID(uint8_t(text[1])) << 16) |
           (DescriptorKeyID(uint8_t(text[2])) << 8) | DescriptorKeyID(uint8_t(text[3]));
}

// A sign and decimal digits, nothing else: strtoll alone would stop at a
// zero byte and take what came before it, or skip other white space.
bool parseValue(const std::string& text, int32_t* value) {
    // The index of the first digit, so a sign alone leaves nothing after it and fails below.
    const size_t digits = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (text.size() == digits || text.find_first_not_of("0123456789", digits) != std::string::npos) return false;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // look like one.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    *value = int32_t(parsed);
    return true;
}

std::string trimmed(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    const size_t last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

}  // namespace

bool formatScriptText(const std::vector<DescriptorItem>& items, std::string* text, std::string* error) {
    std::string out = "# Soblen scripting descriptor: key, type when not an integer, value\n";
    for (const DescriptorItem& item : items) {
        const std::string key = keyText(item.key);
        if (!isNumericType(item.type) || !printableKey(key)) {
            *error = "the descriptor holds an item that is not a number with a printable key";
            return false;
        }
        out += key + " " + (item.type == typeInteger ? "" : keyText(item.type) + " ") + std::to_string(item.value) + "\n";
    }
    *text = out;
    return true;
}

bool parseScriptText(const std::string& text, std::vector<DescriptorItem>* items, std::string* error) {
    std::vector<DescriptorItem> parsed;
    std::istringstream lines(text);
    std::string raw;
    for (int lineNumber = 1; std::getline(lines, raw); ++lineNumber) {
        const std::string line = trimmed(raw);
        if (line.empty() || line[0] == '#') continue;
        const size_t space = line.find_first_of(" \t");
        const std::string key = line.substr(0, space);
        std::string value = space == std::string::npos ? std::string() : trimmed(line.substr(space));
        int32_t number = 0;
        if (!printableKey(key)) {
            *error = "line " + std::to_string(lineNumber) + ": the key must be four printable characters";
            return false;
        }
        DescType type = typeInteger;
        const size_t typeEnd = value.find_first_of(" \t");
        // The second word is a type only if more text follows it: in "Amnt 1234" it is the value,
        // while in "Amnt 1234 5" it is taken as a type and refused.
        if (typeEnd != std::string::npos && printableKey(value.substr(0, typeEnd))) {
            type = keyOfText(value.substr(0, typeEnd));
            if (!isNumericType(type)) {
                *error = "line " + std::to_string(lineNumber) + ": the type must be long, doub, shor or comp";
                return false;
            }
            value = trimmed(value.substr(typeEnd));
        }
        if (!parseValue(value, &number)) {
            *error = "line " + std::to_string(lineNumber) + ": the value must be a 32-bit decimal integer";
            return false;
        }
        parsed.push_back(DescriptorItem{keyOfText(key), type, number});
    }
    *items = parsed;
    return true;
}
