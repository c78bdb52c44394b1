// Text from the data files on its way to a caller: a name in a hand-edited record may hold
// any byte at all.
#pragma once

#include <cstddef>

// Whether the byte is a control character, one a terminal takes as a command rather than
// shows: 0-31 (ESC starts a sequence, BEL rings, CR and LF move the cursor) and DEL. The
// bytes 128-255 are code page 437 glyphs and stay.
inline bool is_control_byte(unsigned char c) {
    return c < 32 || c == 127;
}

// Copies the text of a fixed-width field (up to its NUL, at most width - 1 bytes) to out,
// which has room for width bytes, with every control byte a blank, so the text keeps its
// width. Returns out.
inline char *blank_control_bytes(char *out, const char *field, size_t width) {
    size_t n = 0;
    for (; n + 1 < width && field[n] != '\0'; n++)
        out[n] = is_control_byte((unsigned char)field[n]) ? ' ' : field[n];
    if (width > 0)
        out[n] = '\0';
    return out;
}
