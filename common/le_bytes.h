// Little-endian integers in byte buffers, built by shifts so the host's order never matters.
#pragma once

#include <cstdint>

// Converting to unsigned first makes the shift bring in zeros for a negative value: -2 becomes
// 0xfffe and is stored as fe ff.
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

// The way back goes through uint16_t, so fe ff gives 0xfffe and then -2.
inline int16_t get_le16(const unsigned char *p) {
    return (int16_t)(uint16_t)(p[0] | (p[1] << 8));
}

inline int32_t get_le32(const unsigned char *p) {
    // Each byte is widened before its shift, since a top byte of 0x80 or more would overflow a
    // plain int.
    return (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) |
                     ((uint32_t)p[3] << 24));
}

inline void put_le64(unsigned char *p, int64_t v) {
    uint64_t u = (uint64_t)v;
    for (int i = 0; i < 8; i++)
        p[i] = (unsigned char)(u >> (8 * i));
}

inline int64_t get_le64(const unsigned char *p) {
    uint64_t u = 0;
    for (int i = 0; i < 8; i++)
        u |= (uint64_t)p[i] << (8 * i);
    return (int64_t)u;
}
