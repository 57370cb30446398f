// The filter's parameter block, as the host keeps it in the parameters
// handle and as the kernels take it: plain values, nothing of the host.
#pragma once

#include <cstdint>

struct FilterParameters {
    int16_t amount;
    int16_t weight;
    int16_t threshold;
};
static_assert(sizeof(FilterParameters) == 6, "the parameter block is six bytes with no header");

constexpr int16_t defaultAmount = 1;
constexpr int16_t defaultWeight = 0;
constexpr int16_t defaultThreshold = 128;
