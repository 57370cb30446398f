// The AVX2 share of joining a row past the caches, called only when the
// processor has AVX2; the build gives this file alone the instruction set,
// as the AVX2 kernels'. Built for x86 only, where SSE2 is the baseline.
#include "filter/sampleRows.h"

#if defined(__SSE2__)

#include <cstring>

#include <immintrin.h>

namespace {

template <class Sample>
Sample capped(Sample v) {
    if constexpr (sizeof(Sample) == 2) return v > 32768 ? Sample(32768) : v;
    return v;
}

template <class Sample>
__m256i cappedVector(__m256i v) {
    if constexpr (sizeof(Sample) == 2) return _mm256_min_epu16(v, _mm256_set1_epi16(-0x8000));
    return v;
}

template <class Sample>
int32_t streamRow(const Sample* samples, uint8_t* pixels, int32_t count) {
    constexpr int32_t lanes = 32 / sizeof(Sample);
    const uintptr_t address = reinterpret_cast<uintptr_t>(pixels);
    // 16-bit samples at an odd address never align.
    if (address % sizeof(Sample) != 0) return 0;
    int32_t x = count;
    const int32_t head = int32_t((32 - address % 32) % 32 / sizeof(Sample));
    if (head < count) x = head;
    for (int32_t h = 0; h < x; ++h) {
        const Sample v = capped(samples[h]);
        std::memcpy(pixels + int64_t(h) * int64_t(sizeof(Sample)), &v, sizeof(v));
    }
    // A whole cache line at a time, so that each line is written in full at once.
    for (; x + 2 * lanes <= count; x += 2 * lanes) {
        auto* to = reinterpret_cast<__m256i*>(pixels + int64_t(x) * int64_t(sizeof(Sample)));
        const auto* from = reinterpret_cast<const __m256i*>(samples + x);
        const __m256i a = cappedVector<Sample>(_mm256_loadu_si256(from));
        const __m256i b = cappedVector<Sample>(_mm256_loadu_si256(from + 1));
        _mm256_stream_si256(to, a);
        _mm256_stream_si256(to + 1, b);
    }
    for (; x + lanes <= count; x += lanes) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(pixels + int64_t(x) * int64_t(sizeof(Sample))),
                            cappedVector<Sample>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + x))));
    }
    // The streamed stores reach memory before anything after them.
    _mm_sfence();
    return x;
}

}  // namespace

int32_t streamSamplesAvx2(const void* samples, int32_t bytesPerSample, uint8_t* pixels, int32_t count) {
    if (bytesPerSample == 2) return streamRow(static_cast<const uint16_t*>(samples), pixels, count);
    return streamRow(static_cast<const uint8_t*>(samples), pixels, count);
}

#else

int32_t streamSamplesAvx2(const void*, int32_t, uint8_t*, int32_t) { return 0; }

#endif
