// AVX2 lane types for the rank kernels (see fastRankLanes.h): twice the
// lanes of SSE2, unsigned 16-bit min and max, and a one-step blend. Included
// only by the file built for AVX2.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace {

template <class SampleType>
struct Avx2LanesCommon {
    using Sample = SampleType;
    using Vector = __m256i;
    static constexpr Sample topValue = Sample(~Sample(0));
    static constexpr Sample bottomValue = 0;

    static Sample domainOf(uint32_t sample) { return Sample(sample); }
    static Vector load(const Sample* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(Sample* p, Vector v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    // p aligned for 16 bytes, as the host's rows often are where 32 is rarer;
    // the halves fill the same write-combining line.
    static void stream(Sample* p, Vector v) {
        auto* half = reinterpret_cast<__m128i*>(p);
        _mm_stream_si128(half, _mm256_castsi256_si128(v));
        _mm_stream_si128(half + 1, _mm256_extracti128_si256(v, 1));
    }
    static void fence() { _mm_sfence(); }
    // Samples are their own lane values.
    static constexpr bool samplesAsLanes = true;
    static Vector fromSamples(Vector v) { return v; }
    static Vector toSamples(Vector v) { return v; }
    static Vector choose(Vector mask, Vector a, Vector b) { return _mm256_blendv_epi8(b, a, mask); }
    // A blend, not an and-not: both are one step here, and the and-not
    // made the compiler lay out the 3 x 3 threshold kernel's registers worse.
    static Vector bottomIf(Vector mask, Vector v) { return choose(mask, _mm256_setzero_si256(), v); }
    static Vector raiseIf(Vector mask, Vector candidate, Vector current) { return choose(mask, candidate, current); }
    static bool every(Vector mask) { return _mm256_movemask_epi8(mask) == -1; }
    static Vector differ(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
    static Vector both(Vector a, Vector b) { return _mm256_and_si256(a, b); }
};

struct Avx2Lanes8 : Avx2LanesCommon<uint8_t> {
    static constexpr int32_t width = 32;
    static Vector lower(Vector a, Vector b) { return _mm256_min_epu8(a, b); }
    static Vector upper(Vector a, Vector b) { return _mm256_max_epu8(a, b); }
    static Vector splat(int32_t v) { return _mm256_set1_epi8(char(v)); }
    static Vector exclude(Vector v, Vector bound) {
        const Vector admitted = _mm256_cmpeq_epi8(_mm256_max_epu8(v, bound), bound);
        return _mm256_blendv_epi8(_mm256_set1_epi8(-1), v, admitted);
    }
    static Vector isTop(Vector v) { return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(-1)); }
    static Vector notAbove(Vector v, Vector bound) { return _mm256_cmpeq_epi8(_mm256_max_epu8(v, bound), bound); }
    // bound below the top value: v is above it when it is at least bound + 1.
    static Vector above(Vector v, Vector bound) {
        return _mm256_cmpeq_epi8(_mm256_max_epu8(v, _mm256_add_epi8(bound, _mm256_set1_epi8(1))), v);
    }
    static Vector add(Vector a, Vector b) { return _mm256_add_epi8(a, b); }
    static Vector sub(Vector a, Vector b) { return _mm256_sub_epi8(a, b); }
    static Vector greater(Vector a, Vector b) { return _mm256_cmpgt_epi8(a, b); }
    static Vector equal(Vector a, Vector b) { return _mm256_cmpeq_epi8(a, b); }
    static Vector halve(Vector v) { return _mm256_and_si256(_mm256_srli_epi16(v, 1), _mm256_set1_epi8(0x7F)); }
    static uint32_t largestLane(Vector v) {
        __m128i half = _mm_max_epu8(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        half = _mm_max_epu8(half, _mm_srli_si128(half, 8));
        half = _mm_max_epu8(half, _mm_srli_si128(half, 4));
        half = _mm_max_epu8(half, _mm_srli_si128(half, 2));
        half = _mm_max_epu8(half, _mm_srli_si128(half, 1));
        return uint32_t(_mm_cvtsi128_si32(half)) & 0xFFu;
    }
};

struct Avx2Lanes16 : Avx2LanesCommon<uint16_t> {
    static constexpr int32_t width = 16;
    static Vector lower(Vector a, Vector b) { return _mm256_min_epu16(a, b); }
    static Vector upper(Vector a, Vector b) { return _mm256_max_epu16(a, b); }
    static Vector splat(int32_t v) { return _mm256_set1_epi16(short(v)); }
    static Vector exclude(Vector v, Vector bound) {
        const Vector admitted = _mm256_cmpeq_epi16(_mm256_max_epu16(v, bound), bound);
        return _mm256_blendv_epi8(_mm256_set1_epi16(-1), v, admitted);
    }
    static Vector isTop(Vector v) { return _mm256_cmpeq_epi16(v, _mm256_set1_epi16(-1)); }
    static Vector notAbove(Vector v, Vector bound) { return _mm256_cmpeq_epi16(_mm256_max_epu16(v, bound), bound); }
    // bound below the top value: v is above it when it is at least bound + 1.
    static Vector above(Vector v, Vector bound) {
        return _mm256_cmpeq_epi16(_mm256_max_epu16(v, _mm256_add_epi16(bound, _mm256_set1_epi16(1))), v);
    }
    static Vector add(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
    static Vector sub(Vector a, Vector b) { return _mm256_sub_epi16(a, b); }
    static Vector greater(Vector a, Vector b) { return _mm256_cmpgt_epi16(a, b); }
    static Vector equal(Vector a, Vector b) { return _mm256_cmpeq_epi16(a, b); }
    static Vector halve(Vector v) { return _mm256_srli_epi16(v, 1); }
    static uint32_t largestLane(Vector v) {
        __m128i half = _mm_max_epu16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        half = _mm_max_epu16(half, _mm_srli_si128(half, 8));
        half = _mm_max_epu16(half, _mm_srli_si128(half, 4));
        half = _mm_max_epu16(half, _mm_srli_si128(half, 2));
        return uint32_t(_mm_cvtsi128_si32(half)) & 0xFFFFu;
    }
};

}  // namespace
