// Little-endian byte writers for resource data, which Windows hosts read
// straight from the module file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

void appendUInt16(Bytes& out, uint16_t value);
void appendUInt32(Bytes& out, uint32_t value);
void appendInt32(Bytes& out, int32_t value);
void appendDouble(Bytes& out, double value);
// A four-character code as a little-endian number whose most significant
// byte is the first character, so the characters come out reversed.
void appendCode(Bytes& out, uint32_t code);
void appendZeros(Bytes& out, size_t count);
// One length byte, then the characters, no terminator.
void appendLengthPrefixed(Bytes& out, const std::string& text);
// The characters, then zero bytes up to a field of fieldSize bytes; at least
// one zero byte always follows the text.
void appendFixedText(Bytes& out, const std::string& text, size_t fieldSize);
// UTF-16 code units, then a zero terminator.
void appendWideText(Bytes& out, const std::u16string& text);
// Zero bytes up to the next multiple of four from the start of out.
void alignToFour(Bytes& out);
