// A league day on a board's market: the league's prices, the board's own counts carried
// through the day as its own update would carry them.
#include "common/league/league_apply.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "common/default_market.h"
#include "common/market_file.h"

namespace {

// Index of the one company whose counts the cases change; the others keep their default values on
// both sides.
constexpr int CCC = 6;   // options, common and preferred stock

}   // namespace

// Each row gives the board's counts before the day and the league's totals after it, so a split
// row lists league totals already doubled. Where the league has 12000 options against the board's
// 10000, the extra 2000 lift the available 4000 to 6000. Where it has 50000 common against 100000,
// the 10000 available less 50000 would be negative, so 0 is expected.
TEST(LeagueApply, CarriesTheBoardsCountsThroughTheDay) {
    const int32_t M = INT32_MAX;
    const struct {
        const char *what;
        int32_t board_total[3], board_available[3];   // options, common, preferred
        bool split, option_crash, rebirth;
        int32_t league_total[3];
        // In the limit row doubling has to stop at INT32_MAX for totals as well as available
        // counts: preferred goes from 7 to 14 and stays there because both totals are then M. With
        // a board total of 2M the difference would be -M and the result 0.
        int32_t expected[3];
    } cases[] = {
        // clang-format off
        {"a plain day", {10000, 100000, 1000}, {4000, 60000, 500}, false, false, false,
         {10000, 100000, 1000}, {4000, 60000, 500}},
        {"a split doubles every kind", {10000, 100000, 1000}, {4000, 60000, 500}, true, false,
         false, {20000, 200000, 2000}, {8000, 120000, 1000}},
        {"an option crash", {10000, 100000, 1000}, {4000, 60000, 500}, false, true, false,
         {10000, 100000, 1000}, {10000, 60000, 500}},
        {"a split and an option crash", {10000, 100000, 1000}, {4000, 60000, 500}, true, true,
         false, {20000, 200000, 2000}, {20000, 120000, 1000}},
        {"a rebirth gives the built-in counts", {40000, 400000, 4000}, {1, 2, 3}, false, false,
         true, {10000, 100000, 1000}, {10000, 100000, 1000}},
        {"a league with more units brings them in", {10000, 100000, 1000}, {4000, 60000, 500},
         false, false, false, {12000, 150000, 1000}, {6000, 110000, 500}},
        {"a league with fewer units than the board's players hold", {10000, 100000, 1000},
         {4000, 10000, 500}, false, false, false, {10000, 50000, 1000}, {4000, 0, 500}},
        {"counts at the int32 limit split", {M, M - 1, M}, {M - 1, M - 2, 7}, true, false, false,
         {M, M, M}, {M, M, 14}},
        {"more available than issued", {10000, 100000, 1000}, {20000, 60000, 500}, false, false,
         false, {10000, 100000, 1000}, {10000, 60000, 500}},
        // clang-format on
    };
    for (const auto &c : cases) {
        set_default_market();
        Market board = market, day = market;
        Company &b = board.companies[CCC];
        Company &d = day.companies[CCC];
        // These values are set on the day's copy only, so the last comparison can tell the
        // league's fields from the board's.
        memcpy(day.last_update, "Jan 05 2027", DATE_SIZE);
        day.general_trend = 2;
        d.price[COMMON][0] = 77;
        d.trend[OPTIONS] = 1;
        for (int k = 0; k < 3; k++) {
            b.total[k] = c.board_total[k];
            b.available[k] = c.board_available[k];
            d.total[k] = c.league_total[k];
            d.available[k] = 123;   // the league's own counts are never taken
        }
        d.split_flag = c.split;
        d.crash_flag[OPTIONS] = c.option_crash;
        // A rebirth must reset the board's totals too: measured from the old 40000 options, the
        // league's 10000 would pull the built-in 10000 down to 0.
        if (c.rebirth)
            d.crash_flag[OPTIONS] = d.crash_flag[COMMON] = d.crash_flag[PREFERRED] = 1;
        Market before = market;
        Market out;
        league_apply_market(&board, &day, &out);
        EXPECT_EQ(0, memcmp(&before, &market, sizeof market)) << c.what;
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(c.expected[k], out.companies[CCC].available[k]) << c.what << " kind " << k;
        // Only this company's available counts are levelled before comparing; those of the other
        // companies must come out equal to the day's unaided.
        Market rest = out;
        memcpy(rest.companies[CCC].available, day.companies[CCC].available,
               sizeof rest.companies[CCC].available);
        EXPECT_EQ(0, memcmp(&rest, &day, sizeof day)) << c.what << ": all else is the league's";
    }
}
