// The standing line: the rank in English, the caller found as the game finds a name, and a
// line kept within the screen.
#include "common/league/league_standing.h"

#include <gtest/gtest.h>

#include <string>

#include "common/league/league_ranking_test_support.h"

namespace {

std::string standing(const LeagueRanking &r, const char *name, int width = 71) {
    char line[160];
    return league_standing_of(&r, name, width, line, sizeof line) ? line : "(none)";
}

TEST(LeagueStanding, TheRankReadsAsEnglishAndTheNameAsTheGameComparesIt) {
    LeagueRanking r = league_test_ranking(1, 5);
    const struct {
        int32_t rank;
        const char *says;
    } ranks[] = {{1, "1st"},     {2, "2nd"},     {3, "3rd"},     {4, "4th"},      {11, "11th"},
                 {12, "12th"},   {13, "13th"},   {21, "21st"},   {22, "22nd"},    {23, "23rd"},
                 {101, "101st"}, {111, "111th"}, {112, "112th"}, {1000, "1000th"}};
    for (const auto &c : ranks) {
        r.board_players[0].rank = c.rank;
        EXPECT_EQ(std::string("League standing: ") + c.says + " of 41 in Test League (day 5).",
                  standing(r, "ANN CARROLL"));
    }
    r = league_test_ranking(1, 5);
    EXPECT_EQ("League standing: 12th of 41 in Test League (day 5).", standing(r, "Bob  "));
    EXPECT_EQ("(none)", standing(r, "CAROL")) << "unverified: no rank";
    EXPECT_EQ("(none)", standing(r, "Ren\x82 Dubois")) << "another board's player";
    EXPECT_EQ("(none)", standing(r, "ANN CARROL"));
    // Too wide for the screen with a league name of 31 characters: the name is left out.
    league_set_text(r.league, LEAGUE_NAME_SIZE, "The Thirty-One Character League");
    r.board_players[0].rank = 100000;
    EXPECT_EQ("League standing: 100000th of 41 (day 5).", standing(r, "ANN CARROLL"));
}

}   // namespace
