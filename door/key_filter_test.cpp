/*
 * Feeds raw byte strings through a KeyFilter and compares the keys that come out and, for window
 * sizes, the fields left in the filter. Because reads may split a command anywhere, the telnet
 * inputs are also fed in pieces, and the result must not depend on where they are split. One
 * filter must live through all pieces of an input, since the parser state is kept in it.
 */
#include "door/key_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// The filter writes at most one key per input byte, so a buffer of the input's size is enough; it
// is then cut to the count returned.
std::string filter_all(const std::string &in, int telnet) {
    KeyFilter filter;
    key_filter_init(&filter, telnet);
    std::string out(in.size(), '\0');
    size_t n = key_filter_feed(&filter, (const unsigned char *)in.data(), in.size(),
                               (unsigned char *)&out[0]);
    out.resize(n);
    return out;
}

// Feeding one byte at a time must give the same keys: a command may be split across reads.
std::string filter_bytewise(const std::string &in, int telnet) {
    // Set up once, outside the loop: a fresh filter per byte would forget a pending IAC or CR.
    KeyFilter filter;
    key_filter_init(&filter, telnet);
    std::string out;
    for (char c : in) {
        unsigned char key[1];
        if (key_filter_feed(&filter, (const unsigned char *)&c, 1, key))
            out += (char)key[0];
    }
    return out;
}

TEST(KeyFilter, TelnetCommandsNeverReachTheGame) {
    // The s suffix, or an explicit length, keeps NUL bytes that would otherwise end the string
    // early. Literals are split where a following letter such as "b" would be read as part of the
    // hex escape.
    const struct {
        std::string in, out;
        const char *what;
    } cases[] = {
        {"a\xff\xff" "b", "ab", "IAC IAC is data 255, which is never a key"},
        {"\xff\xfd\x01x", "x", "IAC DO ECHO"},
        {"\xff\xfb\x03\xff\xfc\x18\xff\xfe\x1fy", "y", "WILL, WONT, DONT"},
        {"\xff\xf1z", "z", "IAC NOP keepalive"},
        {"\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0q"s, "q", "NAWS subnegotiation with NULs"},
        {"\xff\xfa\x18\x00" "ANSI\xff\xff" "x\xff\xf0r"s, "r", "IAC IAC inside a subnegotiation"},
        {"\xff\xfd\xff" "k", "k", "option byte 255"},
        {std::string("a\r\nb\r\0c", 7), "a\rb\rc", "CR LF and CR NUL are one Enter"},
        {std::string("\0d\0", 3), "d", "NUL dropped"},
        {"\r\r\n", "\r\r", "two Enters"},
        {"\n", "\n", "a lone LF is Ctrl-J"},
        {"\x7f\x08", "\x7f\x08", "DEL and BS pass"},
        {"\x1b[A", "\x1b[A", "escape sequences pass"},
        {"\xfc\xfd\xfe\xfb\xfa", "\xfb\xfa", "data bytes 252-255 are dropped"},
        {"\r\xff\xf1\n", "\r", "a command between CR and LF keeps the fold"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.out, filter_all(c.in, 1)) << c.what;
        EXPECT_EQ(c.out, filter_bytewise(c.in, 1)) << c.what << " (byte by byte)";
    }
}

// The window size the caller's client sends (NAWS), whole or cut anywhere between reads.
TEST(KeyFilter, WindowSizeIsReadFromItsSubnegotiation) {
    // 100000 data bytes, far beyond the four that are stored; the count still goes on, so it is
    // not mistaken for a window size.
    const std::string huge = "\xff\xfa\x1f" + std::string(100000, '\x01') + "\xff\xf0";
    // Each number is two bytes, high byte first: 00 84 is 132, and 01 FF, with the FF sent
    // doubled, is 256 + 255 = 511.
    const struct {
        std::string in, keys;
        int columns, rows;
        unsigned reports;
        const char *what;
    } cases[] = {
        {"\xff\xfa\x1f\x00\x84\x00\x32\xff\xf0q"s, "q", 132, 50, 1, "132x50"},
        {"\xff\xfa\x1f\x01\xff\xff\x00\x18\xff\xf0"s, "", 511, 24, 1,
         "IAC IAC is the byte 255 inside the numbers"},
        {"\xff\xfa\x1f\xff\xff\xff\xff\xff\xff\xff\xff\xff\xf0"s, "", 65535, 65535, 1,
         "every byte 255"},
        {"\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0\xff\xfa\x1f\x00\x3c\x00\x14\xff\xf0"s, "", 60, 20, 2,
         "a later size replaces the first"},
        {"\xff\xfa\x1f\x00\x50\x00\xff\xf0z"s, "z", 0, 0, 0, "three bytes: no size"},
        {"\xff\xfa\x1f\x00\x50\x00\x18\x00\xff\xf0z"s, "z", 0, 0, 0, "five bytes: no size"},
        {"\xff\xfa\x1f\x00\x00\x00\x18\xff\xf0"s, "", 0, 0, 0, "zero columns: no size"},
        {"\xff\xfa\x18\x00\x50\x00\x18\xff\xf0"s, "", 0, 0, 0, "another option's subnegotiation"},
        {"\xff\xfa\x1f\x00\x50\xff\xfd\x01x"s, "x", 0, 0, 0,
         "cut off by a command: the command counts and the keys after it come"},
        {huge + "k", "k", 0, 0, 0, "a huge subnegotiation"},
    };
    for (const auto &c : cases) {
        // Tries every split into two reads, including an empty first or second one. Inputs of 40
        // bytes or more run only with cut 0.
        for (size_t cut = 0; cut <= (c.in.size() < 40 ? c.in.size() : 0); cut++) {
            KeyFilter filter;
            key_filter_init(&filter, 1);
            std::string keys(c.in.size(), '\0');
            size_t n = key_filter_feed(&filter, (const unsigned char *)c.in.data(), cut,
                                       (unsigned char *)&keys[0]);
            // Continues behind the n keys of the first part, so both parts form one string.
            n += key_filter_feed(&filter, (const unsigned char *)c.in.data() + cut,
                                 c.in.size() - cut, (unsigned char *)&keys[n]);
            keys.resize(n);
            EXPECT_EQ(c.keys, keys) << c.what << ", cut at " << cut;
            EXPECT_EQ(c.columns, filter.window_columns) << c.what << ", cut at " << cut;
            EXPECT_EQ(c.rows, filter.window_rows) << c.what << ", cut at " << cut;
            EXPECT_EQ(c.reports, filter.window_reports) << c.what << ", cut at " << cut;
        }
    }
}

// With telnet off, FF and FD are dropped one by one as bytes from 252 up, and the 01 after them
// stays a key instead of being taken as an option. FB is 251, just below that range, and passes.
TEST(KeyFilter, WithoutTelnetIacIsJustADroppedByte) {
    EXPECT_EQ(std::string("\x01x"), filter_all("\xff\xfd\x01x", 0));
    EXPECT_EQ(std::string("a\rb"), filter_all("a\r\nb", 0));
    EXPECT_EQ(std::string("\xfb"), filter_all("\xff\xfb\xfc", 0));
}

}  // namespace
