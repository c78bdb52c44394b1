// The connection's character set: the terminal probe's reports, the UTF-8 keys and the
// whole door start on the in-memory session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/charset.h"
#include "door/charset_probe.h"
#include "door/door_test_io.h"
#include "door/opendoor.h"
#include "door/utf8_keys.h"

namespace {

using namespace std::string_literals;

// The in-memory session is a telnet socket's: the probe asks for character mode first.
const std::string CHARACTER_MODE = "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03\xFF\xFD\x1F";
const std::string PROBE = "\r" + CHARACTER_MODE + "\x1b[6n\xEF\xBB\xBF\x1b[6n";
const std::string PROBE_ERASE = "\r   \r";

struct Taken {
    std::string kept;
    std::vector<std::pair<int, int>> reports;
};

Taken take(const std::string &bytes, int max = 2) {
    std::string buffer = bytes;
    CursorReport reports[4];
    int found = -1;
    size_t kept = cursor_reports_take((unsigned char *)&buffer[0], buffer.size(), reports, max, &found);
    Taken t;
    t.kept = buffer.substr(0, kept);
    for (int i = 0; i < found; i++)
        t.reports.push_back({reports[i].row, reports[i].column});
    return t;
}

// The rejected cases fail at different points: ESC [ ; 1 R has no row digits, ESC [ 1 R has R
// where the semicolon belongs, and 12345 is one digit over the limit of four. In ESC ESC [ 2 ; 2 R
// the first ESC stays a key and the second starts the report.
TEST(CursorReports, AreTakenOutOfTheKeysAroundThem) {
    const struct {
        const char *bytes;
        const char *kept;
        std::vector<std::pair<int, int>> reports;
    } cases[] = {
        {"\x1b[24;1R\x1b[24;4R", "", {{24, 1}, {24, 4}}},
        {"a\x1b[1;1Rb\x1b[1;80Rc", "abc", {{1, 1}, {1, 80}}},
        {"\x1b[12;1", "\x1b[12;1", {}},                 // the rest may still come
        {"\x1b[3;1R\x1b", "\x1b", {{3, 1}}},
        {"\x1b[A\x1b[5~", "\x1b[A\x1b[5~", {}},         // cursor keys are keys
        {"\x1b[;1R\x1b[1R\x1b[12345;1R", "\x1b[;1R\x1b[1R\x1b[12345;1R", {}},
        {"\x1b\x1b[2;2R", "\x1b", {{2, 2}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        Taken t = take(c.bytes);
        EXPECT_EQ(std::string(c.kept), t.kept);
        EXPECT_EQ(c.reports, t.reports);
    }
}

TEST(CursorReports, NoMoreThanAskedForAreTaken) {
    Taken t = take("\x1b[1;1R\x1b[1;1R", 1);
    EXPECT_EQ("\x1b[1;1R", t.kept);
    EXPECT_EQ(1u, t.reports.size());
}

// Decodes one read in a copy of the bytes; the decoder writes over its input and returns the new
// length, and state carries an unfinished character to the next call.
std::string feed(Utf8Keys *state, const std::string &bytes) {
    std::string buffer = bytes;
    size_t n = utf8_keys_feed(state, (unsigned char *)&buffer[0], buffer.size());
    return buffer.substr(0, n);
}

// In the case C3 a, the plain key drops the unfinished character before it but is itself kept, so
// the result is a.
TEST(Utf8Keys, EachCharacterBecomesOneCodePageByteOrNothing) {
    const struct {
        const char *typed;
        std::string keys;
    } cases[] = {
        {"abc\r", "abc\r"},
        {"\u00e9", "\x82"},                 // é
        {"\u00c7\u00fc", "\x80\x81"},
        {"\u2500\u2588\u00df", "\xC4\xDB\xE1"},
        {"\u20ac", ""},                     // the euro sign: not in the code page
        {"\U0001F600x", "x"},               // four bytes, no byte for it
        {"\u2666\u25ba\u2302", ""},         // would be the control keys 0x04, 0x10, DEL
        {"\u207f\u00b2\u25a0\u00a0", ""},   // would be the session events 252-255
        {"\xA9" "a", "a"},                  // a stray continuation byte
        {"\xC3" "a", "a"},                  // cut off by a plain key
        {"\xC0\xA9\xE0\x80\xA9", ""},       // overlong forms
        {"\xED\xA0\x80", ""},               // a surrogate
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        Utf8Keys state;
        utf8_keys_init(&state);
        EXPECT_EQ(c.keys, feed(&state, c.typed));
    }
}

// The a before E2 comes out at once, 94 gives nothing yet, and the third byte completes the
// character as C4.
TEST(Utf8Keys, ACharacterSplitOverReadsIsOneKey) {
    Utf8Keys state;
    utf8_keys_init(&state);
    EXPECT_EQ("a", feed(&state, "a\xE2"));
    EXPECT_EQ("", feed(&state, "\x94"));
    EXPECT_EQ("\xC4", feed(&state, "\x80"));   // U+2500 ─
}

// Starts the door on an in-memory session whose input is given in advance. od_control is global,
// so a copy is put back after each test, together with the default character set.
class DoorCharset : public ::testing::Test {
protected:
    void SetUp() override { saved_ = od_control; }
    void TearDown() override {
        door_test_end();
        door_set_charset(DOOR_CHARSET_CP437);
        od_control = saved_;
    }
    DoorControl saved_;
    // A remote door start whose caller's terminal sends the given bytes.
    void start(int charset, const std::string &terminal) {
        // The input and the setting must be in place before od_init, because the probe runs inside
        // it and reads its answers there.
        door_test_begin(terminal);
        door_set_charset(charset);
        od_init();
    }
};

// C3 A9 would be one key in UTF-8; here it arrives as two, and the low bytes 04 and 10 go out
// untranslated.
TEST_F(DoorCharset, Cp437SendsNothingBeforeTheGameAndEveryByteAsItIs) {
    start(DOOR_CHARSET_CP437, "\xC3\xA9");
    EXPECT_EQ("", door_test_output());
    od_disp_emu("\xC4\x04\x10\xDB", 1);
    EXPECT_EQ("\xC4\x04\x10\xDB", door_test_output());
    EXPECT_EQ(0xC3, od_get_key(1));
    EXPECT_EQ(0xA9, od_get_key(1));
    EXPECT_EQ(DOOR_CHARSET_CP437, door_charset_in_use());
    EXPECT_STREQ("cp437: setting", door_charset_reason());
}

// The escape sequence, CR and LF pass unchanged while the glyphs around them are translated; FF
// becomes a no-break space. C3 A9 gives the single key 82, and the a after it follows as its own
// key.
TEST_F(DoorCharset, Utf8SendsGlyphsAsUtf8WithoutAsking) {
    start(DOOR_CHARSET_UTF8, "\xC3\xA9" "a");
    EXPECT_EQ("", door_test_output());
    od_disp_emu("\xC4\x04\x10\x1b[1mA\r\n\xFF", 1);
    EXPECT_EQ("\u2500\u2666\u25ba\x1b[1mA\r\n\u00a0", door_test_output());
    EXPECT_EQ(0x82, od_get_key(1));
    EXPECT_EQ('a', od_get_key(1));
    EXPECT_EQ(DOOR_CHARSET_UTF8, door_charset_in_use());
    EXPECT_STREQ("utf8: setting", door_charset_reason());
}

// Telnet answers to the character-mode request, agreed or refused, are neither keys nor
// answered. Requests that showed as glyphs (a board passing telnet commands through as
// data) move the first report on, and the erasure covers them too.
TEST_F(DoorCharset, AutoChoosesByHowFarTheCursorMoved) {
    const struct {
        std::string answers;
        int charset;
        const char *reason;
        std::string erase;
    } cases[] = {
        {"\x1b[7;1R\x1b[7;1R", DOOR_CHARSET_UTF8, "auto: cursor did not move", PROBE_ERASE},
        {"\x1b[7;1R\x1b[7;4R", DOOR_CHARSET_CP437, "auto: cursor moved 3 columns", PROBE_ERASE},
        {"\x1b[7;1R\x1b[7;2R", DOOR_CHARSET_UTF8,
         "auto: cursor moved 1 column: the board decodes UTF-8", PROBE_ERASE},
        {"\x1b[7;1R\x1b[7;3R", DOOR_CHARSET_CP437, "auto: cursor moved 2 columns", PROBE_ERASE},
        {"\x1b[24;1R\x1b[23;4R", DOOR_CHARSET_CP437, "auto: cursor moved to another row",
         PROBE_ERASE},
        {"\xff\xfd\x01\xff\xfd\x03\x1b[7;1R\xff\xfb\x03\x1b[7;1R", DOOR_CHARSET_UTF8,
         "auto: cursor did not move", PROBE_ERASE},
        {"\xff\xfe\x01\x1b[7;1R\x1b[7;4R\xff\xfc\x03", DOOR_CHARSET_CP437,
         "auto: cursor moved 3 columns", PROBE_ERASE},
        {"\x1b[7;10R\x1b[7;13R", DOOR_CHARSET_CP437, "auto: cursor moved 3 columns",
         "\r" + std::string(12, ' ') + "\r"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        start(DOOR_CHARSET_AUTO, c.answers + "k");
        EXPECT_EQ(PROBE + c.erase, door_test_output());
        EXPECT_EQ(c.charset, door_charset_in_use());
        EXPECT_STREQ(c.reason, door_charset_reason());
        EXPECT_EQ('k', od_get_key(1));
        door_test_clear_output();
        od_disp_emu("\xC4", 1);
        EXPECT_EQ(c.charset == DOOR_CHARSET_UTF8 ? "\u2500" : "\xC4", door_test_output());
        door_test_end();
    }
}

TEST_F(DoorCharset, KeysTypedDuringTheProbeAreKeptInOrder) {
    // The column is 1 in both answers, so UTF-8 is chosen. C3 A9, sent along with the answers, is
    // still decoded to the one key 82, and the cursor key ESC [ A is not mistaken for a report.
    start(DOOR_CHARSET_AUTO, "a\x1b[2;1Rb\x1b[A\x1b[2;1R\xC3\xA9");
    EXPECT_EQ(DOOR_CHARSET_UTF8, door_charset_in_use());
    std::string keys;
    for (int k = od_get_key(1); k != DOOR_EVENT_NO_CARRIER; k = od_get_key(1))
        keys += (char)k;
    EXPECT_EQ("ab\x1b[A\x82", keys);
}

TEST_F(DoorCharset, NoAnswerWithinTheBoundIsCp437AndLateAnswersNeverBecomeKeys) {
    const struct {
        const char *answers;
        const char *late;
    } cases[] = {
        {"", "\x1b[5;1R" "x" "\x1b[5;4R"},
        {"\x1b[5;1R", "x\x1b[5;4R"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answers);
        start(DOOR_CHARSET_AUTO, c.answers);
        EXPECT_EQ(DOOR_CHARSET_CP437, door_charset_in_use());
        EXPECT_STREQ("auto: no answer within 1000 ms", door_charset_reason());
        EXPECT_EQ(PROBE + PROBE_ERASE, door_test_output());
        EXPECT_EQ(0, od_get_key(0));   // one second on the session clock, not a hang-up
        // The first case owes two answers and the second one, and the late bytes hold just as
        // many. They vanish around the x, the count reaches 0, and the report for row 6 comes
        // through, beginning with its ESC.
        door_test_type(std::string(c.late) + "\x1b[6;1Ry");
        EXPECT_EQ('x', od_get_key(1));
        EXPECT_EQ('\x1b', od_get_key(1));   // owed answers only: a third is keys again
        door_test_end();
    }
}

}  // namespace
