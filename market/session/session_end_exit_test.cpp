// The whole session end, in a child process: it always exits.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "common/market_file.h"
#include "door/door_test_io.h"
#include "door/opendoor.h"
#include "market/screens/session_exit.h"
#include "market/screens/session_state.h"
#include "market/session/config.h"
#include "market/session/session_test_support.h"

namespace {

// What the caller was sent, kept in a file when the child exits.
void keep_output_at_exit() {
    // Registered inside the child, because end_session never returns there: std::exit runs this
    // handler, and the parent then reads caller.out. A child that skips this call leaves no output
    // to look at.
    std::atexit([] { write_whole_file("caller.out", door_test_output()); });
}

// Sets up a new player's session about to end. What the child changes in memory is lost with it,
// so the tests judge the end by its exit code and the files it leaves.
class SessionEnd : public ::testing::Test {
protected:
    void SetUp() override {
        reset_session_state("John Doe");
        write_players({make_player("ANN", 700)});
        player = make_player("John Doe", 0);
        player_position = PLAYER_FILE_SIZE;   // a new player, after ANN
        // Start and current worth differ, 2000 against 2500, so the summary can't pass with the
        // two mixed up.
        starting_cash = 2000;
        starting_worth = 2000;
        player.cash = 2500;
        market_loaded = 1;
        player_loaded = 1;
        session_start = 3600;
    }
    SessionWorkDir dir_;
};

// The goodbye is shown even when the session is refused; only the booking, the summary and the
// saving are skipped. The player file must stay the same byte for byte.
TEST_F(SessionEnd, ARefusedSessionSavesNothingAndExitsWithOne) {
    std::string players = read_whole_file("market.plr");
    EXPECT_EXIT(
        {
            door_test_begin("");
            od_control.remote = 1;
            keep_output_at_exit();
            end_session(SESSION_REFUSED);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_FALSE(file_exists("market.dat"));
    EXPECT_FALSE(file_exists("market.bul"));
    EXPECT_EQ(players, read_whole_file("market.plr"));
    std::string out = read_whole_file("caller.out");
    EXPECT_EQ(std::string::npos, out.find("SCORING SUMMARY"));
    EXPECT_NE(std::string::npos, out.find("\x1b[0;37;40m\r\nReturning to BBS....\r\n\r\n"));
}

// The "\r" answers the last prompt. With remote at 0, end_session skips both the bulletin and the
// "Returning to" line, while the save takes place all the same.
TEST_F(SessionEnd, APlayedLocalSessionSavesButLeavesTheBulletinAlone) {
    EXPECT_EXIT(
        {
            door_test_begin("\r");
            od_control.remote = 0;
            keep_output_at_exit();
            end_session(SESSION_PLAYED);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(file_exists("market.dat"));
    EXPECT_FALSE(file_exists("market.bul"));
    std::vector<Player> stored = read_players();
    // The new player was appended: ANN keeps record 0 and John Doe, at position PLAYER_FILE_SIZE,
    // becomes record 1.
    ASSERT_EQ(2u, stored.size());
    EXPECT_STREQ("John Doe", stored[1].name);
    EXPECT_EQ(1, stored[1].calls_today);
    EXPECT_STREQ("Mar 05 2005", stored[1].last_played);
    EXPECT_EQ(2500, stored[1].cash);
    std::string out = read_whole_file("caller.out");
    EXPECT_NE(std::string::npos, out.find("                              SCORING SUMMARY\r\n\r\n"));
    EXPECT_NE(std::string::npos, out.find("John you started with a net worth of 2000.\r\n"));
    EXPECT_NE(std::string::npos, out.find("        Your current net worth is 2500.\r\n"));
    EXPECT_NE(std::string::npos, out.find("                            Press [ENTER] to exit..."));
    EXPECT_EQ(std::string::npos, out.find("Returning to"));
}

// John Doe is not in market.plr when the child starts, so he can be ranked only if the save comes
// before the bulletin. With 2500 against ANN's 700 his line must come first.
TEST_F(SessionEnd, APlayedRemoteSessionRanksEveryoneIntoTheBulletin) {
    std::strcpy(config.bbs_name, "The Board");
    EXPECT_EXIT(
        {
            door_test_begin("");   // the caller has hung up: the last prompt just ends
            od_control.remote = 1;
            keep_output_at_exit();
            end_session(SESSION_PLAYED);
        },
        ::testing::ExitedWithCode(0), "");
    std::string bulletin = read_whole_file("market.bul");
    size_t john = bulletin.find("       John Doe            2500\n");
    size_t ann = bulletin.find("       ANN             700\n");
    EXPECT_NE(std::string::npos, john);
    EXPECT_NE(std::string::npos, ann);
    EXPECT_LT(john, ann);
    EXPECT_NE(std::string::npos, read_whole_file("caller.out").find("Returning to The Board....\r\n\r\n"));
}

// The status is SESSION_PLAYED, so the whole played path runs; with both loaded flags at 0 it must
// still create no market.dat and leave the player file as it was.
TEST_F(SessionEnd, AHangUpBeforeAnythingWasLoadedWritesNothing) {
    market_loaded = 0;
    player_loaded = 0;
    std::string players = read_whole_file("market.plr");
    EXPECT_EXIT(
        {
            door_test_begin("");
            od_control.remote = 0;
            end_session(SESSION_PLAYED);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(file_exists("market.dat"));
    EXPECT_EQ(players, read_whole_file("market.plr"));
}

// The name is printed up to its first blank, so "John Doe" becomes "John". Graphics mode 2 also
// picks the colour sequences expected before the heading and the name.
TEST_F(SessionEnd, TheSummaryShowsOnlyTheFirstName) {
    player.graphics_mode = 2;
    EXPECT_EXIT(
        {
            door_test_begin("");
            od_control.remote = 0;
            keep_output_at_exit();
            end_session(SESSION_PLAYED);
        },
        ::testing::ExitedWithCode(0), "");
    std::string out = read_whole_file("caller.out");
    EXPECT_NE(std::string::npos, out.find("\x1b[1;37;40m                              SCORING SUMMARY"));
    EXPECT_NE(std::string::npos,
              out.find("        \x1b[1;32;40mJohn you started with a net worth of 2000.\r\n"));
}

}  // namespace
