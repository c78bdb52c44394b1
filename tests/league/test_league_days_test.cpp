// A test league on loopback over several league days: a coordinator and three boards, each
// with its own binkd, the days published by the real marketctl and carried by binkd, callers
// trading in real sessions on every board. alpha and beta import from binkd's exec hook;
// gamma has no hook, so its callers' sessions apply its days. Every day each board holds
// the coordinator's market, its units balance, and its players are what the one-board
// rewrite makes of them. beta's binkd is down for three days while gamma has no caller:
// both catch up in order, beta from the hook once binkd runs again, gamma at its next session.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/league/test_league.h"

namespace {

using kit::TestLeague;

enum { ALPHA = 1, BETA = 2, GAMMA = 3 };
constexpr int DAYS = 7;
constexpr int DOWN_FROM = 4, DOWN_TO = 6;   // beta's binkd stopped, gamma without a caller

// What a board's players must be once it has applied up to a day: the one-board rewrite of
// its market.plr as it stood before, day after day, each day with its own date as today and
// the day before's as the previous update.
struct Expected {
    std::string players;   // market.plr when the board last caught up
    int day = 0;           // the day it had then
    std::string date;      // that day's date (the board's first market's before day 1)
};

// The companies that issue common stock, each traded on some day.
const int COMMONS[] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11};
int common(int i) {
    return COMMONS[i % 10];
}

// Each caller may trade once a day: day n's caller on every board.
std::string caller(int n) {
    return "Caller " + std::to_string(n);
}

std::string rewritten(TestLeague &t, const Expected &from, int to) {
    std::string players = from.players, previous = from.date;
    for (int n = from.day + 1; n <= to; n++) {
        LeagueDay day = t.coordinator_day(n);
        players = kit::one_board_rewrite(players, day.market, day.date, previous);
        previous = day.date;
    }
    return players;
}

TEST(TestLeague, EveryBoardHoldsTheLeaguesMarketAndTheOneBoardRewriteEveryDay) {
    TestLeague t({"alpha", "beta", "gamma"}, {true, true, false});
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(0, t.start());
    std::map<int, Expected> expected;
    for (int b = ALPHA; b <= GAMMA; b++)
        expected[b] = {t.game(b).read("market.plr"), 0, t.date(0)};
    auto caught_up = [&](int b, int day) {
        EXPECT_EQ(rewritten(t, expected[b], day), t.game(b).read("market.plr"))
            << t.tag(b) << " after day " << day;
    };
    int splits = 0, crashes = 0;
    for (int n = 1; n <= DAYS; n++) {
        SCOPED_TRACE("day " + std::to_string(n));
        bool down = n >= DOWN_FROM && n <= DOWN_TO;
        if (n == DOWN_FROM) {
            ASSERT_EQ(0, t.net().stop(BETA));
        }
        ASSERT_EQ(0, t.publish(t.date(n)));
        if (n == DOWN_TO + 1) {   // the day after the stretch: beta's binkd runs again
            ASSERT_EQ(0, t.net().start(BETA));
        }
        const Market &league = t.coordinator_day(n).market;
        for (const Company &c : league.companies) {
            splits += c.split_flag;
            for (int kind = 0; kind < KIND_COUNT; kind++)
                crashes += c.crash_flag[kind];
        }

        for (int b : {ALPHA, BETA}) {
            if (b == BETA && down) {
                EXPECT_EQ(DOWN_FROM - 1, t.applied_day(b)) << "beta's binkd is down";
                continue;
            }
            ASSERT_TRUE(t.wait_for_day(b, n)) << t.tag(b) << " has " << t.applied_day(b);
            caught_up(b, n);
        }
        if (!down) {
            // gamma's caller signs on once every day since its last is in the inbox (binkd
            // gives a file its name when it is whole): the start applies them all.
            std::string inbox = t.net().inbox(GAMMA, kit::BINKD_COORDINATOR);
            for (int d = t.applied_day(GAMMA) + 1; d <= n; d++)
                ASSERT_TRUE(kit::wait_for_path(inbox + "/" + t.day_file_name(GAMMA, d),
                                               kit::LEAGUE_ARRIVE_MS))
                    << "day " << d;
            ASSERT_TRUE(kit::play_session(t.game(GAMMA), caller(n), common(n), common(n + 5),
                                          [&] { caught_up(GAMMA, n); }));
        }
        for (int b = ALPHA; b <= GAMMA; b++) {
            int day = b != ALPHA && down ? DOWN_FROM - 1 : n;
            EXPECT_TRUE(t.market_is_day(b, day));
        }
        // The day's callers on alpha and beta trade after the day came.
        for (int b : {ALPHA, BETA})
            if (!(b == BETA && down) && n % 2 == b % 2) {
                ASSERT_TRUE(kit::play_session(t.game(b), caller(n), common(n + 2), common(n)));
            }
        for (int b = ALPHA; b <= GAMMA; b++)
            if (!((b == BETA || b == GAMMA) && down))
                expected[b] = {t.game(b).read("market.plr"), n, t.coordinator_day(n).date};
    }
    for (int b = ALPHA; b <= GAMMA; b++) {
        EXPECT_EQ(DAYS, (int)kit::folder_names(t.game(b).file("league/days")).size()) << t.tag(b);
        EXPECT_EQ(std::vector<std::string>(), kit::folder_names(t.game(b).file("league/bad")));
    }
    // gamma's one session after the stretch applied the days in order.
    std::string log = t.game(GAMMA).read("market.log");
    size_t at = 0;
    for (int n = 1; n <= DAYS; n++) {
        at = log.find("league: applied day " + std::to_string(n) + " of season 1", at);
        ASSERT_NE(std::string::npos, at) << "day " << n << "\n" << log;
    }
    std::printf("test league: %d days, %d splits, %d crashes\n", DAYS, splits, crashes);
}

}   // namespace
