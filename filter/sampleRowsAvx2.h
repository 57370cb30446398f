// The AVX2 share of joining a row past the caches, called only when the
// processor has AVX2.
#pragma once

#include <cstdint>

// The first samples (uint8_t or uint16_t, the 16-bit ones capped at 32768)
// of count, one after another, into pixels of one sample each, stored past
// the caches from the first address aligned for 32-byte vectors. Returns the
// samples done; the rest are left to the caller.
int32_t streamSamplesAvx2(const void* samples, int32_t bytesPerSample, uint8_t* pixels, int32_t count);
