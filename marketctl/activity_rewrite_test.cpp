// repair and reset on a board in a league: the sysop's rewrite of market.plr is an entry of
// the activity log, with the digests of the file before and after; without a league, no log.
#include <gtest/gtest.h>

#include "common/league/activity_log.h"
#include "marketctl/ctl_test_support.h"

namespace {

using namespace ctltest;

const char LEAGUE_CFG[] = "league Test League\nboard alpha\ncoordinator k.pub\ninbox in\n";

TEST(ActivityRewrite, RepairAndResetAreLoggedOnABoardInALeague) {
    const struct {
        const char *what;
        bool league;
        bool repair;   // else a reset of the players and the market
        int type;
        int32_t records;   // in market.plr after
    } cases[] = {
        {"a repair", true, true, ACTIVITY_REPAIR, 2},
        {"a reset", true, false, ACTIVITY_RESET, 0},
        {"a repair without a league", false, true, 0, 2},
        {"a reset without a league", false, false, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScopedWorkDir dir;
        if (c.league)
            put_file("league.cfg",
                     std::vector<unsigned char>(LEAGUE_CFG, LEAGUE_CFG + sizeof LEAGUE_CFG - 1));
        std::vector<Player> players = {player("ANNE ARBOR", "Jan 05 2020", 100),
                                       player("BEN BAYOU", today(), 200),
                                       player("Anne Arbor ", today(), 300)};
        write_market_file(balanced_market(players));
        write_players(players);   // ANNE ARBOR twice: a repair drops one
        uint64_t before = 0;
        int64_t count = 0;
        ASSERT_EQ(0, activity_players_digest("market.plr", &before, &count));
        CtlOptions options;
        options.players = options.market = true;
        options.backup_dir = "backup";
        std::string out;
        ASSERT_EQ(0, run(c.repair ? ctl_repair : ctl_reset, options, &out)) << out;
        if (!c.league) {
            EXPECT_FALSE(file_exists(ACTIVITY_LOG_PATH));
            continue;
        }
        uint64_t after = 0;
        ASSERT_EQ(0, activity_players_digest("market.plr", &after, &count));
        EXPECT_EQ(c.records, count);
        ActivityReader reader;
        ASSERT_EQ(ACTIVITY_END, activity_reader_open(&reader, ACTIVITY_LOG_PATH));
        ActivityEntry e;
        ASSERT_EQ(ACTIVITY_ENTRY, activity_reader_next(&reader, &e));
        EXPECT_EQ(c.type, e.type);
        EXPECT_EQ(c.records, e.quantity);
        EXPECT_EQ(before, e.digest_before);
        EXPECT_EQ(after, e.digest_after);
        // Dated with market.dat's date as the change left it (a reset starts a new market).
        std::string stored_date = read_market_file().last_update;
        EXPECT_FALSE(stored_date.empty());
        EXPECT_EQ(stored_date, e.record_date);
        EXPECT_EQ(stored_date, e.price_date);
        EXPECT_EQ(ACTIVITY_END, activity_reader_next(&reader, &e));
        activity_reader_close(&reader);
    }
}

}   // namespace
