// Moving record fields to and from a file image in a byte buffer, field after field with
// nothing between them, little-endian.
//
// A record travels through one buffer and one transfer. When fewer bytes arrived than the
// record holds, only the fields that lie wholly within the bytes that arrived are taken
// over; every later field, and the one cut short, keeps its value in memory.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/le_bytes.h"

struct FieldReader {
    const unsigned char *buffer;
    int have;                    // bytes of the buffer that arrived
    int at;                      // offset of the next field
};

struct FieldWriter {
    unsigned char *buffer;
    int at;                      // offset of the next field
};

inline void field_get16(FieldReader *r, int16_t *value) {
    if (r->at + 2 <= r->have)
        *value = get_le16(r->buffer + r->at);
    r->at += 2;
}

inline void field_get32(FieldReader *r, int32_t *value) {
    if (r->at + 4 <= r->have)
        *value = get_le32(r->buffer + r->at);
    r->at += 4;
}

// Text fields travel at full width, the NUL and any bytes after it included.
inline void field_get_text(FieldReader *r, char *text, int width) {
    if (r->at + width <= r->have)
        memcpy(text, r->buffer + r->at, (size_t)width);
    r->at += width;
}

inline void field_put16(FieldWriter *w, int16_t value) {
    put_le16(w->buffer + w->at, value);
    w->at += 2;
}

inline void field_put32(FieldWriter *w, int32_t value) {
    put_le32(w->buffer + w->at, value);
    w->at += 4;
}

inline void field_put_text(FieldWriter *w, const char *text, int width) {
    memcpy(w->buffer + w->at, text, (size_t)width);
    w->at += width;
}
