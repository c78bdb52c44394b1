// The door calls on the in-memory session: keys, events, the line editor, output, paging.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "common/test_temp_dir.h"
#include "door/door_test_io.h"
#include "door/opendoor.h"

namespace {

using namespace std::string_literals;

// In milliseconds, the unit door_test_advance_ms takes; time_left counts whole minutes.
constexpr int64_t MINUTE = 60 * 1000;

// Each test begins its own session because the typed keys differ. TearDown also runs after a
// failed ASSERT, so no session leaks into the next test.
class DoorSession : public ::testing::Test {
protected:
    void TearDown() override { door_test_end(); }
};

// Relies on the typed bytes running out, which ends the last waiting read with the carrier event.
// Any other event would be appended as if it were a key, so use it only where no time or
// inactivity event can fall due.
std::string keys_until_hang_up() {
    std::string keys;
    for (;;) {
        int k = od_get_key(1);
        if (k == DOOR_EVENT_NO_CARRIER)
            return keys;
        keys += (char)k;
    }
}

TEST_F(DoorSession, KeysArriveAsATelnetClientSendsThem) {
    // CR LF and CR NUL each become one CR, the three bytes from 0xff on vanish as a telnet
    // command, and a bare LF and DEL pass through. The s suffix keeps the NUL inside the string,
    // and the split literal stops the hex escape from swallowing the c.
    door_test_begin("a\r\nb\r\0\xff\xfb\x1f" "c\n\x7f"s);
    EXPECT_EQ("a\rb\rc\n\x7f", keys_until_hang_up());
    EXPECT_EQ(0, od_carrier());
}

TEST_F(DoorSession, NoWaitReadFindsNothingWithoutHangingUp) {
    door_test_begin("");
    // Only a read that has to wait turns an empty queue into a hang-up, so the session survives
    // this one and can take more keys.
    EXPECT_EQ(0, od_get_key(0));
    EXPECT_NE(0, od_carrier());
    door_test_type("k");
    EXPECT_EQ('k', od_get_key(0));
}

TEST_F(DoorSession, HangUpIsReportedAgainAtEveryRead) {
    door_test_begin("");
    // The first of these reads waits and so causes the hang-up; the later ones must repeat it,
    // including the read that does not wait.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(DOOR_EVENT_NO_CARRIER, od_get_key(1));
    EXPECT_EQ(DOOR_EVENT_NO_CARRIER, od_get_key(0));
    DoorInputEvent event;
    EXPECT_EQ(1, od_get_input(&event, -1, 2));
    EXPECT_EQ(DOOR_EVENT_NO_CARRIER, event.key_byte);
}

TEST_F(DoorSession, FiveMinuteWarningComesOnceEvenWhenItsMomentWasSkipped) {
    door_test_begin("abc");
    od_control.time_left = 10;
    // 10 minutes less 8 leaves 2, already below the five-minute mark, so the warning is due late.
    // One more minute leaves 1 and must stay silent; the tenth uses up the time.
    door_test_advance_ms(8 * MINUTE);                 // no read at the five-minute mark
    EXPECT_EQ(DOOR_EVENT_TIME_LOW, od_get_key(1));    // before the keys waiting
    EXPECT_EQ('a', od_get_key(1));
    EXPECT_EQ('b', od_get_key(0));
    door_test_advance_ms(MINUTE);
    EXPECT_EQ('c', od_get_key(1));                    // no second warning
    door_test_advance_ms(MINUTE);
    EXPECT_EQ(DOOR_EVENT_TIME_UP, od_get_key(1));
}

TEST_F(DoorSession, TimeUpComesAgainAfterAMinuteOfReading) {
    door_test_begin("xyz");
    // One minute is under the five-minute mark from the start, so the warning has to be read
    // before the time-up event can be tested.
    od_control.time_left = 1;
    EXPECT_EQ(DOOR_EVENT_TIME_LOW, od_get_key(1));
    door_test_advance_ms(MINUTE);
    EXPECT_EQ(DOOR_EVENT_TIME_UP, od_get_key(1));
    EXPECT_EQ('x', od_get_key(1));
    // 59999 ms after the last time-up report the key still gets through; the next millisecond
    // completes the minute and the event goes ahead of 'z'.
    door_test_advance_ms(MINUTE - 1);
    EXPECT_EQ('y', od_get_key(1));
    door_test_advance_ms(1);
    EXPECT_EQ(DOOR_EVENT_TIME_UP, od_get_key(1));
    EXPECT_EQ('z', od_get_key(1));
}

TEST_F(DoorSession, LoweringTimeLeftAfterTheStartCountsTheTimeAlreadyUsed) {
    door_test_begin("");
    od_control.time_left = 60;
    door_test_advance_ms(20 * MINUTE);
    // Time left is the current od_control.time_left less the minutes since the start: 24 - 20 = 4,
    // then 20 - 20 = 0. Changing the field does not restart the count.
    od_control.time_left = 24;                        // 4 of them left now
    EXPECT_EQ(DOOR_EVENT_TIME_LOW, od_get_key(0));
    od_control.time_left = 20;                        // all used
    EXPECT_EQ(DOOR_EVENT_TIME_UP, od_get_key(0));
}

TEST_F(DoorSession, InactivityCountsFromTheLastKeyAndStaysDueUntilAKeyComes) {
    door_test_begin("a");
    od_control.inactivity_seconds = 30;
    door_test_advance_ms(29000);
    EXPECT_EQ('a', od_get_key(1));                    // a waiting key is never "inactive"
    // The period restarts when 'a' is read at 29000 ms, so it ends at 58999 + 1 = 59000 ms, not at
    // 30000.
    door_test_advance_ms(29999);
    EXPECT_EQ(0, od_get_key(0));
    door_test_advance_ms(1);
    EXPECT_EQ(DOOR_EVENT_INACTIVE, od_get_key(0));
    door_test_advance_ms(3000);                       // the game's message about it
    EXPECT_EQ(DOOR_EVENT_INACTIVE, od_get_key(0));    // no second period: still idle
    // A waiting read on an empty queue would normally hang up; the event already due is returned
    // before any wait starts.
    EXPECT_EQ(DOOR_EVENT_INACTIVE, od_get_key(1));
    door_test_type("k");
    EXPECT_EQ('k', od_get_key(1));                    // a key starts a new period
    door_test_advance_ms(29999);
    EXPECT_EQ(0, od_get_key(0));
    door_test_advance_ms(1);
    EXPECT_EQ(DOOR_EVENT_INACTIVE, od_get_key(0));
}

TEST_F(DoorSession, NoInactivityWhenItIsSwitchedOff) {
    door_test_begin("");
    od_control.inactivity_seconds = 0;
    // Ten hours are 600 minutes, far below the default time_left of 32767, so no time event can
    // hide the result.
    door_test_advance_ms(10 * 60 * MINUTE);
    EXPECT_EQ(0, od_get_key(0));
}

TEST_F(DoorSession, GetInputGivesScanCodesAndEvents) {
    door_test_begin("\x1b[A" "q\x1b[6~");
    // Three minutes left makes the warning due at once, ahead of the cursor key. Events and plain
    // keys have extended 0, scan codes have 1.
    od_control.time_left = 3;
    DoorInputEvent event;
    ASSERT_EQ(1, od_get_input(&event, -1, 2));
    EXPECT_EQ(0, event.extended);
    EXPECT_EQ(DOOR_EVENT_TIME_LOW, event.key_byte);
    ASSERT_EQ(1, od_get_input(&event, -1, 2));
    EXPECT_EQ(1, event.extended);
    EXPECT_EQ(DOOR_KEY_UP, event.key_byte);
    ASSERT_EQ(1, od_get_input(&event, -1, 2));
    EXPECT_EQ(0, event.extended);
    EXPECT_EQ('q', event.key_byte);
    ASSERT_EQ(1, od_get_input(&event, -1, 2));
    EXPECT_EQ(DOOR_KEY_PGDN, event.key_byte);
}

TEST_F(DoorSession, GetInputTimeoutIsNotAHangUp) {
    door_test_begin("");
    DoorInputEvent event;
    EXPECT_EQ(0, od_get_input(&event, 0, 2));
    // Unlike a waiting od_get_key, a read with a time limit returns 0 when nothing comes and
    // leaves the carrier up, so keys typed later still arrive.
    EXPECT_EQ(0, od_get_input(&event, 1500, 2));
    EXPECT_NE(0, od_carrier());
    door_test_type("\x1b[B");
    ASSERT_EQ(1, od_get_input(&event, 0, 2));
    EXPECT_EQ(DOOR_KEY_DOWN, event.key_byte);
}

TEST_F(DoorSession, RawKeysKeepEscapeSequencesByteByByte) {
    door_test_begin("\x1b[A");
    // od_get_key hands out the three bytes singly; only od_get_input joins them into one cursor
    // key.
    EXPECT_EQ("\x1b[A", keys_until_hang_up());
}

// --- od_input_str

std::string read_line(const std::string &keys, int max, int lo, int hi, std::string *echo) {
    door_test_begin(keys);
    char buffer[128];
    // Filling with a visible character keeps a missing terminator from being hidden by zero bytes
    // that happen to be on the stack.
    memset(buffer, '#', sizeof buffer);
    od_input_str(buffer, max, (unsigned char)lo, (unsigned char)hi);
    *echo = door_test_output();
    return std::string(buffer);
}

TEST_F(DoorSession, LineEditorCases) {
    // Line and echo are checked apart because they can differ: a control key is stored but not
    // shown, and after a hang-up the buffer holds only the event byte although "xy" was echoed.
    // Taking back a character echoes backspace, blank, backspace.
    const struct {
        std::string keys;
        int max, lo, hi;
        std::string line, echo;
        const char *what;
    } cases[] = {
        {"abc\r", 80, 0, 255, "abc", "abc\r\n", "Enter ends the line"},
        {"abc\n", 80, 0, 255, "abc", "abc\r\n", "so does LF"},
        {"ab\bc\x7f" "d\r", 80, 0, 255, "ad", "ab\b \bc\b \bd\r\n", "BS and DEL take back"},
        {"\b\r", 80, 0, 255, "", "\r\n", "nothing to take back"},
        {"abcdef\r", 3, 0, 255, "abc", "abc\r\n", "at most max characters"},
        {"a1b2\r", 80, '0', '9', "12", "12\r\n", "keys out of range ignored"},
        {"a\x05" "b\r", 80, 0, 255, "a\x05" "b", "ab\r\n", "control keys stored, not echoed"},
        {"xy", 80, 0, 255, "\xff", "xy", "hang-up leaves the event byte"},
    };
    for (const auto &c : cases) {
        std::string echo;
        EXPECT_EQ(c.line, read_line(c.keys, c.max, c.lo, c.hi, &echo)) << c.what;
        EXPECT_EQ(c.echo, echo) << c.what;
    }
}

TEST_F(DoorSession, LineEditorEndsAtATimeEvent) {
    door_test_begin("abc\r");
    // No minutes are left, so an event precedes the first key: none of "abc" is stored and the
    // buffer holds just the event byte.
    od_control.time_left = 0;
    char buffer[16];
    od_input_str(buffer, 10, 0, 255);
    EXPECT_EQ(std::string("\xfc"), std::string(buffer));
}

// --- output

TEST_F(DoorSession, OutputIsWrittenOncePerWait) {
    door_test_begin("k");
    // Counts are compared with this starting value, so the test does not depend on the counter
    // beginning at zero.
    long before = od_write_calls();
    for (int row = 1; row <= 24; row++) {
        od_set_cursor(row, 1);
        od_clr_line();
        od_disp_emu("\x1b[1;37;40m\xcd\xcd\xcd row text", 1);
    }
    EXPECT_EQ(before, od_write_calls());   // nothing written while drawing
    EXPECT_EQ('k', od_get_key(1));         // keys were waiting: no flush needed
    // Flushing before the wait lets the caller see the 24 rows; all 72 drawing calls leave in one
    // write.
    EXPECT_EQ(DOOR_EVENT_NO_CARRIER, od_get_key(1));   // this one waits: flushed first
    EXPECT_EQ(before + 1, od_write_calls());
    od_disp_emu("x", 1);
    od_sleep(100);
    EXPECT_EQ(before + 2, od_write_calls());
    od_sleep(100);                         // nothing to send: no write
    EXPECT_EQ(before + 2, od_write_calls());
}

TEST_F(DoorSession, LargeOutputIsWrittenInFewWholePieces) {
    door_test_begin("");
    long before = od_write_calls();
    std::string block(1000, 'x');
    for (int i = 0; i < 100; i++)
        od_disp_emu(block.c_str(), 1);
    std::string out = door_test_output();
    EXPECT_EQ(100000u, out.size());
    // Output must be gathered into large blocks: 100 calls may cost at most four writes, and the
    // size check above shows that nothing was lost on the way.
    EXPECT_LE(od_write_calls() - before, 4);
}

TEST_F(DoorSession, ByteFFGoesOutAsABlankOnATelnetConnection) {
    door_test_begin("");
    // 0xff introduces a command in telnet, so a raw one would garble what follows. 0xfe has no
    // such meaning on its own and goes out unchanged.
    od_disp_emu("a\xff" "b\xfe", 1);
    EXPECT_EQ(std::string("a b\xfe"), door_test_output());
}

TEST_F(DoorSession, CursorAndClearSequences) {
    door_test_begin("");
    od_set_cursor(24, 80);
    // Rows and columns below 1 are raised to 1, which gives the 1;1 sequence.
    od_set_cursor(0, -3);
    od_clr_scr();
    od_clr_line();
    EXPECT_EQ(std::string("\x1b[24;80H\x1b[1;1H\x1b[2J\x1b[H\x1b[K"), door_test_output());
}

TEST_F(DoorSession, WithoutASessionOutputIsDroppedAndReadsSeeNoCaller) {
    // TearDown calls this a second time, so ending a session that has already ended must do no
    // harm.
    door_test_end();
    od_disp_emu("lost", 1);
    EXPECT_EQ(DOOR_EVENT_NO_CARRIER, od_get_key(1));
    EXPECT_EQ(0, od_carrier());
}

// --- od_page

class DoorPage : public DoorSession {
protected:
    std::string dir, old_dir;
    // Works inside a fresh folder so that the relative name pages.log cannot touch a file
    // elsewhere.
    void SetUp() override {
        std::string pattern = make_test_dir("door_page_test.");
        ASSERT_FALSE(pattern.empty());
        dir = pattern;
        char cwd[4096];
        ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
        old_dir = cwd;
        ASSERT_EQ(0, chdir(dir.c_str()));
    }
    void TearDown() override {
        // The order matters: end the session, leave the folder, then delete it, or the next test
        // would start in a directory that no longer exists.
        DoorSession::TearDown();
        ASSERT_EQ(0, chdir(old_dir.c_str()));
        ASSERT_EQ(0, system(("rm -rf '" + dir + "'").c_str()));
    }
};

TEST_F(DoorPage, RingsForThePageTimeAndLogsThePage) {
    door_test_begin("");
    snprintf(od_control.page_log_path, sizeof od_control.page_log_path, "%s", "pages.log");
    snprintf(od_control.user_name, sizeof od_control.user_name, "%s", "Ada Lovelace");
    od_control.node = 4;
    od_control.page_seconds = 15;
    od_page();
    std::string expected = "Paging the sysop...";
    // One bell and dot for each second of page_seconds; the virtual clock makes the 15 seconds
    // pass at once.
    for (int i = 0; i < 15; i++)
        expected += "\a.";
    EXPECT_EQ(expected, door_test_output());
    std::ifstream log("pages.log");
    std::stringstream text;
    text << log.rdbuf();
    // Searches for the end of the line only, since it begins with the current date and time.
    EXPECT_NE(std::string::npos, text.str().find("node 4: Ada Lovelace is paging the sysop\n"));
    EXPECT_NE(0, od_carrier());   // ringing out is no hang-up
}

TEST_F(DoorPage, AKeyEndsTheRingingAndIsUsedUp) {
    door_test_begin("\x1b[Ax");
    od_control.page_seconds = 15;
    od_page();
    // od_page rings before it looks for a key, so a key typed beforehand still leaves exactly one
    // ring.
    EXPECT_EQ(std::string("Paging the sysop...\a."), door_test_output());
    EXPECT_EQ('x', od_get_key(1));   // the whole cursor key was used up
}

TEST_F(DoorPage, AnEventEndsTheRingingAndIsLeftForTheGame) {
    door_test_begin("");
    od_control.page_seconds = 15;
    od_control.time_left = 6;
    // 6 minutes less 61 seconds leaves 4:59, so the warning is due at the first check. od_page
    // only looks at it, and the next read reports it.
    door_test_advance_ms(MINUTE + 1000);
    od_page();
    EXPECT_EQ(DOOR_EVENT_TIME_LOW, od_get_key(0));
}

}  // namespace
