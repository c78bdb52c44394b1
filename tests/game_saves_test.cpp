// The saves of a session's end when the files are not simply there for the taking: held for a
// moment by another copy, held all through the start-up, or no longer writable.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/fixtures/game_fixture.h"

namespace {

using game::FileLock;
using game::GameDir;
using game::Play;

class GameSaves : public ::testing::Test {
protected:
    void SetUp() override {
        image_ = game::built_in_market(game::today_text());
        ASSERT_EQ(0, game::write_market_file(dir_.file("market.dat"), image_));
        other_ = game::player_record("OTHER PLAYER", image_, 777);
        caller_ = game::player_record("SAVED PLAYER", image_, 1000);
        ASSERT_EQ(0, game::write_players_file(dir_.file("market.plr"), {other_, caller_}));
    }

    // Buys 3 LST common in the session (3 x 75 = 225).
    ::testing::AssertionResult buy_three(Play &p) {
        ::testing::AssertionResult r = p.to_buy_quantity(1, 1);
        if (!r) return r;
        p.type("3\r");
        if (!(r = p.answer("Press [ENTER] to continue...", "\r"))) return r;
        if (!(r = p.await("Current cash: "))) return r;
        p.choose(6);
        return p.await("MAIN COMMAND MENU");
    }

    std::vector<Player> players() { return game::read_players_file(dir_.file("market.plr")); }

    GameDir dir_;
    Market image_;
    Player other_, caller_;
};

// Another copy reading or saving holds market.dat or market.plr for a moment: the end of
// the session waits for it instead of dropping the save.
TEST_F(GameSaves, FilesHeldForAMomentAtTheEndAreStillSaved) {
    Play p(game::remote_options(dir_, "Saved Player"));
    ASSERT_TRUE(p.known_to_main_menu());
    ASSERT_TRUE(buy_three(p));
    p.choose(6);
    ASSERT_TRUE(p.await("Sure you want to quit (Y/[N]): "));
    {
        FileLock market_lock(dir_.file("market.dat"));
        FileLock players_lock(dir_.file("market.plr"));
        ASSERT_TRUE(market_lock.held());
        ASSERT_TRUE(players_lock.held());
        p.type("Y\r");
        p.session().pause(1200);
    }
    ASSERT_TRUE(p.answer("Press [ENTER] to exit...", "\r"));
    EXPECT_EQ(0, p.wait_for_exit());

    std::vector<Player> after = players();
    ASSERT_EQ(2u, after.size());
    EXPECT_EQ(777, after[0].cash);
    EXPECT_EQ(1000 - 225, after[1].cash);
    EXPECT_EQ(3, after[1].holdings[1].held[COMMON]);
    Market m;
    ASSERT_TRUE(game::read_market_file(dir_.file("market.dat"), &m));
    EXPECT_EQ(image_.companies[1].available[COMMON] - 3, m.companies[1].available[COMMON]);
    EXPECT_EQ(std::string::npos, dir_.read("market.err").find("Can't save")) << dir_.read("market.err");
}

// A player file that could not be read at start-up was never searched: the session plays
// on, but whatever record it would write could land on another player's.
TEST_F(GameSaves, APlayerFileHeldThroughTheStartUpIsNotWrittenAtTheEnd) {
    std::string before = dir_.read("market.plr");
    Play p(game::remote_options(dir_, "Saved Player"));
    {
        FileLock players_lock(dir_.file("market.plr"));
        ASSERT_TRUE(players_lock.held());
        ASSERT_TRUE(p.known_to_title("KIT TITLE SCREEN PLAIN"));
    }
    ASSERT_TRUE(p.title_to_main_menu());
    EXPECT_EQ("  Current cash: $0", p.prompt_line());   // no record: nothing to play with
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(0, p.wait_for_exit());
    EXPECT_EQ(before, dir_.read("market.plr"));
}

// A save that fails is written down in market.err; the session still ends as played.
TEST_F(GameSaves, SavesThatFailAreLogged) {
    Play p(game::remote_options(dir_, "Saved Player"));
    ASSERT_TRUE(p.known_to_main_menu());
    ASSERT_TRUE(buy_three(p));
    // the sysop's mistake: both files replaced by directories while the caller plays
    for (const char *name : {"market.dat", "market.plr"}) {
        ASSERT_EQ(0, unlink(dir_.file(name).c_str()));
        ASSERT_EQ(0, mkdir(dir_.file(name).c_str(), 0700));
    }
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(0, p.wait_for_exit(15000));
    std::string log = dir_.read("market.err");
    EXPECT_NE(std::string::npos, log.find("Error - Can't save market info file (market.dat).")) << log;
    EXPECT_NE(std::string::npos, log.find("Error - Can't save player file (market.plr).")) << log;
}

}  // namespace
