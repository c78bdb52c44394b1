/*
 * Puts the cursor tracker at a position, feeds it bytes and checks the echo room, which is 79
 * minus the column on row 23 and -1 elsewhere or when the position is unknown. The expected
 * figures thus pin the column: 75 means column 4. The tracker is one static record tied to the
 * door session, so the fixture opens a session for each test.
 */
#include "market/terminal/cursor_track.h"

#include <gtest/gtest.h>

#include <string>

#include "door/door_test_io.h"

namespace {

class CursorTrack : public ::testing::Test {
protected:
    void SetUp() override { door_test_begin(""); }
    void TearDown() override { door_test_end(); }
};

// Room left on row 23 after positioning at (column, row) and sending text; -1 unknown.
int room_after(int column, int row, const std::string &text) {
    // Positioning leaves the escape-sequence state alone, so a text that stopped inside a sequence
    // would spill into the next case.
    cursor_track_set(column, row);
    cursor_track_feed(text.data(), text.size());
    return cursor_track_echo_room();
}

TEST_F(CursorTrack, FollowsTextAndTheSequencesTheGameSends) {
    // Of 85 glyphs, the 80th leaves the column at 80 and the 81st wraps to column 1; the row stays
    // at 23 and the column ends at 5, room 74.
    const struct {
        int column, row;
        std::string text;
        int room;
    } cases[] = {
        {0, 23, "", 79},
        {0, 23, "\x1b[0m  Sure you want to quit (Y/[N]): ", 46},
        {0, 23, "\x1b[1;37;42m\x1b[K\xC4\xC4\x04\x10", 75},    // attributes, erasing, glyphs
        {5, 23, "ab\b\b\b", 75},
        {5, 23, "abc\r", 79},
        {3, 23, "\t", 71},
        {0, 22, "\r\n  ", 77},
        {0, 20, "\x1b[24;11H", 69},
        {0, 20, "\x1b[24H", 79},
        {0, 23, "\x1b[5C\x1b[2D", 76},
        {0, 23, std::string(79, 'x'), 0},
        {0, 23, std::string(85, 'x'), 74},                  // wrapped and scrolled
        {0, 22, std::string(81, 'x'), 78},                  // wrapped onto row 23
        {0, 22, "", -1},
        {0, 23, "\x1b[s", -1},                                      // a move it cannot follow
        {0, 23, "\x1b" "7", -1},
        {0, 23, "\x1b[?25h", -1},
        {0, 23, "\f", -1},                                          // home: row 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(c.room, room_after(c.column, c.row, c.text));
    }
}

TEST_F(CursorTrack, ASequenceSplitOverTwoPiecesIsFollowed) {
    cursor_track_set(0, 10);
    cursor_track_feed("\x1b[2", 3);
    cursor_track_feed("4;30H", 5);
    EXPECT_EQ(50, cursor_track_echo_room());
}

TEST_F(CursorTrack, OutputItDidNotSeeOrANewSessionMakesItUnknown) {
    cursor_track_set(0, 23);
    cursor_track_lose();
    EXPECT_EQ(-1, cursor_track_echo_room());
    cursor_track_set(0, 23);
    door_test_end();
    door_test_begin("");
    EXPECT_EQ(-1, cursor_track_echo_room());
}

}  // namespace
