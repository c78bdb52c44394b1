/*
 * Turns UTF-8 key bytes into code page 437 keys, overwriting the caller's buffer. The feed loop
 * gathers a character's bits in the state, which carries an unfinished character over to the next
 * call, and the last byte sends it through the lookup. The state must be initialised before the
 * first feed.
 */
#include "door/utf8_keys.h"

#include "doorlog/cp437_utf8.h"

constexpr int HIGHEST_KEY = 251;   // 252-255 are the session events

void utf8_keys_init(Utf8Keys *state) {
    state->need = 0;
    state->length = 0;
    state->code = 0;
}

namespace {

// The key of a whole character, or -1 when it gives none.
int utf8_key_of(uint32_t code, int length) {
    static const uint32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    // E0 80 80 arrives as code 0 with length 3; being below 0x800 it is refused.
    if (code < SMALLEST[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return -1;   // overlong, beyond Unicode, or a surrogate
    int byte = cp437_from_unicode(code);
    return byte >= 128 && byte <= HIGHEST_KEY ? byte : -1;
}

}   // namespace

size_t utf8_keys_feed(Utf8Keys *state, unsigned char *keys, size_t count) {
    size_t out = 0;
    for (size_t i = 0; i < count; i++) {
        unsigned char c = keys[i];
        if (c >= 0x80 && c <= 0xBF && state->need > 0) {
            // For C3 A9 the lead byte leaves 3, and 3 << 6 | 0x29 gives 0xE9.
            state->code = (state->code << 6) | (c & 0x3F);
            if (--state->need == 0) {
                int key = utf8_key_of(state->code, state->length);
                if (key >= 0)
                    keys[out++] = (unsigned char)key;
            }
            continue;
        }
        // The byte itself is still examined below: E2 followed by 'A' loses only the E2.
        state->need = 0;   // whatever was begun is cut off here
        if (c < 0x80) {
            keys[out++] = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            state->need = 1;
            state->code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            state->need = 2;
            state->code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            state->need = 3;
            state->code = c & 0x07;
        }
        state->length = state->need + 1;
    }
    return out;
}
