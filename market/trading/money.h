// Whole-dollar arithmetic for trades and reports: compute in 64 bits, store in 32.
#pragma once

#include <cstdint>

// Cash and unit counts are int32 in the player and market records: a result outside that
// range is stored as the nearest end of it rather than wrapped into a wrong sign.
inline int32_t saturate_int32(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return (int32_t)value;
}
