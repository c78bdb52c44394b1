// Keys from a caller whose terminal sends UTF-8: each character becomes one key, its code
// page 437 byte.
//
// A character the code page has among its bytes 128-251 becomes that byte; ASCII passes as
// it is. Everything else is dropped whole: characters the code page lacks, those whose byte
// would be a control key (the low glyphs 1-31 and 127, such as a typed U+2666 for 0x04) or
// a session event (252-255), and bytes that do not form UTF-8 (a stray continuation byte,
// an overlong or cut-off sequence). A character may arrive split over several reads.
#pragma once

#include <cstddef>
#include <cstdint>

struct Utf8Keys {
    int      need;       // continuation bytes still to come; 0 between characters
    int      length;     // bytes of the character being read
    uint32_t code;       // its code point so far
};

void utf8_keys_init(Utf8Keys *state);

// Decodes count key bytes in place; returns how many keys remain (never more than count).
size_t utf8_keys_feed(Utf8Keys *state, unsigned char *keys, size_t count);
