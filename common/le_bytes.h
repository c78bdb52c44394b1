// Little-endian integers in byte buffers, built by shifts so the host's order never matters.
#pragma once

#include <cstdint>

// Negative numbers pass through the unsigned type of the same width, so their bit pattern survives
// both ways: -2 is stored as fe ff and get_le16 turns it back into -2.
inline void put_le16(unsigned char *p, int16_t v) {
    uint16_t u = (uint16_t)v;
    p[0] = (unsigned char)(u & 0xff);
    p[1] = (unsigned char)(u >> 8);
}

inline void put_le32(unsigned char *p, int32_t v) {
    uint32_t u = (uint32_t)v;
    p[0] = (unsigned char)(u & 0xff);
    p[1] = (unsigned char)((u >> 8) & 0xff);
    p[2] = (unsigned char)((u >> 16) & 0xff);
    p[3] = (unsigned char)(u >> 24);
}

inline int16_t get_le16(const unsigned char *p) {
    return (int16_t)(uint16_t)(p[0] | (p[1] << 8));
}

inline int32_t get_le32(const unsigned char *p) {
    // Widened before shifting: as a plain int, 0x80 << 24 would not fit.
    return (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) |
                     ((uint32_t)p[3] << 24));
}
