// Day file names: made from the league, the board, the season and the day; read back
// without case, anything else refused.
#include <gtest/gtest.h>

#include <string>

#include "common/league/league_day_name.h"

namespace {

// Covers how a league's name is shortened to its part of the file name, then which tags and
// numbers give no name.
TEST(LeagueDayName, IsMadeFromLeagueBoardSeasonAndDay) {
    struct Case {
        const char *league, *tag;
        int season, day;
        const char *name;
    } cases[] = {
        {"Vantrelium", "ALPHA", 1, 1, "vantrelium-alpha-s1-d1.vld"},
        {"The Far Shore  League!", "b2", 3, 417, "the_far_shore_league-b2-s3-d417.vld"},
        {"  ..Bits & Bytes..", "X", 12, 2147483647, "bits_bytes-x-s12-d2147483647.vld"},
        {"!!!", "Z9", 1, 2, "_-z9-s1-d2.vld"},
        {"A very long league name for a test", "T", 1, 1, "a_very_long_league_n-t-s1-d1.vld"},
    };
    // Each name made is also parsed back to the same numbers, up to 2147483647, the highest day an
    // int32_t holds.
    for (const Case &c : cases) {
        char name[LEAGUE_DAY_NAME_SIZE];
        ASSERT_EQ(0, league_day_file_name(c.league, c.tag, c.season, c.day, name)) << c.league;
        EXPECT_STREQ(c.name, name);
        int32_t season = 0, day = 0;
        EXPECT_EQ(0, league_day_name_parse(name, &season, &day)) << name;
        EXPECT_EQ(c.season, season);
        EXPECT_EQ(c.day, day);
    }
    char name[LEAGUE_DAY_NAME_SIZE];
    // No tag, one of nine characters, and ones with punctuation: a '-' would shift the parts of
    // the name and a '/' would lead to another folder.
    for (const char *tag : {"", "NINECHARS", "a-b", "a.b", "../x"})
        EXPECT_EQ(-1, league_day_file_name("L", tag, 1, 1, name)) << tag;
    EXPECT_EQ(-1, league_day_file_name("L", "T", 0, 1, name));
    EXPECT_EQ(-1, league_day_file_name("L", "T", 1, 0, name));
}

TEST(LeagueDayName, IsReadWithoutCaseAndRefusesAnythingElse) {
    int32_t season = 0, day = 0;
    ASSERT_EQ(0, league_day_name_parse("VANTRELIUM-ALPHA-S2-D30.VLD", &season, &day));
    EXPECT_EQ(2, season);
    EXPECT_EQ(30, day);
    // Each name departs from a good one in one place: a hidden or temporary name, a part left out,
    // a zero or a leading zero, a day one above the int32_t range, a wrong or cut ending.
    for (const char *bad :
         {"", ".vantrelium-alpha-s1-d1.vld", "vantrelium-alpha-s1-d1.vld.tmp",
          "vantrelium-alpha-s1-d1.vl", "alpha-s1-d1.vld", "-alpha-s1-d1.vld", "v--s1-d1.vld",
          "v-a-s0-d1.vld", "v-a-s1-d0.vld", "v-a-s01-d1.vld", "v-a-s1-d2147483648.vld",
          "v-a-s1-d1x.vld", "v-a-s-d1.vld", "v-a-s1d1.vld", "v-a-s1-d1.dat", "v-a-s1-d.vld"})
        EXPECT_EQ(-1, league_day_name_parse(bad, &season, &day)) << bad;
}

}   // namespace
