/*
 * Checks the key decoder by feeding it byte strings and comparing the events that come out. Most
 * tests go through decode_all, which calls key_decode repeatedly with complete set, moving on by
 * the bytes used each time; the last test calls the decoder directly to compare both settings of
 * complete.
 */
#include "door/key_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Decodes a whole byte string as if nothing more followed it; each event as "k:<byte>"
// for a character or "x:<scan code>" for an extended key.
std::vector<std::string> decode_all(const std::string &bytes) {
    std::vector<std::string> events;
    size_t at = 0;
    while (at < bytes.size()) {
        DoorInputEvent event;
        size_t used = 0;
        int rc = key_decode((const unsigned char *)bytes.data() + at, bytes.size() - at, 1,
                            &event, &used);
        EXPECT_NE(KEY_NEED_MORE, rc);
        EXPECT_GT(used, 0u);
        // Dropped sequences add no event but still advance at, so an empty result means all bytes
        // were swallowed.
        if (rc == KEY_DECODED)
            events.push_back((event.extended ? "x:" : "k:") + std::to_string(event.key_byte));
        at += used;
    }
    return events;
}

TEST(KeyDecoder, CursorKeysBecomeScanCodes) {
    const struct {
        const char *bytes;
        int scan;
    } cases[] = {
        {"\x1b[A", 72},  {"\x1bOA", 72},  {"\x1b[1;5A", 72},
        {"\x1b[B", 80},  {"\x1bOB", 80},
        {"\x1b[H", 71},  {"\x1bOH", 71},  {"\x1b[1~", 71}, {"\x1b[7~", 71}, {"\x1b[L", 71},
        {"\x1b[F", 79},  {"\x1bOF", 79},  {"\x1b[K", 79},  {"\x1b[4~", 79}, {"\x1b[8~", 79},
        {"\x1bOK", 79},
        {"\x1b[5~", 73}, {"\x1b[V", 73},
        {"\x1b[6~", 81}, {"\x1b[U", 81},
    };
    for (const auto &c : cases) {
        std::vector<std::string> expected = {"x:" + std::to_string(c.scan)};
        // The label starts after the ESC byte, so a failure message does not send an escape
        // sequence to the terminal.
        EXPECT_EQ(expected, decode_all(c.bytes)) << &c.bytes[1];
    }
}

TEST(KeyDecoder, OtherSequencesAreDroppedWhole) {
    const char *cases[] = {"\x1b[C", "\x1b[D", "\x1bOC", "\x1b[2~", "\x1b[3~", "\x1b[11~",
                           "\x1bOP", "\x1b[15;2~", "\x1b[M"};
    for (const char *c : cases)
        EXPECT_TRUE(decode_all(c).empty()) << &c[1];
}

// Only ESC is used up when no sequence follows, so the bytes behind it are decoded afresh: in ESC
// ESC [ A the second ESC still starts an Up key.
TEST(KeyDecoder, EscapeNotStartingASequenceIsTheEscapeKey) {
    const struct {
        std::string bytes;
        std::vector<std::string> events;
    } cases[] = {
        {"\x1b", {"k:27"}},
        {"\x1b" "x", {"k:27", "k:120"}},
        {"\x1b\x1b[A", {"k:27", "x:72"}},
        {"\x1b[", {"k:27", "k:91"}},               // cut short: ESC, then the rest as keys
        {"\x1bO", {"k:27", "k:79"}},
        {"\x1b[1\r", {"k:27", "k:91", "k:49", "k:13"}},
        {"\x1b[" + std::string(20, '1') + "A", {}},   // overlong: filled in below
    };
    // Leaves out the last case, whose event list is only a placeholder. Its 23 bytes exceed
    // KEY_SEQUENCE_MAX, and just the first event is checked.
    for (size_t i = 0; i + 1 < sizeof cases / sizeof cases[0]; i++)
        EXPECT_EQ(cases[i].events, decode_all(cases[i].bytes)) << i;
    std::vector<std::string> overlong = decode_all(cases[6].bytes);
    ASSERT_FALSE(overlong.empty());
    EXPECT_EQ("k:27", overlong[0]);   // never swallowed as one sequence
}

// "H" is byte 72, the same number as the scan code for Up; only the extended flag tells them
// apart.
TEST(KeyDecoder, PlainKeysPassIncludingLettersThatShareScanCodes) {
    std::vector<std::string> expected = {"k:72", "k:13", "k:127", "k:8", "k:5"};
    EXPECT_EQ(expected, decode_all("H\r\x7f\b\x05"));
}

TEST(KeyDecoder, APartialSequenceWaitsForMoreUnlessComplete) {
    const char *prefixes[] = {"\x1b", "\x1b[", "\x1bO", "\x1b[1", "\x1b[1;"};
    for (const char *p : prefixes) {
        DoorInputEvent event;
        size_t used = 0;
        EXPECT_EQ(KEY_NEED_MORE,
                  key_decode((const unsigned char *)p, strlen(p), 0, &event, &used))
            << &p[1];
        // The same bytes with complete set give Escape and use one byte, leaving the rest for
        // later calls.
        EXPECT_EQ(KEY_DECODED, key_decode((const unsigned char *)p, strlen(p), 1, &event, &used));
        EXPECT_EQ(1u, used);
        EXPECT_EQ(27, event.key_byte);
    }
}

}  // namespace
