#include "entry/hostWarningText.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double formattableLimit = 2147483648.0;  // 2^31

int32_t textLength(const uint8_t* text) { return text[0]; }

void setLength(uint8_t* text, int32_t length) {
    text[0] = uint8_t(length);
    text[length + 1] = 0;
}

void appendCharacter(uint8_t* text, uint8_t character) { appendText(text, &character, 0, 1); }

// The digits of a non-negative magnitude, most significant first.
void appendMagnitude(uint8_t* text, uint64_t magnitude) {
    uint8_t digits[20];
    int32_t count = 0;
    do {
        digits[count++] = uint8_t('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) appendCharacter(text, digits[--count]);
}

// Exact up to 10^22, more digits than a double holds, and infinite past the
// largest double, as pow's is; pow itself would bring the whole exponential
// library into the module.
double powerOfTen(int32_t exponent) {
    double power = 1.0;
    for (int32_t i = 0; i < exponent && power <= std::numeric_limits<double>::max(); ++i) power *= 10.0;
    return power;
}

double fractionalPart(double x) {
    double whole = 0.0;
    return std::modf(x, &whole);
}

}  // namespace

void appendText(uint8_t* text, const uint8_t* source, int32_t start, int32_t count) {
    int32_t length = textLength(text);
    if (length > warningTextMaxLength) length = warningTextMaxLength;
    for (int32_t i = 0; i < count && start >= 0 && length < warningTextMaxLength; ++i) {
        text[++length] = source[start + i];
    }
    setLength(text, length);
}

void substitutePlaceholders(uint8_t* text, const uint8_t* replacement0, const uint8_t* replacement1,
                            const uint8_t* replacement2) {
    const uint8_t* replacements[] = {replacement0, replacement1, replacement2};
    bool afterCaret = false;
    int32_t position = 1;
    while (position <= textLength(text)) {
        const uint8_t character = text[position];
        if (afterCaret && character >= '0' && character <= '2') {
            const uint8_t* replacement = replacements[character - '0'];
            const int32_t caret = position - 1;
            const int32_t oldLength = textLength(text);
            uint8_t rebuilt[warningTextSize] = {};
            appendText(rebuilt, text, 1, caret - 1);
            if (replacement != nullptr) appendText(rebuilt, replacement, 1, textLength(replacement));
            // Scanning goes on right after the replacement, so that text
            // brought in is never taken for a placeholder and one that
            // follows at once is still found.
            const int32_t resume = textLength(rebuilt) + 1;
            appendText(rebuilt, text, position + 1, oldLength - position);
            std::memcpy(text, rebuilt, sizeof rebuilt);
            afterCaret = false;
            position = resume;
            continue;
        }
        afterCaret = character == '^';
        ++position;
    }
}

void formatInteger(int32_t value, uint8_t* out) {
    setLength(out, 0);
    if (value < 0) appendCharacter(out, '-');
    appendMagnitude(out, value < 0 ? uint64_t(-int64_t(value)) : uint64_t(value));
}

void formatDecimal(uint8_t* out, double value, int32_t decimals) {
    setLength(out, 0);
    if (!(value >= 0.0 && value < formattableLimit)) return;
    if (decimals < 0) decimals = 0;
    if (fractionalPart(value * powerOfTen(decimals)) * 10.0 >= 5.0) {
        value += 5.0 / powerOfTen(decimals + 1);
    }
    if (decimals > 1 && fractionalPart(value * powerOfTen(decimals - 1)) * 10.0 < 1.0) --decimals;

    double whole = 0.0;
    double fraction = std::modf(value, &whole);
    // Rounding up may carry the value to 2^31 itself: the whole part is
    // written from 64 bits, not through formatInteger's int32.
    appendMagnitude(out, uint64_t(whole));
    appendCharacter(out, '.');
    int32_t written = 0;
    do {
        fraction *= 10.0;
        const double digit = std::floor(fraction);
        appendCharacter(out, uint8_t('0' + int32_t(digit)));
        fraction -= digit;
        ++written;
    } while (written < decimals && fraction != 0.0 && textLength(out) < warningTextMaxLength);
}
