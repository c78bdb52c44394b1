// Narrowing that clamps instead of wrapping. Prices are int16 and counts and money int32 on
// file; sums and products are formed in 64 bits and brought back through these, so an extreme
// value stops at the type's limit rather than turning into its opposite.
#pragma once

#include <cstdint>

inline int16_t saturate_int16(int64_t v) {
    return v > INT16_MAX ? (int16_t)INT16_MAX : v < INT16_MIN ? (int16_t)INT16_MIN : (int16_t)v;
}

inline int32_t saturate_int32(int64_t v) {
    return v > INT32_MAX ? (int32_t)INT32_MAX : v < INT32_MIN ? (int32_t)INT32_MIN : (int32_t)v;
}
