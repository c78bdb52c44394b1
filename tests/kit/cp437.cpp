/*
 * Converts between code page 437 bytes and UTF-8 in both directions, around one mapping from byte
 * to code point. Towards the terminal, a byte is dropped, passed through, replaced by an escape
 * sequence, or looked up and encoded. The other way, UTF-8 is decoded and the same mapping is
 * searched for a byte that yields the code point. Only the decoder carries state between calls, in
 * a string its caller owns.
 */
#include "tests/kit/cp437.h"

namespace kit {

namespace {

// clang-format off
const uint16_t LOW_GLYPHS[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Indexed by the byte minus 0x80, so the order of the entries is the mapping.
const uint16_t HIGH_GLYPHS[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

}   // namespace

uint32_t cp437_code_point(unsigned char b) {
    if (b < 0x20) return LOW_GLYPHS[b];
    if (b == 0x7F) return 0x2302;
    if (b < 0x80) return b;
    return HIGH_GLYPHS[b - 0x80];
}

int cp437_is_control(unsigned char b) {
    switch (b) {
    case 0x00: case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0C: case 0x0D: case 0x1B:
        return 1;
    default:
        return 0;
    }
}

// The lead byte takes the top bits and each following byte six more: U+00E9 becomes C3 A9.
void utf8_append(std::string &out, uint32_t cp) {
    if (cp < 0x80) {
        out += (char)cp;
    } else if (cp < 0x800) {
        out += (char)(0xC0 | (cp >> 6));
        out += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += (char)(0xE0 | (cp >> 12));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    } else {
        out += (char)(0xF0 | (cp >> 18));
        out += (char)(0x80 | ((cp >> 12) & 0x3F));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    }
}

std::string cp437_to_terminal(const std::string &bytes) {
    std::string out;
    // A starting size, not a limit: box-drawing glyphs take three bytes each and FF becomes seven.
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        if (b == 0x00) continue;
        if (b == 0x0C) {
            out += "\x1b[2J\x1b[H";
        } else if (cp437_is_control(b)) {
            out += (char)b;
        } else {
            utf8_append(out, cp437_code_point(b));
        }
    }
    return out;
}

namespace {

// Below 0x80 the code point is the byte, control codes included. The search skips bytes a terminal
// would act on: U+2022 is the glyph of 0x07, but sending that would ring the bell, so it gives
// '?'.
int cp437_byte_of(uint32_t cp) {
    if (cp < 0x80) return (int)cp;
    for (int b = 1; b < 256; b++)
        if (b >= 0x80 || (b < 0x20 && !cp437_is_control((unsigned char)b)) || b == 0x7F)
            if (cp437_code_point((unsigned char)b) == cp) return b;
    return '?';
}

}   // namespace

std::string utf8_to_cp437(const std::string &bytes, std::string *pending) {
    std::string in = *pending + bytes;
    pending->clear();
    std::string out;
    size_t i = 0;
    while (i < in.size()) {
        unsigned char b = (unsigned char)in[i];
        size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0) {
            out += '?';
            i++;
            continue;
        }
        // At most three bytes wait here; they are put in front of the next call's bytes and
        // decoded from their lead byte again.
        if (i + length > in.size()) {
            *pending = in.substr(i);
            break;
        }
        // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and
        // 4. E2 99 A6 starts as 2, grows to 0x99, then 0x2666, which is sent as byte 0x04.
        uint32_t cp = length == 1 ? b : b & (0x7F >> length);
        bool whole = true;
        for (size_t k = 1; k < length; k++) {
            unsigned char c = (unsigned char)in[i + k];
            if ((c & 0xC0) != 0x80) whole = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Only the lead byte is given up, so the bytes after it are read afresh: E2 41 42 gives
        // "?AB".
        if (!whole) {
            out += '?';
            i++;
            continue;
        }
        out += (char)cp437_byte_of(cp);
        i += length;
    }
    return out;
}

}  // namespace kit
