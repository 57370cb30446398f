// A host sample as the filter pass holds it in a float plane: 0.0 black, 1.0
// full scale. Both maps are strictly increasing over every value a sample can
// hold, 16-bit values above 32768 included.
#pragma once

#include <cstdint>

// v × (1/255), formed in double precision and rounded to single.
inline float eightBitSampleFloat(uint32_t v) { return float(double(v) * (1.0 / 255.0)); }

// v / 32768, which is exact.
inline float sixteenBitSampleFloat(uint32_t v) { return float(v) * (1.0f / 32768.0f); }
