// Helpers for the tests of a board's league ranking: a signed ranking file of a given day
// for the test board, as the coordinator sends it.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "common/league/league_ranking_file.h"
#include "common/league/league_test_support.h"

inline RankingPlace league_test_place(int32_t rank, const char *tag, const char *name,
                                      int32_t worth) {
    RankingPlace p;
    memset(&p, 0, sizeof p);
    p.rank = rank;
    league_set_text(p.tag, LEAGUE_TAG_SIZE, tag);
    league_set_text(p.name, NAME_SIZE, name);
    p.net_worth = worth;
    return p;
}

// Day n of a season's ranking for the test board: three top places, the board's ANN at
// rank 2 and bob at rank 12 of 41, CAROL unverified. Worths move with n, so each day's
// bulletin is told apart.
inline LeagueRanking league_test_ranking(int season, int n, const char *tag = TEST_TAG,
                                         const char *league = TEST_LEAGUE) {
    LeagueRanking r;
    league_set_text(r.league, LEAGUE_NAME_SIZE, league);
    league_set_text(r.tag, LEAGUE_TAG_SIZE, tag);
    r.season = season;
    r.day = n;
    r.sequence = n + 100 * (season - 1);
    league_set_text(r.date, DATE_SIZE, league_test_day_date(season, n).c_str());
    r.made = 1798761600 + 86400LL * n;
    r.verified_count = 41;
    r.unverified_count = 3;
    r.top = {league_test_place(1, "beta", "Ren\x82 Dubois", 90000 + n),
             league_test_place(2, TEST_TAG, "ANN CARROLL", 85000 + n),
             league_test_place(3, "gamma", "Zed", 2500)};
    r.board_players = {league_test_place(2, TEST_TAG, "ANN CARROLL", 85000 + n),
                       league_test_place(12, TEST_TAG, "bob", -40)};
    RankingUnverified u;
    memset(&u, 0, sizeof u);
    league_set_text(u.tag, LEAGUE_TAG_SIZE, TEST_TAG);
    league_set_text(u.name, NAME_SIZE, "CAROL");
    u.serial = 77;
    league_set_text(u.reason, LEAGUE_REASON_SIZE, "a trade at a price never published");
    r.board_unverified = {u};
    return r;
}

inline std::vector<unsigned char>
league_test_ranking_file(const LeagueRanking &r,
                         const LeagueSecretKey &key = test_coordinator().secret_key) {
    std::vector<unsigned char> bytes;
    EXPECT_EQ(LEAGUE_RANKING_OK, league_ranking_encode(&r, &key, &bytes));
    return bytes;
}

inline std::string league_test_ranking_name(int season, int n, const char *tag = TEST_TAG) {
    char name[LEAGUE_DAY_NAME_SIZE];
    league_ranking_file_name(TEST_LEAGUE, tag, season, n, name);
    return name;
}
