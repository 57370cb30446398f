// The warning box's text routines under any sequence of calls: appendText,
// substitutePlaceholders, formatInteger and formatDecimal on texts in
// buffers of exactly warningTextSize bytes. Each result is checked against a
// plain model of what the routine promises, and every text must keep its
// length within warningTextMaxLength with a zero byte behind it.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "entry/hostWarningText.h"
#include "fuzz/fuzzInput.h"

namespace {

using Text = std::unique_ptr<uint8_t[]>;

Text newText() { return Text(new uint8_t[warningTextSize]()); }

std::string contents(const uint8_t* text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

void checkWellFormed(const uint8_t* text) {
    check(text[0] <= warningTextMaxLength);
    check(text[text[0] + 1] == 0);
}

// A length-prefixed text of the input's choosing, kept well formed.
Text takeText(FuzzInput& in) {
    Text text = newText();
    const int32_t length = takeRange(in, 0, warningTextMaxLength);
    text[0] = uint8_t(length);
    // Carets and the digits around them more often than chance would give.
    static const uint8_t alphabet[] = {'^', '0', '1', '2', '3', 'a', ' ', '^', '1'};
    for (int32_t i = 1; i <= length; ++i) {
        const uint8_t b = takeByte(in);
        text[i] = b < 128 ? alphabet[b % sizeof alphabet] : b;
    }
    return text;
}

void appendCase(FuzzInput& in, uint8_t* text) {
    const int32_t start = takeRange(in, -2, 300);
    const int32_t count = takeRange(in, -2, 300);
    // The caller's promise: source holds start + count characters.
    const size_t size = size_t(std::max(0, start) + std::max(0, count));
    std::unique_ptr<uint8_t[]> source(new uint8_t[size == 0 ? 1 : size]);
    for (size_t i = 0; i < size; ++i) source[i] = takeByte(in);

    std::string expected = contents(text).substr(0, warningTextMaxLength);
    if (start >= 0 && count > 0) {
        const size_t room = size_t(warningTextMaxLength) - expected.size();
        expected.append(reinterpret_cast<const char*>(source.get() + start), std::min(size_t(count), room));
    }
    appendText(text, source.get(), start, count);
    checkWellFormed(text);
    check(contents(text) == expected);
}

// Each placeholder is replaced where it stands, the text cut to its maximum
// at once, and scanning goes on behind what was brought in.
std::string substituted(std::string s, const std::string* replacements[3]) {
    bool afterCaret = false;
    size_t position = 0;
    while (position < s.size()) {
        const char c = s[position];
        if (afterCaret && c >= '0' && c <= '2') {
            const std::string replacement = replacements[c - '0'] ? *replacements[c - '0'] : std::string();
            const size_t caret = position - 1;
            s = (s.substr(0, caret) + replacement + s.substr(position + 1)).substr(0, warningTextMaxLength);
            position = std::min(caret + replacement.size(), s.size());
            afterCaret = false;
            continue;
        }
        afterCaret = c == '^';
        ++position;
    }
    return s;
}

void substituteCase(FuzzInput& in, uint8_t* text) {
    Text owned[3];
    std::string strings[3];
    const std::string* replacements[3] = {};
    const uint8_t* arguments[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (!takeBool(in)) continue;
        owned[i] = takeText(in);
        strings[i] = contents(owned[i].get());
        replacements[i] = &strings[i];
        arguments[i] = owned[i].get();
    }
    const std::string expected = substituted(contents(text), replacements);
    substitutePlaceholders(text, arguments[0], arguments[1], arguments[2]);
    checkWellFormed(text);
    check(contents(text) == expected);
}

void integerCase(FuzzInput& in, uint8_t* text) {
    const int32_t value = takeInt32(in);
    formatInteger(value, text);
    checkWellFormed(text);
    check(contents(text) == std::to_string(value));
}

bool isDecimalText(const std::string& s) {
    const size_t point = s.find('.');
    if (point == std::string::npos || point == 0 || point + 1 == s.size()) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (i != point && (s[i] < '0' || s[i] > '9')) return false;
    }
    return true;
}

void decimalCase(FuzzInput& in, uint8_t* text) {
    double value = 0.0;
    switch (takeByte(in) % 3) {
        case 0: value = takeDouble(in); break;
        case 1: value = double(uint32_t(takeInt32(in)) % 2147483648u) + double(takeUint16(in)) / 65536.0; break;
        default: value = double(takeUint16(in)) / double(1 + takeByte(in)); break;
    }
    const int32_t decimals = takeBool(in) ? takeInt32(in) : takeRange(in, 0, 12);
    formatDecimal(text, value, decimals);
    checkWellFormed(text);
    const std::string written = contents(text);
    if (!(value >= 0.0 && value < 2147483648.0)) {
        check(written.empty());
        return;
    }
    check(isDecimalText(written));
    // With at least one decimal the text is the value to within its last
    // requested digit. Not closer: the rounding and the dropped zero are
    // decided on double products, which near a digit boundary can fall on
    // the wrong side (249.6 with 8 decimals gives 249.5999999).
    if (decimals >= 1 && decimals <= 9) {
        const double unit = std::pow(10.0, decimals > 1 ? 1 - decimals : -decimals);
        const double tolerance = unit + 1e-12 * std::max(1.0, value);
        check(std::fabs(std::strtod(written.c_str(), nullptr) - value) <= tolerance);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in = fuzzInput(data, size);
    Text text = takeText(in);
    for (int32_t step = 0; step < 8 && !exhausted(in); ++step) {
        switch (takeByte(in) % 4) {
            case 0: appendCase(in, text.get()); break;
            case 1: substituteCase(in, text.get()); break;
            case 2: integerCase(in, text.get()); break;
            default: decimalCase(in, text.get()); break;
        }
    }
    return 0;
}
