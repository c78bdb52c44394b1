// A busy board's market.plr: 10,000 players, the caller the last of them. A returning caller
// is found with his record; the first caller of a new day, whose start-up moves the market
// and rewrites every record, keeps them all. The caller answers every prompt at once. (How
// long these start-ups take, against a reference door, is vtx_limit_bench's to measure.)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;

constexpr int PLAYERS = 10000;

struct Day {
    const char *what;
    int market_days_back;   // 0: the market moved today already; 1: this caller moves it
};

const Day DAYS[] = {
    {"returning player, market current", 0},
    {"first caller of a new day", 1},
};

TEST(GameManyPlayers, TheLastOfTenThousandIsFoundAndANewDayKeepsEveryRecord) {
    for (const Day &day : DAYS) {
        SCOPED_TRACE(day.what);
        GameDir dir;
        Market image = game::built_in_market(game::today_text(day.market_days_back));
        ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
        std::vector<Player> players;
        players.reserve(PLAYERS);
        for (int i = 0; i < PLAYERS; i++) {
            char name[32];
            snprintf(name, sizeof name, "PLAYER %05d", i);
            players.push_back(game::player_record(name, image, 1000 + i));
            players.back().net_worth = 1000 + i;
        }
        ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"), players));

        Play p(game::remote_options(dir, "Player 09999"));
        ASSERT_TRUE(p.start());
        ASSERT_TRUE(p.await("Press [ENTER] to continue...", 8000, false));
        p.type("\r");
        ASSERT_TRUE(p.await("KIT TITLE SCREEN", 30000, false));
        ASSERT_TRUE(p.await("Press [ENTER] to continue...", 8000, false));
        p.type("\r");
        ASSERT_TRUE(p.await("Press [ENTER] to continue...", 8000, false));   // the price changes
        p.type("\r");
        ASSERT_TRUE(p.await("Current cash: ", 8000, false));
        p.session().settle();
        EXPECT_EQ("  Current cash: $10999", p.prompt_line());
        p.session().kill();

        // the daily rewrite keeps everyone: all played two days ago
        std::vector<Player> after = game::read_players_file(dir.file("market.plr"));
        ASSERT_EQ((size_t)PLAYERS, after.size());
        const Player &last = after.back();
        EXPECT_EQ("PLAYER 09999", std::string(last.name, strnlen(last.name, NAME_SIZE)));
        Market moved;
        ASSERT_TRUE(game::read_market_file(dir.file("market.dat"), &moved));   // moved today
        EXPECT_EQ(game::today_text(),
                  std::string(moved.last_update, strnlen(moved.last_update, DATE_SIZE)));
    }
}

}   // namespace
