// Lane types for the rank kernels: a vector of samples with the few
// operations the kernels use, and the same vector read as small counts.
// Samples are kept in a lane domain in which lower/upper order them as the
// unsigned samples; counts are at most 127, so signed compares suit them.
// Included only by the kernels' own files, like fastRankKernels.h.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// One sample at a time: the plain version of every kernel.
template <class SampleType>
struct ScalarLanes {
    using Sample = SampleType;
    using Vector = int32_t;
    static constexpr int32_t width = 1;
    static constexpr Sample topValue = Sample(~Sample(0));
    static constexpr Sample bottomValue = 0;

    static Sample domainOf(uint32_t sample) { return Sample(sample); }
    static Vector load(const Sample* p) { return *p; }
    static void store(Sample* p, Vector v) { *p = Sample(v); }
    static void stream(Sample* p, Vector v) { *p = Sample(v); }
    static void fence() {}
    // Samples are their own lane values.
    static constexpr bool samplesAsLanes = true;
    static Vector fromSamples(Vector v) { return v; }
    static Vector toSamples(Vector v) { return v; }
    static Vector lower(Vector a, Vector b) { return a < b ? a : b; }
    static Vector upper(Vector a, Vector b) { return a < b ? b : a; }
    static Vector splat(int32_t v) { return v; }
    static Vector exclude(Vector v, Vector bound) { return v > bound ? Vector(topValue) : v; }
    static Vector isTop(Vector v) { return v == Vector(topValue) ? -1 : 0; }
    static Vector notAbove(Vector v, Vector bound) { return v <= bound ? -1 : 0; }
    // bound below the top value.
    static Vector above(Vector v, Vector bound) { return v > bound ? -1 : 0; }
    static Vector differ(Vector a, Vector b) { return a ^ b; }
    static Vector both(Vector a, Vector b) { return a & b; }
    static bool every(Vector mask) { return mask != 0; }
    static Vector add(Vector a, Vector b) { return a + b; }
    static Vector sub(Vector a, Vector b) { return a - b; }
    static Vector greater(Vector a, Vector b) { return a > b ? -1 : 0; }
    static Vector equal(Vector a, Vector b) { return a == b ? -1 : 0; }
    static Vector halve(Vector v) { return v >> 1; }
    static uint32_t largestLane(Vector v) { return uint32_t(v); }
    static Vector choose(Vector mask, Vector a, Vector b) { return mask != 0 ? a : b; }
    static Vector bottomIf(Vector mask, Vector v) { return mask != 0 ? Vector(bottomValue) : v; }
    // For candidates taken in ascending order.
    static Vector raiseIf(Vector mask, Vector candidate, Vector current) { return mask != 0 ? candidate : current; }
};

#if defined(__SSE2__)

struct Sse2Lanes8 {
    using Sample = uint8_t;
    using Vector = __m128i;
    static constexpr int32_t width = 16;
    static constexpr Sample topValue = 0xFF;
    static constexpr Sample bottomValue = 0;

    static Sample domainOf(uint32_t sample) { return Sample(sample); }
    static Vector load(const Sample* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void store(Sample* p, Vector v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    // p aligned for the vector.
    static void stream(Sample* p, Vector v) { _mm_stream_si128(reinterpret_cast<__m128i*>(p), v); }
    static void fence() { _mm_sfence(); }
    // Samples are their own lane values.
    static constexpr bool samplesAsLanes = true;
    static Vector fromSamples(Vector v) { return v; }
    static Vector toSamples(Vector v) { return v; }
    static Vector lower(Vector a, Vector b) { return _mm_min_epu8(a, b); }
    static Vector upper(Vector a, Vector b) { return _mm_max_epu8(a, b); }
    static Vector splat(int32_t v) { return _mm_set1_epi8(char(v)); }
    static Vector exclude(Vector v, Vector bound) {
        const Vector admitted = _mm_cmpeq_epi8(_mm_max_epu8(v, bound), bound);
        return _mm_or_si128(v, _mm_andnot_si128(admitted, _mm_set1_epi8(-1)));
    }
    static Vector isTop(Vector v) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(-1)); }
    static Vector notAbove(Vector v, Vector bound) { return _mm_cmpeq_epi8(_mm_max_epu8(v, bound), bound); }
    // bound below the top value: v is above it when it is at least bound + 1.
    static Vector above(Vector v, Vector bound) {
        return _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_add_epi8(bound, _mm_set1_epi8(1))), v);
    }
    static Vector differ(Vector a, Vector b) { return _mm_xor_si128(a, b); }
    static Vector both(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static bool every(Vector mask) { return _mm_movemask_epi8(mask) == 0xFFFF; }
    static Vector add(Vector a, Vector b) { return _mm_add_epi8(a, b); }
    static Vector sub(Vector a, Vector b) { return _mm_sub_epi8(a, b); }
    static Vector greater(Vector a, Vector b) { return _mm_cmpgt_epi8(a, b); }
    static Vector equal(Vector a, Vector b) { return _mm_cmpeq_epi8(a, b); }
    static Vector halve(Vector v) { return _mm_and_si128(_mm_srli_epi16(v, 1), _mm_set1_epi8(0x7F)); }
    static uint32_t largestLane(Vector v) {
        v = _mm_max_epu8(v, _mm_srli_si128(v, 8));
        v = _mm_max_epu8(v, _mm_srli_si128(v, 4));
        v = _mm_max_epu8(v, _mm_srli_si128(v, 2));
        v = _mm_max_epu8(v, _mm_srli_si128(v, 1));
        return uint32_t(_mm_cvtsi128_si32(v)) & 0xFFu;
    }
    static Vector choose(Vector mask, Vector a, Vector b) {
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
    }
    // The bottom value is 0.
    static Vector bottomIf(Vector mask, Vector v) { return _mm_andnot_si128(mask, v); }
    // Unsigned samples: a masked-out candidate becomes 0, which never raises.
    static Vector raiseIf(Vector mask, Vector candidate, Vector current) {
        return _mm_max_epu8(current, _mm_and_si128(mask, candidate));
    }
};

// SSE2 has signed 16-bit min and max only: flipping the sign bit keeps the
// order, so samples live in the lane domain as sample ^ 0x8000.
struct Sse2Lanes16 {
    using Sample = uint16_t;
    using Vector = __m128i;
    static constexpr int32_t width = 8;
    static constexpr Sample topValue = 0x7FFF;
    static constexpr Sample bottomValue = 0x8000;

    static Sample domainOf(uint32_t sample) { return Sample(sample ^ 0x8000u); }
    static Vector load(const Sample* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void store(Sample* p, Vector v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    // p aligned for the vector.
    static void stream(Sample* p, Vector v) { _mm_stream_si128(reinterpret_cast<__m128i*>(p), v); }
    static void fence() { _mm_sfence(); }
    static constexpr bool samplesAsLanes = false;
    static Vector fromSamples(Vector v) { return _mm_xor_si128(v, _mm_set1_epi16(-0x8000)); }
    static Vector toSamples(Vector v) { return _mm_xor_si128(v, _mm_set1_epi16(-0x8000)); }
    static Vector lower(Vector a, Vector b) { return _mm_min_epi16(a, b); }
    static Vector upper(Vector a, Vector b) { return _mm_max_epi16(a, b); }
    static Vector splat(int32_t v) { return _mm_set1_epi16(short(v)); }
    // Above the bound the mask's flipped sign bit gives 0x7FFF, the top;
    // otherwise 0x8000, the bottom, leaves v as it is.
    static Vector exclude(Vector v, Vector bound) {
        return _mm_max_epi16(v, _mm_xor_si128(_mm_cmpgt_epi16(v, bound), _mm_set1_epi16(-0x8000)));
    }
    static Vector isTop(Vector v) { return _mm_cmpeq_epi16(v, _mm_set1_epi16(0x7FFF)); }
    static Vector notAbove(Vector v, Vector bound) { return _mm_xor_si128(_mm_cmpgt_epi16(v, bound), _mm_set1_epi16(-1)); }
    static Vector above(Vector v, Vector bound) { return _mm_cmpgt_epi16(v, bound); }
    static Vector differ(Vector a, Vector b) { return _mm_xor_si128(a, b); }
    static Vector both(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static bool every(Vector mask) { return _mm_movemask_epi8(mask) == 0xFFFF; }
    static Vector add(Vector a, Vector b) { return _mm_add_epi16(a, b); }
    static Vector sub(Vector a, Vector b) { return _mm_sub_epi16(a, b); }
    static Vector greater(Vector a, Vector b) { return _mm_cmpgt_epi16(a, b); }
    static Vector equal(Vector a, Vector b) { return _mm_cmpeq_epi16(a, b); }
    static Vector halve(Vector v) { return _mm_srli_epi16(v, 1); }
    static uint32_t largestLane(Vector v) {
        v = _mm_max_epi16(v, _mm_srli_si128(v, 8));
        v = _mm_max_epi16(v, _mm_srli_si128(v, 4));
        v = _mm_max_epi16(v, _mm_srli_si128(v, 2));
        return uint32_t(_mm_cvtsi128_si32(v)) & 0xFFFFu;
    }
    static Vector choose(Vector mask, Vector a, Vector b) {
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
    }
    // The mask's flipped low bits give the bottom, 0x8000, where it is set,
    // and the top otherwise.
    static Vector bottomIf(Vector mask, Vector v) {
        return _mm_min_epi16(v, _mm_xor_si128(mask, _mm_set1_epi16(0x7FFF)));
    }
    static Vector raiseIf(Vector mask, Vector candidate, Vector current) { return choose(mask, candidate, current); }
};

#endif

}  // namespace
