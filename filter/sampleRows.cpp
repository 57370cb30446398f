/*
 * Moves rows of samples between the host's interleaved pixels and the filter's own rows, at 8 or
 * 16 bits a sample. Splitting copies one plane out of the pixels and returns its largest value;
 * joining writes samples back, with 16-bit ones capped at 32768. The entry points at the end pick
 * the sample type from bytesPerSample, where 2 means 16 bits and anything else 8. A vector kernel
 * then takes the front of the row and returns how far it got, and a plain loop finishes from
 * there. Without SSE2 the kernels return 0, so the plain loops do the whole row. Nothing is kept
 * between calls.
 */
#include "filter/sampleRows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Goes through memcpy because a pixel's address need not be a multiple of the sample size; reading
// through a cast pointer would be undefined for 16-bit samples there.
template <class Sample>
Sample readSample(const uint8_t* bytes) {
    Sample v;
    std::memcpy(&v, bytes, sizeof(v));
    return v;
}

template <class Sample>
void writeSample(uint8_t* bytes, Sample v) {
    std::memcpy(bytes, &v, sizeof(v));
}

// The cap for output: a 16-bit 40000 is written as 32768, while 8-bit values pass unchanged. The
// vector kernels must cap alike, or a sample's result would depend on its position in the row.
template <class Sample>
Sample storedSample(Sample v) {
    if constexpr (sizeof(Sample) == 2) return v > 32768 ? Sample(32768) : v;
    return v;
}

// Continues at pixel first with the largest value found before it, so the result covers the whole
// row. The maximum is taken over uncapped values, so it can exceed 32768 at 16 bits.
template <class Sample>
uint32_t splitSamples(const uint8_t* pixels, int32_t pixelBytes, int32_t plane, Sample* out, int32_t first,
                      int32_t width, uint32_t largest) {
    const int64_t step = pixelBytes;
    // step is 64-bit, so the offset of the first pixel is not formed in 32 bits.
    const uint8_t* sample = pixels + first * step + int64_t(plane) * int64_t(sizeof(Sample));
    for (int32_t x = first; x < width; ++x, sample += step) {
        out[x] = readSample<Sample>(sample);
        largest = std::max<uint32_t>(largest, out[x]);
    }
    return largest;
}

// Writes planeCount samples in each pixel and steps over the rest, so further planes and padding
// keep the bytes they had.
template <class Sample>
void joinSamples(const Sample* const* rows, int32_t planeCount, int32_t pixelBytes, uint8_t* pixels, int32_t first,
                 int32_t width) {
    const int64_t step = pixelBytes;
    for (int32_t p = 0; p < planeCount; ++p) {
        uint8_t* sample = pixels + first * step + int64_t(p) * int64_t(sizeof(Sample));
        for (int32_t x = first; x < width; ++x, sample += step) writeSample(sample, storedSample(rows[p][x]));
    }
}

#if defined(__SSE2__)

// The interleaved samples of E pixels (E the samples of one vector) fill K
// vectors. An out-shuffle interleaves the first half of that sequence with
// the second: the element at q moves to 2q mod (KE - 1), and after log2(E)
// rounds to qE mod (KE - 1), which is plane-major order since KE = 1 there.
// The in-shuffle (evens, then odds) undoes one round.
template <class Sample>
struct Shuffles;

// Four rounds, log2 of the 16 bytes in a vector. evens and odds leave each byte in a word of its
// own as 0 to 255, a range that pack's saturation does not alter.
template <>
struct Shuffles<uint8_t> {
    static constexpr int32_t rounds = 4;
    static __m128i low(__m128i a, __m128i b) { return _mm_unpacklo_epi8(a, b); }
    static __m128i high(__m128i a, __m128i b) { return _mm_unpackhi_epi8(a, b); }
    static __m128i evens(__m128i v) { return _mm_and_si128(v, _mm_set1_epi16(0x00FF)); }
    static __m128i odds(__m128i v) { return _mm_srli_epi16(v, 8); }
    static __m128i pack(__m128i a, __m128i b) { return _mm_packus_epi16(a, b); }
    static __m128i larger(__m128i a, __m128i b) { return _mm_max_epu8(a, b); }
    static __m128i stored(__m128i v) { return v; }
};

// Three rounds for 8 samples a vector. SSE2 has no unsigned 16-bit maximum or minimum, hence the
// arithmetic in larger and stored.
template <>
struct Shuffles<uint16_t> {
    static constexpr int32_t rounds = 3;
    static __m128i low(__m128i a, __m128i b) { return _mm_unpacklo_epi16(a, b); }
    static __m128i high(__m128i a, __m128i b) { return _mm_unpackhi_epi16(a, b); }
    // Sign-extended words pack back into the same 16 bits.
    static __m128i evens(__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); }
    static __m128i odds(__m128i v) { return _mm_srai_epi32(v, 16); }
    static __m128i pack(__m128i a, __m128i b) { return _mm_packs_epi32(a, b); }
    // Unsigned max and min from saturating differences.
    static __m128i larger(__m128i a, __m128i b) { return _mm_adds_epu16(b, _mm_subs_epu16(a, b)); }
    // Subtracts whatever exceeds 32768, the bit pattern of -0x8000: 40000 loses 7232 and gives
    // 32768, while 1000 loses 0. This must agree with storedSample.
    static __m128i stored(__m128i v) { return _mm_sub_epi16(v, _mm_subs_epu16(v, _mm_set1_epi16(-0x8000))); }
};

// Half h of the K vectors, in the low half of the result.
template <int32_t H>
inline __m128i halfAt(const __m128i* v) {
    // An even half already lies low in its vector, so the vector is returned whole; its upper half
    // is then stray data that the low interleave ignores.
    if constexpr (H % 2 == 0) return v[H / 2];
    return _mm_unpackhi_epi64(v[H / 2], v[H / 2]);
}

// New vector J of a round: the elements of halves J and J + K, alternately.
template <class Sample, int32_t K, int32_t J>
inline __m128i outShuffled(const __m128i* v) {
    // Two upper halves can be interleaved directly, without moving them down first. With K = 3, J
    // and J + K differ in parity, so this shortcut is not taken there.
    if constexpr (J % 2 == 1 && (J + K) % 2 == 1) return Shuffles<Sample>::high(v[J / 2], v[(J + K) / 2]);
    return Shuffles<Sample>::low(halfAt<J>(v), halfAt<J + K>(v));
}

template <class Sample, int32_t K, int32_t... J>
inline void outShuffleRound(__m128i* v, std::integer_sequence<int32_t, J...>) {
    // All K results are formed before any is stored back, since later ones still read the old
    // vectors. As an example of the whole sequence, with K = 3 bytes, plane 1 of pixel 1 starts at
    // position 4 and moves to 8, 16, 32 and then 64 mod 47 = 17, which is lane 1 of vector 1.
    const __m128i shuffled[K] = {outShuffled<Sample, K, J>(v)...};
    ((v[J] = shuffled[J]), ...);
}

template <class Sample, int32_t K, int32_t... J>
inline void inShuffleRound(__m128i* v, std::integer_sequence<int32_t, J...>) {
    // Lists the even elements of all vectors, then the odd ones, and packs neighbours. For K = 3
    // that is E0 E1, E2 O0, O1 O2, so the middle vector takes from both groups.
    const __m128i halves[2 * K] = {Shuffles<Sample>::evens(v[J])..., Shuffles<Sample>::odds(v[J])...};
    ((v[J] = Shuffles<Sample>::pack(halves[2 * J], halves[2 * J + 1])), ...);
}

template <class Sample, int32_t K>
inline void outShuffle(__m128i* v) {
    outShuffleRound<Sample, K>(v, std::make_integer_sequence<int32_t, K>{});
}

template <class Sample, int32_t K>
inline void inShuffle(__m128i* v) {
    inShuffleRound<Sample, K>(v, std::make_integer_sequence<int32_t, K>{});
}

inline __m128i loadVector(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void storeVector(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Scans the lanes in memory; this runs once a row, after the loop has reduced the row to one
// vector of maxima.
template <class Sample>
uint32_t largestLane(__m128i v) {
    Sample lanes[16 / sizeof(Sample)];
    storeVector(lanes, v);
    return *std::max_element(lanes, lanes + 16 / sizeof(Sample));
}

// The vectors' share of a row; returns the pixels done.
template <class Sample, int32_t K>
int32_t splitVectors(const uint8_t* pixels, int32_t plane, Sample* out, int32_t width, uint32_t* largest) {
    constexpr int32_t lanes = 16 / sizeof(Sample);
    // Holds a running maximum for each lane. Starting from zero, it yields 0 for a row too short
    // for vectors, which leaves the maximum to the plain loop.
    __m128i top = _mm_setzero_si128();
    int32_t x = 0;
    // The vectors read whole pixels, padding included; the last pixel is
    // left to the samples, since the host's buffer may end at its last sample.
    for (; x + lanes < width; x += lanes) {
        __m128i v[K];
        for (int32_t j = 0; j < K; ++j)
            v[j] = loadVector(pixels + (int64_t(x) * K + j * lanes) * int64_t(sizeof(Sample)));
        if constexpr (K > 1) {
            // These rounds turn v from pixel order into one vector for each plane. All K planes
            // are separated though one is kept, and plane must be below K.
            for (int32_t r = 0; r < Shuffles<Sample>::rounds; ++r) outShuffle<Sample, K>(v);
        }
        storeVector(out + x, v[plane]);
        top = Shuffles<Sample>::larger(top, v[plane]);
    }
    *largest = largestLane<Sample>(top);
    return x;
}

// The inverse of splitVectors: starts from one vector a plane and shuffles back to pixel order.
// Its bound is <= because the rows hold width samples and the pixels written are whole ones, so
// the last full vector ends within the row.
template <class Sample, int32_t K>
int32_t joinVectors(const Sample* const* rows, uint8_t* pixels, int32_t width) {
    constexpr int32_t lanes = 16 / sizeof(Sample);
    int32_t x = 0;
    for (; x + lanes <= width; x += lanes) {
        __m128i v[K];
        for (int32_t j = 0; j < K; ++j) v[j] = Shuffles<Sample>::stored(loadVector(rows[j] + x));
        if constexpr (K > 1) {
            for (int32_t r = 0; r < Shuffles<Sample>::rounds; ++r) inShuffle<Sample, K>(v);
        }
        for (int32_t j = 0; j < K; ++j)
            storeVector(pixels + (int64_t(x) * K + j * lanes) * int64_t(sizeof(Sample)), v[j]);
    }
    return x;
}

// Samples one after another, capped, into pixels of one sample each that
// are not read again soon: stored past the caches once the output is
// aligned for it. Returns the samples done.
template <class Sample>
int32_t streamSamples(const Sample* samples, uint8_t* pixels, int32_t count) {
    constexpr int32_t lanes = 16 / sizeof(Sample);
    // Streaming stores need a 16-byte aligned target, so the address decides how many samples are
    // written singly first.
    const uintptr_t address = reinterpret_cast<uintptr_t>(pixels);
    // 16-bit samples at an odd address never align.
    if (address % sizeof(Sample) != 0) return 0;
    // The samples up to the next 16-byte boundary: an address 6 past one leaves 10 bytes, or 5
    // samples of 16 bits. An aligned address gives 0, and a short row is cut at count.
    int32_t x = std::min(int32_t((16 - address % 16) % 16 / sizeof(Sample)), count);
    for (int32_t h = 0; h < x; ++h)
        writeSample(pixels + int64_t(h) * int64_t(sizeof(Sample)), storedSample(samples[h]));
    const auto to = [&](int32_t i) { return reinterpret_cast<__m128i*>(pixels + int64_t(i) * int64_t(sizeof(Sample))); };
    // A cache line's worth at a time: the write-combining buffers drain
    // whole lines.
    for (; x + 4 * lanes <= count; x += 4 * lanes) {
        const __m128i a = Shuffles<Sample>::stored(loadVector(samples + x));
        const __m128i b = Shuffles<Sample>::stored(loadVector(samples + x + lanes));
        const __m128i c = Shuffles<Sample>::stored(loadVector(samples + x + 2 * lanes));
        const __m128i d = Shuffles<Sample>::stored(loadVector(samples + x + 3 * lanes));
        _mm_stream_si128(to(x), a);
        _mm_stream_si128(to(x + lanes), b);
        _mm_stream_si128(to(x + 2 * lanes), c);
        _mm_stream_si128(to(x + 3 * lanes), d);
    }
    // Whole vectors left after the last group of four; fewer than one vector's samples then remain
    // for the caller to write.
    for (; x + lanes <= count; x += lanes) _mm_stream_si128(to(x), Shuffles<Sample>::stored(loadVector(samples + x)));
    // The streamed stores reach memory before anything after them.
    _mm_sfence();
    return x;
}

// Pixels of K whole samples, K at most 4, go through the vectors.
template <class Sample>
int32_t samplesPerPixel(int32_t pixelBytes) {
    // Gives 0 when the pixel is no whole number of samples, for example 3 bytes at 16 bits, and so
    // sends the row to the plain loop.
    return pixelBytes % int32_t(sizeof(Sample)) == 0 ? pixelBytes / int32_t(sizeof(Sample)) : 0;
}

template <class Sample>
int32_t splitRowVectors(const uint8_t* pixels, int32_t pixelBytes, int32_t plane, Sample* out, int32_t width,
                        uint32_t* largest) {
    // Turns the run-time pixel size into the compile-time K of the kernels. Other sizes return 0
    // with *largest untouched, so the caller must have set it.
    switch (samplesPerPixel<Sample>(pixelBytes)) {
        case 1:
            return splitVectors<Sample, 1>(pixels, plane, out, width, largest);
        case 2:
            return splitVectors<Sample, 2>(pixels, plane, out, width, largest);
        case 3:
            return splitVectors<Sample, 3>(pixels, plane, out, width, largest);
        case 4:
            return splitVectors<Sample, 4>(pixels, plane, out, width, largest);
        default:
            return 0;
    }
}

// Three planes in 4-byte pixels therefore go to the plain loop, which leaves the fourth byte
// alone.
template <class Sample>
int32_t joinRowVectors(const Sample* const* rows, int32_t planeCount, int32_t pixelBytes, uint8_t* pixels,
                       int32_t width) {
    // The vectors write every sample of a pixel.
    if (planeCount != samplesPerPixel<Sample>(pixelBytes)) return 0;
    switch (planeCount) {
        case 1:
            return joinVectors<Sample, 1>(rows, pixels, width);
        case 2:
            return joinVectors<Sample, 2>(rows, pixels, width);
        case 3:
            return joinVectors<Sample, 3>(rows, pixels, width);
        case 4:
            return joinVectors<Sample, 4>(rows, pixels, width);
        default:
            return 0;
    }
}

#else

// Having streamed nothing, these builds leave the whole row to the ordinary stores of joinPixels.
template <class Sample>
int32_t streamSamples(const Sample*, uint8_t*, int32_t) {
    return 0;
}

template <class Sample>
int32_t splitRowVectors(const uint8_t*, int32_t, int32_t, Sample*, int32_t, uint32_t* largest) {
    *largest = 0;
    return 0;
}

template <class Sample>
int32_t joinRowVectors(const Sample* const*, int32_t, int32_t, uint8_t*, int32_t) {
    return 0;
}

#endif

template <class Sample>
uint32_t splitRow(const uint8_t* pixels, int32_t pixelBytes, int32_t plane, Sample* out, int32_t width) {
    uint32_t largest = 0;
    // done is both the count of pixels the vectors finished and the pixel at which the plain loop
    // resumes, so none is skipped or split twice.
    const int32_t done = splitRowVectors(pixels, pixelBytes, plane, out, width, &largest);
    return splitSamples(pixels, pixelBytes, plane, out, done, width, largest);
}

// The size of the pointer array in joinRows, which does not check planeCount against it; callers
// must stay within it. maxFilteredPlanes has the same value.
constexpr int32_t mostPlanes = 8;

template <class Sample>
void joinRows(const void* const* rows, int32_t planeCount, int32_t pixelBytes, uint8_t* pixels, int32_t width) {
    const Sample* typed[mostPlanes] = {};
    for (int32_t p = 0; p < planeCount; ++p) typed[p] = static_cast<const Sample*>(rows[p]);
    const int32_t done = joinRowVectors(typed, planeCount, pixelBytes, pixels, width);
    joinSamples(typed, planeCount, pixelBytes, pixels, done, width);
}

// Takes samples that are already interleaved, unlike joinRows, so what remains is capping them and
// spacing them out to pixelBytes.
template <class Sample>
void joinPixels(const void* samples, int32_t samplesPerPixel, uint8_t* pixels, int32_t pixelBytes, int32_t width,
                RowStores stores) {
    const int32_t sampleBytes = int32_t(sizeof(Sample));
    const auto* typed = static_cast<const Sample*>(samples);
    // Without padding the row is one unbroken run of samples, so it is handled as a single plane:
    // 100 pixels of 3 samples become 300 pixels of one.
    if (pixelBytes == samplesPerPixel * sampleBytes) {
        const int32_t count = width * samplesPerPixel;
        // stores may finish fewer than count samples, or none, and returns how many; the join
        // below writes the rest through the caches.
        const int32_t done = stores == rowStoresCached ? 0 : stores(typed, sampleBytes, pixels, count);
        const void* row[1] = {typed + done};
        joinRows<Sample>(row, 1, sampleBytes, pixels + int64_t(done) * sampleBytes, count - done);
        return;
    }
    // Padded pixels are written sample by sample to keep their padding bytes, and stores is not
    // used for them.
    for (int32_t x = 0; x < width; ++x) {
        for (int32_t p = 0; p < samplesPerPixel; ++p) {
            writeSample(pixels + int64_t(x) * pixelBytes + p * sampleBytes,
                        storedSample(typed[int64_t(x) * samplesPerPixel + p]));
        }
    }
}

}  // namespace

// Matches the way joinPixels calls stores. The result can be short of count, even 0, and the
// caller must write the remaining samples itself.
int32_t streamSamplesSse2(const void* samples, int32_t bytesPerSample, uint8_t* pixels, int32_t count) {
    if (bytesPerSample == 2) return streamSamples(static_cast<const uint16_t*>(samples), pixels, count);
    return streamSamples(static_cast<const uint8_t*>(samples), pixels, count);
}

// out receives the values uncapped and must be aligned for its sample type, while pixels may start
// at any address. A width of 0 returns 0.
uint32_t splitPlaneRow(const uint8_t* pixels, int32_t pixelBytes, int32_t plane, int32_t bytesPerSample, void* out,
                       int32_t width) {
    if (bytesPerSample == 2) return splitRow(pixels, pixelBytes, plane, static_cast<uint16_t*>(out), width);
    return splitRow(pixels, pixelBytes, plane, static_cast<uint8_t*>(out), width);
}

// Each of the planeCount rows holds width samples of one plane, and row p goes to sample p of
// every pixel.
void joinPlaneRows(const void* const* rows, int32_t planeCount, int32_t pixelBytes, int32_t bytesPerSample,
                   uint8_t* pixels, int32_t width) {
    if (bytesPerSample == 2) {
        joinRows<uint16_t>(rows, planeCount, pixelBytes, pixels, width);
    } else {
        joinRows<uint8_t>(rows, planeCount, pixelBytes, pixels, width);
    }
}

void joinPixelRow(const void* samples, int32_t samplesPerPixel, int32_t bytesPerSample, uint8_t* pixels,
                  int32_t pixelBytes, int32_t width, RowStores stores) {
    if (bytesPerSample == 2) {
        joinPixels<uint16_t>(samples, samplesPerPixel, pixels, pixelBytes, width, stores);
    } else {
        joinPixels<uint8_t>(samples, samplesPerPixel, pixels, pixelBytes, width, stores);
    }
}
