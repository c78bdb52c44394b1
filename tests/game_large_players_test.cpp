// A board whose market.plr has grown past 4 GiB: the game as a board starts it, on a sparse
// file whose holes read as records of nobody.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "common/sparse_players.h"
#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;

// A known caller whose record lies past the 4 GiB mark is found at start-up, his trade is
// saved in his own record at the end (nothing appended, nothing logged), and the top ten
// lists him and the caller past the 2 GiB mark.
TEST(GameLargePlayerFile, ACallerPastFourGiBKeepsHisTradeAndIsRanked) {
    const char *base = hole_friendly_dir();
    if (base == nullptr)
        GTEST_SKIP() << "no tmpfs here to read 4 GiB of holes quickly";
    GameDir dir(base);
    Market image = game::built_in_market(game::today_text());
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    const int64_t past_2 = record_below(MARK_2_GIB) + PLAYER_FILE_SIZE;
    const int64_t past_4 = record_below(MARK_4_GIB) + PLAYER_FILE_SIZE;
    const std::string players = dir.file("market.plr");
    ASSERT_EQ(0, put_player_at(players.c_str(), past_2, game::player_record("PAST TWO", image, 777)));
    ASSERT_EQ(0, put_player_at(players.c_str(), past_4, game::player_record("PAST FOUR", image, 1000)));

    Play p(game::remote_options(dir, "Past Four"));
    ASSERT_TRUE(p.known_to_main_menu());
    ASSERT_TRUE(p.to_buy_quantity(1, 1));
    p.type("3\r");
    ASSERT_TRUE(p.answer("Press [ENTER] to continue...", "\r"));
    ASSERT_TRUE(p.await("Current cash: "));
    p.choose(6);
    ASSERT_TRUE(p.await("MAIN COMMAND MENU"));
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(0, p.wait_for_exit());

    Player stored;
    ASSERT_EQ(0, get_player_at(players.c_str(), past_4, &stored));
    EXPECT_STREQ("PAST FOUR", stored.name);
    EXPECT_EQ(3, stored.holdings[1].held[COMMON]);
    EXPECT_EQ(1000 - 3 * 75, stored.cash);
    struct stat status;
    ASSERT_EQ(0, stat(players.c_str(), &status));
    EXPECT_EQ(past_4 + PLAYER_FILE_SIZE, (int64_t)status.st_size);
    EXPECT_EQ("", dir.read("market.err"));
    std::string bulletin = dir.read("market.bul");
    EXPECT_NE(std::string::npos, bulletin.find("\n       PAST FOUR ")) << bulletin;
    EXPECT_NE(std::string::npos, bulletin.find("\n       PAST TWO ")) << bulletin;
}

}  // namespace
