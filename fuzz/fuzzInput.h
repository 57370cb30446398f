// Reading a fuzzer's bytes as the choices of one case, and checking what
// the case must show. Every read succeeds: once the bytes are used up,
// reads give 0, so any input is a whole case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

struct FuzzInput {
    const uint8_t* data;
    size_t size;
    size_t used;
};

inline FuzzInput fuzzInput(const uint8_t* data, size_t size) { return FuzzInput{data, size, 0}; }

inline bool exhausted(const FuzzInput& in) { return in.used >= in.size; }

inline uint8_t takeByte(FuzzInput& in) { return exhausted(in) ? 0 : in.data[in.used++]; }

inline uint16_t takeUint16(FuzzInput& in) {
    const uint16_t low = takeByte(in);
    return uint16_t(low | (uint16_t(takeByte(in)) << 8));
}

inline int16_t takeInt16(FuzzInput& in) { return int16_t(takeUint16(in)); }

inline int32_t takeInt32(FuzzInput& in) {
    const uint32_t low = takeUint16(in);
    return int32_t(low | (uint32_t(takeUint16(in)) << 16));
}

inline bool takeBool(FuzzInput& in) { return (takeByte(in) & 1) != 0; }

// A value from lo to hi, both included (hi - lo below 65536).
inline int32_t takeRange(FuzzInput& in, int32_t lo, int32_t hi) {
    const uint32_t span = uint32_t(hi - lo) + 1;
    return lo + int32_t(takeUint16(in) % span);
}

inline double takeDouble(FuzzInput& in) {
    uint64_t bits = uint64_t(uint32_t(takeInt32(in))) | (uint64_t(uint32_t(takeInt32(in))) << 32);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// One of the entries, by the next byte.
template <class T, size_t N>
const T& takeOneOf(FuzzInput& in, const T (&choices)[N]) {
    return choices[takeByte(in) % N];
}

// Ends the run as a crash that libFuzzer keeps, naming the line of the
// expectation that failed.
inline void check(bool holds, int line = __builtin_LINE()) {
    if (holds) return;
    std::fprintf(stderr, "expectation failed at line %d\n", line);
    std::abort();
}
