// One area row between the host's interleaved pixels and the rows of the
// sample planes. pixels is the row's first pixel; a pixel starts pixelBytes
// after the one before it and holds samples of bytesPerSample bytes (16-bit
// ones in the platform's byte order), sample p at p × bytesPerSample, at any
// alignment. Nothing outside the row's pixels is read, nor anything past the
// last sample of its last pixel; only the planes' samples are written.
#pragma once

#include <cstdint>

// Sample `plane` of each of the width pixels into out (uint8_t or uint16_t
// samples); returns the largest of them.
uint32_t splitPlaneRow(const uint8_t* pixels, int32_t pixelBytes, int32_t plane, int32_t bytesPerSample, void* out,
                       int32_t width);

// Samples 0 .. planeCount - 1 (at most 8) of each pixel from rows[0 .. planeCount - 1].
// 16-bit samples above 32768 are written as 32768, full scale in the host's
// convention, as the float pass's rounding and clamp write them.
void joinPlaneRows(const void* const* rows, int32_t planeCount, int32_t pixelBytes, int32_t bytesPerSample,
                   uint8_t* pixels, int32_t width);

// The first samples (uint8_t or uint16_t, the 16-bit ones capped at 32768)
// of count, one after another, into pixels of one sample each, stored past
// the caches from the first address aligned for the vectors: 16-byte ones,
// or, on processors that have AVX2 only, 32-byte ones (sampleRowsAvx2.cpp).
// Return the samples done; the rest are left to the caller.
int32_t streamSamplesSse2(const void* samples, int32_t bytesPerSample, uint8_t* pixels, int32_t count);
int32_t streamSamplesAvx2(const void* samples, int32_t bytesPerSample, uint8_t* pixels, int32_t count);

// How joinPixelRow stores pixels with no gaps between them: through the
// caches, or past them (for output far larger than they are) by one of the
// functions above. A function, so that a program links only those its
// kernel dispatch names.
using RowStores = int32_t (*)(const void* samples, int32_t bytesPerSample, uint8_t* pixels, int32_t count);
constexpr RowStores rowStoresCached = nullptr;
constexpr RowStores rowStoresStreamed = streamSamplesSse2;
constexpr RowStores rowStoresStreamedAvx2 = streamSamplesAvx2;

// The samples of width pixels of samplesPerPixel (at most 8) samples each,
// one after another in a row of their own, into the pixels, capped at 32768
// as joinPlaneRows caps them.
void joinPixelRow(const void* samples, int32_t samplesPerPixel, int32_t bytesPerSample, uint8_t* pixels,
                  int32_t pixelBytes, int32_t width, RowStores stores);
