// A session that runs across midnight while a caller on another node starts the new day:
// the late session books its time across midnight, keeps the moved market as the other node
// left it, and its player gets the new day's events once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;

enum { IGM = 0 };

kit::SessionOptions at_clock(const GameDir &dir, const std::string &name, int node,
                             const std::string &clock) {
    kit::SessionOptions o = game::remote_options(dir, name, node);
    o.faketime = "@" + clock;
    o.env = {"TZ=UTC"};
    return o;
}

TEST(GameMidnight, ASessionAcrossMidnightBooksItsTimeAndKeepsTheNewDaysMarket) {
    GameDir dir;
    Market image = game::built_in_market("Dec 01 2026");
    image.companies[IGM].split_price = 1;   // IGM splits at the next daily update
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    Player owl = game::player_record("NIGHT OWL", image, 1000);
    game::set_text(owl.last_played, DATE_SIZE, "Nov 30 2026");
    owl.holdings[IGM].held[COMMON] = 10;
    Player bird = game::player_record("EARLY BIRD", image, 2000);
    bird.holdings[IGM].held[COMMON] = 4;
    ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"), {owl, bird}));

    // node 1 signs on three seconds before midnight
    auto started = std::chrono::steady_clock::now();
    Play late(at_clock(dir, "Night Owl", 1, "2026-12-01 23:59:57"));
    ASSERT_TRUE(late.known_to_main_menu());
    EXPECT_EQ("  Current cash: $1000", late.prompt_line());

    // node 2 signs on after midnight: the daily update moves the market to December 2
    {
        Play early(at_clock(dir, "Early Bird", 2, "2026-12-02 00:00:30"));
        ASSERT_TRUE(early.start());
        ASSERT_TRUE(early.answer("Press [ENTER] to continue...", "\r"));
        ASSERT_TRUE(early.await("KIT TITLE SCREEN"));
        ASSERT_TRUE(early.await("Press [ENTER] to continue..."));
        ASSERT_TRUE(early.title_to_main_menu());
        EXPECT_EQ("      8/", early.screen().text_at(32, IGM + 2, 8));   // split: 4 became 8
        ASSERT_TRUE(early.quit());
        EXPECT_EQ(0, early.wait_for_exit());
    }
    std::string moved = dir.read("market.dat");
    Market stored;
    ASSERT_TRUE(game::read_market_file(dir.file("market.dat"), &stored));
    ASSERT_EQ("Dec 02 2026", game::date_of(stored.last_update));
    ASSERT_EQ(4000000, stored.companies[IGM].total[COMMON]);

    // node 1 quits once its clock has passed midnight too
    while (std::chrono::steady_clock::now() - started < std::chrono::milliseconds(4500))
        late.session().pause(100);
    ASSERT_TRUE(late.quit());
    EXPECT_EQ(0, late.wait_for_exit());

    // the market of the day before is not written over the new day's
    EXPECT_EQ(moved, dir.read("market.dat"));

    std::vector<Player> players = game::read_players_file(dir.file("market.plr"));
    ASSERT_EQ(2u, players.size());
    Player after = game::find_player(players, "NIGHT OWL");
    EXPECT_EQ("Dec 01 2026", game::date_of(after.last_played));   // the session's own day
    EXPECT_GE(after.time_used, 3);                                // 23:59:57 to past midnight
    EXPECT_LT(after.time_used, 120);
    EXPECT_EQ(1, after.calls_today);
    EXPECT_EQ(20, after.holdings[IGM].held[COMMON]);              // the split, once
    EXPECT_EQ(1, after.holdings[IGM].split_count);                // and reported next time
    EXPECT_EQ(1000, after.cash);
    Player other = game::find_player(players, "EARLY BIRD");
    EXPECT_EQ(8, other.holdings[IGM].held[COMMON]);
    EXPECT_EQ(2000, other.cash);
}

}  // namespace
