/*
 * Runs byte strings through the key filter and compares the keys that come out. The telnet cases
 * go through twice, in one call and then one byte per call, and a fresh filter for each run keeps
 * parser state from leaking between them.
 */
#include "door/key_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

std::string filter_all(const std::string &in, int telnet) {
    KeyFilter filter;
    key_filter_init(&filter, telnet);
    // An output as long as the input is enough, since the filter drops bytes but adds none; the
    // resize below cuts off the unused zeros.
    std::string out(in.size(), '\0');
    size_t n = key_filter_feed(&filter, (const unsigned char *)in.data(), in.size(),
                               (unsigned char *)&out[0]);
    out.resize(n);
    return out;
}

// Feeding one byte at a time must give the same keys: a command may be split across reads.
std::string filter_bytewise(const std::string &in, int telnet) {
    KeyFilter filter;
    key_filter_init(&filter, telnet);
    std::string out;
    for (char c : in) {
        unsigned char key[1];
        // One byte in gives at most one key, so a non-zero count means key[0] was written. What
        // must survive between calls lives in the filter.
        if (key_filter_feed(&filter, (const unsigned char *)&c, 1, key))
            out += (char)key[0];
    }
    return out;
}

TEST(KeyFilter, TelnetCommandsNeverReachTheGame) {
    // Inputs holding a NUL need an explicit length or the s suffix, or the string would end there.
    // Split literals stop a hex escape from swallowing a following letter such as b.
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

// Without telnet 255 starts no command, so the 0x01 after 255 253 is an ordinary key and survives,
// while 251 is the highest byte that passes.
TEST(KeyFilter, WithoutTelnetIacIsJustADroppedByte) {
    EXPECT_EQ(std::string("\x01x"), filter_all("\xff\xfd\x01x", 0));
    EXPECT_EQ(std::string("a\rb"), filter_all("a\r\nb", 0));
    EXPECT_EQ(std::string("\xfb"), filter_all("\xff\xfb\xfc", 0));
}

}  // namespace
