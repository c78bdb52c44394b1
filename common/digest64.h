// The 64-bit FNV-1a digest, carried on from a running value, for digests over several pieces.
#pragma once

#include <cstdint>

constexpr uint64_t DIGEST64_START = 1469598103934665603ULL;

inline uint64_t digest64_more(uint64_t hash, const unsigned char *bytes, int64_t length) {
    for (int64_t i = 0; i < length; i++) {
        hash ^= bytes[i];
        hash *= 1099511628211ULL;
    }
    return hash;
}
