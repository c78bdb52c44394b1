/*
 * Checks cp437_to_utf8 byte by byte: line-drawing characters, marker glyphs and edge values such
 * as 0x7F and 0xFF against their expected characters, then the controls and ASCII that must come
 * out unchanged.
 */
#include "doorlog/cp437_utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string utf8_of(unsigned char c) {
    // Three bytes are the longest form, as for U+2500; no NUL is added, hence the explicit length.
    unsigned char out[3];
    size_t n = cp437_to_utf8(c, out);
    return std::string((const char *)out, n);
}

TEST(Cp437Utf8, LineCharactersAndMarkers) {
    const struct {
        unsigned char c;
        const char *utf8;
    } cases[] = {
        {0xC4, "\u2500"}, {0xCD, "\u2550"}, {0xBA, "\u2551"}, {0xC9, "\u2554"},
        {0xBB, "\u2557"}, {0xC8, "\u255A"}, {0xBC, "\u255D"}, {0xDB, "\u2588"},
        {0xB0, "\u2591"}, {0x04, "\u2666"}, {0x10, "\u25BA"}, {0x80, "\u00C7"},
        {0xE1, "\u00DF"}, {0xFE, "\u25A0"}, {0xFF, "\u00A0"}, {0x7F, "\u2302"},
        {0x01, "\u263A"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(std::string(c.utf8), utf8_of(c.c)) << (int)c.c;
}

TEST(Cp437Utf8, ControlsAndAsciiPassUnchanged) {
    const unsigned char same[] = {0x07, 0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x1B, ' ', 'A', '~'};
    for (unsigned char c : same)
        EXPECT_EQ(std::string(1, (char)c), utf8_of(c)) << (int)c;
}

}  // namespace
