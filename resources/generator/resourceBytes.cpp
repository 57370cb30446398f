/*
 * Appends values to the end of a growing byte buffer, from which the resource builders assemble
 * their records. The wider integers are split by shifts down to single bytes in appendUInt16, so
 * the output doesn't depend on the build machine's byte order. The text writers check sizes before
 * they append, so a refused text leaves the buffer as it was.
 */
#include "resources/generator/resourceBytes.h"

#include <cstring>
#include <stdexcept>

void appendUInt16(Bytes& out, uint16_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void appendUInt32(Bytes& out, uint32_t value) {
    appendUInt16(out, uint16_t(value));
    appendUInt16(out, uint16_t(value >> 16));
}

void appendInt32(Bytes& out, int32_t value) { appendUInt32(out, uint32_t(value)); }

void appendDouble(Bytes& out, double value) {
    static_assert(sizeof(double) == 8, "IEEE 754 double precision expected");
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    // Low half first: 1.0 has the bits 0x3FF0000000000000 and comes out as 00 00 00 00 00 00 F0
    // 3F.
    appendUInt32(out, uint32_t(bits));
    appendUInt32(out, uint32_t(bits >> 32));
}

void appendCode(Bytes& out, uint32_t code) { appendUInt32(out, code); }

void appendZeros(Bytes& out, size_t count) { out.insert(out.end(), count, 0); }

void appendLengthPrefixed(Bytes& out, const std::string& text) {
    if (text.size() > 255) throw std::length_error("length-prefixed text longer than 255 characters");
    out.push_back(uint8_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

void appendFixedText(Bytes& out, const std::string& text, size_t fieldSize) {
    if (text.size() >= fieldSize) throw std::length_error("text does not fit its field");
    out.insert(out.end(), text.begin(), text.end());
    appendZeros(out, fieldSize - text.size());
}

void appendWideText(Bytes& out, const std::u16string& text) {
    for (char16_t unit : text) appendUInt16(out, uint16_t(unit));
    appendUInt16(out, 0);
}

// The outer remainder handles a size that is already aligned: size 10 gets 2 bytes, size 12 gets 0
// instead of 4.
void alignToFour(Bytes& out) { appendZeros(out, (4 - out.size() % 4) % 4); }
