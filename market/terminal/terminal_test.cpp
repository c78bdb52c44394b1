/*
 * Drives the terminal functions against a door with a scripted caller: door_test_begin takes the
 * bytes the caller types, and door_test_output gives back what was sent to the screen. Once a
 * blocking read finds the script used up, the caller counts as hung up, so reading on yields
 * KEY_NO_CARRIER or, in line input, "~NO_CARRIER". The key parked by key_waiting and the
 * od_control settings are state shared between calls, so the tests begin a session first and
 * change od_control after that.
 */
#include "market/terminal/terminal.h"

#include <gtest/gtest.h>

#include <string>

#include "door/door_test_io.h"
#include "door/opendoor.h"

namespace {

class Terminal : public ::testing::Test {
protected:
    // Runs even when an ASSERT leaves the test early, so a session does not stay open for the next
    // test.
    void TearDown() override { door_test_end(); }
};

TEST_F(Terminal, PutTextTurnsEachBackspaceIntoAnErasure) {
    door_test_begin("");
    EXPECT_EQ(0, put_text("A\bB"));
    // A bare backspace only moves the cursor; the blank overwrites the character and the second
    // backspace steps back onto the freed cell.
    EXPECT_EQ(std::string("A\b \bB"), door_test_output());
}

TEST_F(Terminal, PutTextFormatsArgumentsAndSendsRecordTextsAsIs) {
    door_test_begin("");
    put_text("%s|%5ld|%-3d|", "100%\b", (long)42, 7);
    // The percent sign comes from an argument, so it is not taken as a format. The backspace in
    // that argument is still expanded, which shows that the expansion works on the formatted text.
    EXPECT_EQ(std::string("100%\b \b|   42|7  |"), door_test_output());
}

TEST_F(Terminal, PutTextOfAnEmptyTextSendsNothing) {
    door_test_begin("");
    EXPECT_EQ(0, put_text("%s", ""));
    EXPECT_EQ(std::string(), door_test_output());
}

TEST_F(Terminal, PutTextLongerThanAnyFixedBufferArrivesWhole) {
    door_test_begin("");
    std::string text(5000, 'x');
    text[4000] = '\b';
    put_text("%s", text.c_str());
    // The first 4001 characters end with the backspace at index 4000; the added blank and
    // backspace complete its erasure, and the remaining 999 follow, 5002 bytes in all.
    std::string expected = text.substr(0, 4001) + " \b" + text.substr(4001);
    EXPECT_EQ(expected, door_test_output());
}

TEST_F(Terminal, PutTextIsOneDoorCallSoOneWrite) {
    door_test_begin("");
    long before = od_write_calls();
    put_text("%s", "one");
    put_text("%s", "two");
    EXPECT_EQ(std::string("onetwo"), door_test_output());
    EXPECT_EQ(before + 1, od_write_calls());   // collected, then written once
}

TEST_F(Terminal, PutCharErasesAfterABackspace) {
    door_test_begin("");
    put_char('x');
    put_char('\b');
    EXPECT_EQ(std::string("x\b \b"), door_test_output());
}

TEST_F(Terminal, EraseCharsSendsOneErasurePerCharacter) {
    door_test_begin("");
    erase_chars(0);
    EXPECT_EQ(std::string(), door_test_output());
    erase_chars(70);
    std::string expected;
    for (int i = 0; i < 70; i++)
        expected += "\b \b";
    EXPECT_EQ(expected, door_test_output());
}

TEST_F(Terminal, SetCursorCountsFromZeroTheDoorFromOne) {
    door_test_begin("");
    set_cursor(0, 23);
    set_cursor(79, 0);
    // set_cursor takes the column first, the escape sequence the row first: (0, 23) becomes row
    // 24, column 1, and (79, 0) row 1, column 80.
    EXPECT_EQ(std::string("\x1b[24;1H\x1b[1;80H"), door_test_output());
}

TEST_F(Terminal, ClearScreenAndLine) {
    door_test_begin("");
    clear_screen();
    clear_line();
    EXPECT_EQ(std::string("\x1b[2J\x1b[H\x1b[K"), door_test_output());
}

TEST_F(Terminal, SleepSecondsGoesToTheDoorInMilliseconds) {
    door_test_begin("");
    sleep_seconds(5);
    sleep_seconds(3);
    EXPECT_EQ(8000, door_test_slept_ms());
}

TEST_F(Terminal, KeyWaitingTwiceKeepsTheFirstKey) {
    door_test_begin("ab");
    EXPECT_EQ(1, key_waiting());
    // Finding out whether a key waits takes it from the door, so it is parked. A second call has
    // to answer from the parked key; reading again would lose the 'a'.
    EXPECT_EQ(1, key_waiting());
    EXPECT_EQ('a', get_key());
    EXPECT_EQ('b', get_key());
}

TEST_F(Terminal, KeyWaitingWithNothingTypedIsNoKeyAndNoHangUp) {
    door_test_begin("");
    EXPECT_EQ(0, key_waiting());
    // Polling must not count as a hang-up, unlike a get_key that finds nothing typed.
    EXPECT_NE(0, od_carrier());
}

TEST_F(Terminal, KeyWaitingAfterTheCallerHungUpParksTheCarrierEvent) {
    door_test_begin("");
    EXPECT_EQ(KEY_NO_CARRIER, get_key());
    // The hang-up itself counts as something to read, so a loop polling key_waiting gets to see
    // it.
    EXPECT_EQ(1, key_waiting());
    EXPECT_EQ(KEY_NO_CARRIER, get_menu_key());
}

TEST_F(Terminal, ParkedKeyGoesToTheMenuReader) {
    door_test_begin("q");
    ASSERT_EQ(1, key_waiting());
    EXPECT_EQ('q', get_menu_key());
}

TEST_F(Terminal, ParkedKeyOfAnEarlierSessionIsForgotten) {
    door_test_begin("z");
    ASSERT_EQ(1, key_waiting());
    // A new session begins while 'z' is still parked; it must not turn up as the new caller's
    // first key.
    door_test_begin("y");
    EXPECT_EQ('y', get_key());
}

TEST_F(Terminal, EventBytesAreNegativeKeyValues) {
    door_test_begin("");
    od_control.time_left = 4;   // under five minutes from the start
    EXPECT_EQ(KEY_TIME_WARNING, get_key());
    od_control.time_left = 0;
    EXPECT_EQ(KEY_TIMEOUT, get_menu_key());
    // Takes the time limit out of play, so that the next event can only come from the idle caller.
    od_control.time_left = 100;
    od_control.inactivity_seconds = 10;
    // 10000 ms is exactly the 10 seconds allowed: reaching the limit is enough.
    door_test_advance_ms(10000);
    EXPECT_EQ(KEY_NOT_ACTIVE, get_key());
    od_control.inactivity_seconds = 0;   // else still idle: the event again
    EXPECT_EQ(KEY_NO_CARRIER, get_key());
}

TEST_F(Terminal, CodePageKeysAreNegativeButNotEvents) {
    door_test_begin("\x84");
    // 0x84 is 132, so the key arrives as -124. Code that looks for events has to compare with the
    // KEY_ values, not test for a negative key.
    EXPECT_EQ(0x84 - 256, get_key());
}

TEST_F(Terminal, MenuKeyTurnsCursorSequencesIntoScanCodes) {
    // Up, Down, Home, End, Page Up and Page Down come in several terminal dialects, with "[" or
    // "O" after the escape and with or without a closing "~".
    door_test_begin("\x1b[A\x1b[B\x1bOH\x1b[4~\x1b[5~\x1b[U\x1b[C" "x\r");
    EXPECT_EQ(72, get_menu_key());
    EXPECT_EQ(80, get_menu_key());
    EXPECT_EQ(71, get_menu_key());
    EXPECT_EQ(79, get_menu_key());
    EXPECT_EQ(73, get_menu_key());
    EXPECT_EQ(81, get_menu_key());
    EXPECT_EQ('x', get_menu_key());   // Right is dropped
    EXPECT_EQ('\r', get_menu_key());
    EXPECT_EQ(KEY_NO_CARRIER, get_menu_key());
}

TEST_F(Terminal, MenuKeyGivesALoneEscape) {
    door_test_begin("\x1b");
    EXPECT_EQ(27, get_menu_key());
}

TEST_F(Terminal, GetKeyWithCarrierChecksOnReportsALostCarrierAtOnce) {
    door_test_begin("x");
    ASSERT_EQ(1, key_waiting());      // 'x' parked
    EXPECT_EQ(255, od_get_key(1));    // nothing more typed: the caller is gone
    // With the checks on, the lost carrier wins over the key still parked; the next test turns
    // them off and gets the key.
    od_control.carrier_check_off = 0;
    EXPECT_EQ(KEY_NO_CARRIER, get_key());
}

TEST_F(Terminal, GetKeyWithCarrierChecksOffTakesTheParkedKey) {
    door_test_begin("x");
    ASSERT_EQ(1, key_waiting());
    EXPECT_EQ(255, od_get_key(1));
    od_control.carrier_check_off = 1;
    EXPECT_EQ('x', get_key());
}

TEST_F(Terminal, TypedBytesThatLookLikeEventsAreNeverEvents) {
    // 255 is also what od_get_key returns for a lost carrier, so the value alone cannot tell a
    // typed byte from an event. Here the high bytes and the control byte are dropped and only "ab"
    // is kept.
    door_test_begin("\xff\xff\xfd\xfc" "ab\xfe\xff\xfb\x01\r");
    char line[LINE_BUFFER_SIZE];
    input_line(line);
    EXPECT_STREQ("ab", line);
}

// --- input_line

TEST_F(Terminal, InputLineEchoesAndEndsAtEnter) {
    door_test_begin("abc\r\n");
    char line[LINE_BUFFER_SIZE];
    input_line(line);
    EXPECT_STREQ("abc", line);
    EXPECT_EQ(std::string("abc"), door_test_output());   // the Enter is not echoed
    // Had the line feed been left behind, this would return it instead.
    EXPECT_EQ(KEY_NO_CARRIER, get_key());                // CR LF was one Enter
}

TEST_F(Terminal, InputLineEndsAtALineFeedToo) {
    door_test_begin("12\n");
    char line[LINE_BUFFER_SIZE];
    input_line(line);
    EXPECT_STREQ("12", line);
}

TEST_F(Terminal, InputLineBackspaceEditsButNotPastTheStart) {
    // Both backspace codes are tried, each first on an empty line, where it must neither edit nor
    // echo. The literals are split because "a" and "b" would otherwise be read as further hex
    // digits.
    const char *keys[] = {"\bab\bc\r", "\x7f" "ab\x7f" "c\r"};
    for (const char *k : keys) {
        door_test_begin(k);
        char line[LINE_BUFFER_SIZE];
        input_line(line);
        EXPECT_STREQ("ac", line) << k;
        EXPECT_EQ(std::string("ab\b \bc"), door_test_output()) << k;
    }
}

TEST_F(Terminal, InputLineEventReplacesWhateverWasTyped) {
    const struct {
        int time_left;
        const char *marker;
    } cases[] = {
        {4, "~TIME_WARNING"},
        {0, "~TIMEOUT"},
    };
    for (const auto &c : cases) {
        door_test_begin("abc");
        char line[LINE_BUFFER_SIZE];
        // Takes one key while time remains, so "bc" is still waiting when the time drops; the
        // event has to come before those keys.
        EXPECT_EQ('a', get_key());
        od_control.time_left = (int16_t)c.time_left;
        input_line(line);
        EXPECT_STREQ(c.marker, line);
    }
    door_test_begin("typed");
    char line[LINE_BUFFER_SIZE];
    input_line(line);
    EXPECT_STREQ("~NO_CARRIER", line);
    door_test_begin("");
    od_control.inactivity_seconds = 200;
    door_test_advance_ms(200000);
    input_line(line);
    EXPECT_STREQ("~NOT_ACTIVE", line);
}

TEST_F(Terminal, InputLineKeepsAtMost255CharactersAndIgnoresTheRest) {
    std::string keys(300, 'k');
    // Of the 300 keys 255 are kept and 45 ignored. The backspace removes a kept one, leaving 254,
    // and "!" fills the freed place.
    keys += "\b!\r";
    door_test_begin(keys);
    char line[LINE_BUFFER_SIZE + 8];
    memset(line, '#', sizeof line);
    input_line(line);
    EXPECT_EQ(std::string(254, 'k') + "!", std::string(line));
    EXPECT_EQ('#', line[LINE_BUFFER_SIZE]);   // nothing written past the buffer
}

// The echo on the last row stops at the last column; what is typed is still kept, and
// Backspace takes back characters beyond the echo without erasing what is shown.
TEST_F(Terminal, InputLineOnTheLastRowEchoesUpToTheLastColumnOnly) {
    // The echo leaves the last column free: a 12-character prompt leaves 79 - 12 = 67. In the
    // second case 70 are typed and 67 shown, so three backspaces change only the line and the
    // fourth also erases on screen. Row 22 has no such limit.
    const struct {
        int row;
        const char *prompt;
        std::string keys;
        std::string line;
        std::string echo;
    } cases[] = {
        {23, "  Quantity: ", std::string(100, 'q') + "\r", std::string(100, 'q'), std::string(67, 'q')},
        {23, "  Quantity: ", std::string(70, 'q') + "\b\b\b\b!\r", std::string(66, 'q') + "!",
         std::string(67, 'q') + "\b \b!"},
        {23, "", std::string(90, 'z') + "\r", std::string(90, 'z'), std::string(79, 'z')},
        {22, "  ", std::string(90, 'w') + "\r", std::string(90, 'w'), std::string(90, 'w')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.size());
        door_test_begin(c.keys);
        set_cursor(0, c.row);
        clear_line();
        // The colour sequence takes no column; if its four bytes counted, the echo would stop at
        // 63 instead of 67.
        put_text(ESC "[0m%s", c.prompt);
        // Leaves only the echo to compare.
        door_test_clear_output();
        char line[LINE_BUFFER_SIZE];
        input_line(line);
        EXPECT_EQ(c.line, std::string(line));
        EXPECT_EQ(c.echo, door_test_output());
        // TearDown calls this again after the last case, so ending a session twice has to be
        // harmless.
        door_test_end();
    }
}

// --- input_field

TEST_F(Terminal, InputFieldReadsAnEditedLine) {
    door_test_begin("12\x7f" "3\r");
    char field[81];
    input_field(field);
    EXPECT_STREQ("13", field);
    // Unlike input_line, input_field answers the Enter with a new line.
    EXPECT_EQ(std::string("12\b \b3\r\n"), door_test_output());
}

TEST_F(Terminal, InputFieldKeepsAtMost80Characters) {
    door_test_begin(std::string(100, 'z') + "\r");
    char field[81 + 8];
    // The marks beyond the 81 bytes (80 characters and the terminator) reveal a write past the
    // field.
    memset(field, '#', sizeof field);
    input_field(field);
    EXPECT_EQ(std::string(80, 'z'), std::string(field));
    EXPECT_EQ('#', field[81]);
}

TEST_F(Terminal, InputFieldReportsEventsAsMarkers) {
    char field[81];
    door_test_begin("ab");
    input_field(field);
    EXPECT_STREQ("~NO_CARRIER", field);
    door_test_begin("");
    od_control.time_left = 3;
    input_field(field);
    EXPECT_STREQ("~TIME_WARNING", field);
}

TEST_F(Terminal, InputFieldWithTheCarrierGoneReadsNothing) {
    door_test_begin("");
    EXPECT_EQ(255, od_get_key(1));
    // Typed after the door has noticed the hang-up: even a complete line with its Enter must not
    // be read any more.
    door_test_type("text\r");
    char field[81];
    input_field(field);
    EXPECT_STREQ("~NO_CARRIER", field);
}

TEST_F(Terminal, DoorPageRingsAndReportsSuccess) {
    door_test_begin("");
    od_control.page_seconds = 3;
    EXPECT_EQ(1, door_page());
    // One bell and one dot for each of the three seconds.
    EXPECT_EQ(std::string("Paging the sysop...\a.\a.\a."), door_test_output());
}

}  // namespace
