// A board's league commands and the ranking: import takes it (its line on standard output
// and in the door log), status shows the ranking kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/league/league_ranking_test_support.h"
#include "marketctl/ctl_test_support.h"
#include "marketctl/league_board.h"

namespace {

using namespace ctltest;

// The order of the steps matters: status is asked before any ranking has come, then one is
// delivered and imported, then status is asked again. No league day is ever delivered here, so the
// ranking has to be taken on a board that has applied none.
TEST(LeagueBoardRanking, ImportTakesItAndStatusShowsTheRankingKept) {
    ScopedWorkDir dir;
    write_market_file(balanced_market({}));
    ASSERT_EQ(LEAGUE_KEY_OK,
              league_write_public_key("coordinator.pub", &test_coordinator().public_key, "test"));
    CtlOptions join;
    join.league_command = "join";
    join.league_args = {TEST_LEAGUE, TEST_TAG, "coordinator.pub", "inbox"};
    std::string out;
    ASSERT_EQ(0, run(league_board_join, join, &out)) << out;
    ASSERT_EQ(0, run(league_board_status, CtlOptions(), &out));
    // Both lines are matched as one string, so the ranking line must come straight after the
    // refused count.
    EXPECT_NE(std::string::npos, out.find("refused: 0\nranking kept: none yet\n")) << out;

    league_test_deliver(league_test_ranking_name(1, 4),
                        league_test_ranking_file(league_test_ranking(1, 4)));
    ASSERT_EQ(0, run(league_board_import, CtlOptions(), &out));
    EXPECT_NE(std::string::npos, out.find("league: ranking of day 4 of season 1 taken from "
                                          "test_league-alpha-s1-d4.vlr\n"))
        << out;
    // The log's line goes on with the command in brackets, where the line on standard output ends
    // right after the file name.
    std::vector<unsigned char> log = file_bytes("market.log");
    EXPECT_NE(std::string::npos,
              std::string(log.begin(), log.end())
                  .find("league: ranking of day 4 of season 1 taken from "
                        "test_league-alpha-s1-d4.vlr (marketctl league import)"));
    // Status runs as a separate command after the import, so it can show the ranking only from
    // what the import stored.
    ASSERT_EQ(0, run(league_board_status, CtlOptions(), &out));
    EXPECT_NE(std::string::npos,
              out.find("ranking kept: day 4 of season 1 (Jan 04 2027), 41 players ranked\n"))
        << out;
}

}   // namespace
