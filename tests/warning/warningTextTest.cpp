/*
 * Checks the routines that edit the warning's length-prefixed texts in place. Each test fills a
 * buffer with textOf, passes its bytes to one routine and compares what stringOf reads back with a
 * literal. The terminator is checked apart, because stringOf goes by the count byte alone and
 * would not notice a missing zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "entry/hostWarningText.h"

namespace {

struct Text {
    // Byte 0 holds the character count and the characters start at byte 1, so 254 characters take
    // 256 bytes with the closing zero.
    uint8_t bytes[warningTextSize];
};

// The zero initialisation supplies the terminator, as the loop copies characters only. Nothing
// bounds the length here, so a case must fit the buffer and a one-byte count.
Text textOf(const std::string& s) {
    Text t{};
    t.bytes[0] = uint8_t(s.size());
    for (size_t i = 0; i < s.size(); ++i) t.bytes[i + 1] = uint8_t(s[i]);
    return t;
}

std::string stringOf(const Text& t) { return std::string(reinterpret_cast<const char*>(t.bytes + 1), t.bytes[0]); }

// The zero byte the routines keep after the last character.
bool terminated(const Text& t) { return t.bytes[t.bytes[0] + 1] == 0; }

TEST(SubstitutePlaceholders, ReplacesCaretDigitsZeroToTwoOnly) {
    const Text version = textOf("3.0");
    const Text withCaret = textOf("x^");
    const struct {
        const char* name;
        std::string text;
        const Text* replacement1;
        std::string expected;
    } cases[] = {
        {"the warning's own use", "needs version ^1 or later", &version, "needs version 3.0 or later"},
        {"^0 and ^2 absent, ^3 and a lone caret kept", "a^0b^1c^2d^3e^", &version, "ab3.0cd^3e^"},
        {"a caret as the last character stays", "end^", &version, "end^"},
        {"a placeholder right after a removed one", "^0^1", &version, "3.0"},
        {"a caret before a placeholder", "^^1", &version, "^3.0"},
        {"the same placeholder twice", "^1^1", &version, "3.03.0"},
        {"brought-in text is not searched", "^11", &withCaret, "x^1"},
        {"an absent replacement removes it", "[^1]", nullptr, "[]"},
        {"no placeholder", "plain text", &version, "plain text"},
        {"empty", "", &version, ""},
    };
    for (const auto& c : cases) {
        Text text = textOf(c.text);
        const uint8_t* replacement1 = c.replacement1 != nullptr ? c.replacement1->bytes : nullptr;
        // Only ^1 is given a text; the null pointers for ^0 and ^2 make those placeholders vanish,
        // so a^0b^1c turns into ab3.0c.
        substitutePlaceholders(text.bytes, nullptr, replacement1, nullptr);
        EXPECT_EQ(stringOf(text), c.expected) << c.name;
        EXPECT_TRUE(terminated(text)) << c.name;
    }
}

TEST(SubstitutePlaceholders, CutsTheResultAt254Characters) {
    // These are 252 characters; with ^1 taken out 250 remain, and four of the ten digits fit.
    Text text = textOf(std::string(250, 'a') + "^1");
    const Text ten = textOf("0123456789");
    substitutePlaceholders(text.bytes, nullptr, ten.bytes, nullptr);
    EXPECT_EQ(stringOf(text), std::string(250, 'a') + "0123");
    EXPECT_TRUE(terminated(text));
}

TEST(AppendText, AppendsARangeOfTheSourceAsFarAsItFits) {
    // The source carries no count byte, unlike the texts, so start 2 with count 3 takes cde.
    const uint8_t source[] = "abcdefghij";
    const struct {
        const char* name;
        std::string text;
        int32_t start;
        int32_t count;
        std::string expected;
    } cases[] = {
        {"to an empty text", "", 0, 3, "abc"},
        {"from an index on", "x", 2, 3, "xcde"},
        {"nothing", "x", 0, 0, "x"},
        {"a negative count appends nothing", "x", 0, -4, "x"},
        {"250 and 10 make 254", std::string(250, 'z'), 0, 10, std::string(250, 'z') + "abcd"},
        {"a full text takes no more", std::string(254, 'z'), 0, 10, std::string(254, 'z')},
    };
    for (const auto& c : cases) {
        Text text = textOf(c.text);
        appendText(text.bytes, source, c.start, c.count);
        EXPECT_EQ(stringOf(text), c.expected) << c.name;
        EXPECT_TRUE(terminated(text)) << c.name;
    }
}

TEST(FormatInteger, WritesBaseTenWithASignWhenNegative) {
    const struct {
        // The lowest value has no positive counterpart in int32, so simply negating it would
        // overflow.
        int32_t value;
        const char* expected;
    } cases[] = {{0, "0"}, {7, "7"}, {-42, "-42"}, {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}};
    for (const auto& c : cases) {
        Text text = textOf("stale");
        formatInteger(c.value, text.bytes);
        EXPECT_EQ(stringOf(text), c.expected);
        EXPECT_TRUE(terminated(text));
    }
}

TEST(FormatDecimal, RoundsAtTheFirstDigitBeyondAndWritesAtLeastOneDecimal) {
    const struct {
        // 1.25, 0.125 and 2.5 are exact in binary, so these cases test a true half, which goes up.
        double value;
        int32_t decimals;
        const char* expected;
    } cases[] = {
        {3.0, 1, "3.0"},
        // A last requested digit of 0 is dropped once.
        {3.0, 2, "3.0"},
        {0.5, 3, "0.5"},
        {1.24, 1, "1.2"},
        {1.25, 1, "1.3"},
        {0.125, 2, "0.13"},
        {2.5, 0, "3.0"},
        {7.0, 1, "7.0"},
        // Rounding carries the value to 2^31, beyond formatInteger's int32.
        {2147483647.96, 1, "2147483648.0"},
        // Outside 0 .. below 2^31 nothing is written.
        {-1.0, 1, ""},
        {2147483648.0, 1, ""},
        {std::nan(""), 1, ""},
    };
    for (const auto& c : cases) {
        // For a refused value the expected text is empty, so the old contents must be cleared, not
        // left alone.
        Text text = textOf("stale");
        formatDecimal(text.bytes, c.value, c.decimals);
        EXPECT_EQ(stringOf(text), c.expected) << c.value << " with " << c.decimals;
        EXPECT_TRUE(terminated(text));
    }
}

}  // namespace
