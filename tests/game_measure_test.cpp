// Figures of the game's start-up on a busy board, printed for the record: from the process's
// start to the main screen for a returning player with 10,000 players in market.plr, and for
// the first caller of a new day, whose start-up moves the market and rewrites all 10,000
// records. The caller answers every prompt at once. Nothing here asserts on time; a check
// fails only when the session does not do what is measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;
using Clock = std::chrono::steady_clock;

constexpr int PLAYERS = 10000;

long ms_between(Clock::time_point from, Clock::time_point to) {
    return (long)std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

struct StartUp {
    long to_main_ms;      // process start to the main screen
    long lookup_ms;       // Enter at the sign-on to the title screen: market, update, lookup
};

// One board session of the last of PLAYERS players, answered at once, ended at the main menu.
void measure(GameDir &dir, const std::string &market_date, StartUp *figures) {
    Market image = game::built_in_market(market_date);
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

    // each prompt is answered the moment its text arrives
    Play p(game::remote_options(dir, "Player 09999"));
    Clock::time_point start = Clock::now();
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.await("Press [ENTER] to continue...", 8000, false));
    p.type("\r");
    Clock::time_point signed_on = Clock::now();
    ASSERT_TRUE(p.await("KIT TITLE SCREEN", 30000, false));
    Clock::time_point titled = Clock::now();
    ASSERT_TRUE(p.await("Press [ENTER] to continue...", 8000, false));
    p.type("\r");
    ASSERT_TRUE(p.await("Press [ENTER] to continue...", 8000, false));   // the price changes
    p.type("\r");
    ASSERT_TRUE(p.await("Current cash: ", 8000, false));
    Clock::time_point main_screen = Clock::now();
    p.session().settle();
    EXPECT_EQ("  Current cash: $10999", p.prompt_line());
    figures->to_main_ms = ms_between(start, main_screen);
    figures->lookup_ms = ms_between(signed_on, titled);
    p.session().kill();

    // the daily rewrite keeps everyone: all played two days ago
    EXPECT_EQ((size_t)PLAYERS * PLAYER_FILE_SIZE, dir.read("market.plr").size());
}

void report(const char *what, std::vector<StartUp> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const StartUp &a, const StartUp &b) { return a.to_main_ms < b.to_main_ms; });
    const StartUp &median = runs[runs.size() / 2];
    std::printf("[ figures  ] %s, %d players: start to main screen median %ld ms (min %ld, max %ld); "
                "sign-on Enter to title screen %ld ms\n",
                what, PLAYERS, median.to_main_ms, runs.front().to_main_ms, runs.back().to_main_ms,
                median.lookup_ms);
}

TEST(GameMeasure, StartUpWithTenThousandPlayers) {
    std::vector<StartUp> returning, new_day;
    for (int i = 0; i < 3; i++) {
        GameDir dir;
        StartUp figures{};
        measure(dir, game::today_text(), &figures);
        if (HasFatalFailure()) return;
        returning.push_back(figures);
    }
    for (int i = 0; i < 3; i++) {
        GameDir dir;
        StartUp figures{};
        measure(dir, game::today_text(1), &figures);
        if (HasFatalFailure()) return;
        new_day.push_back(figures);
    }
    report("returning player, market current", returning);
    report("first caller of a new day (update and player rewrite)", new_day);
}

}  // namespace
