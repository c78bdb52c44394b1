// A board's disk full while binkd brings a day and the exec hook imports it: with no room at
// all (the day's copy into league/days/ fails) and with room for the copy only (the journaled
// change fails); on a board that seals its activity, with less room than the file of the
// day it leaves (the seal, which comes first, fails). Everything stays as it was, the import says why, and once there is room again the
// next import applies the day (and a sealing board sends the day it left, which binkd
// carries to the coordinator).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/league/activity_file.h"
#include "tests/fixtures/full_disk.h"
#include "tests/league/test_league.h"

namespace {

using kit::TestLeague;

enum { ALPHA = 1 };

// The game directory's names, the filler left out, and every file's bytes.
std::string contents(const game::GameDir &dir) {
    std::string all;
    for (const std::string &folder : {std::string(""), std::string("league/days/")})
        for (const std::string &name : kit::folder_names(dir.file(folder))) {
            // The league bulletin follows the ranking file that came with the day, whole and
            // signed on its own, not the day's change.
            if (name == "filler" || name == "league" || name == "market.log" ||
                name == "league.bul" || name == "league.ans")
                continue;
            all += folder + name + ": " + kit::read_file(dir.file(folder + name)) + "\n";
        }
    return all;
}

TEST(TestLeagueFullDisk, AFullDiskLeavesTheBoardAsItWasUntilThereIsRoom) {
    const struct {
        const char *what;
        bool sealing;
        long room;
        const char *why;   // the end of the import's line
    } rows[] = {
        {"no room", false, 0, ": No space left on device; nothing changed"},
        {"room for the day's copy only", false, 12 * 1024,
         "market.tmp could not be written; nothing changed"},
        {"sealing, less room than the day it leaves takes", true, 4 * 1024,
         "could not be sealed: league/sealed/loopback_league-alpha-s1-d1.vla: No space left on "
         "device; nothing changed"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        TestLeague t({"alpha"}, {true}, {}, r.sealing);
        ASSERT_TRUE(t.ok());
        game::FullDisk disk(t.game(ALPHA).path());
        if (!disk.mounted())
            GTEST_SKIP() << "no tmpfs may be mounted here";
        ASSERT_EQ(0, t.start());
        ASSERT_EQ(0, t.publish(t.date(1)));
        ASSERT_TRUE(t.wait_for_day(ALPHA, 1));
        std::string before = contents(t.game(ALPHA));
        std::string players = t.game(ALPHA).read("market.plr");

        ASSERT_TRUE(disk.fill(r.room));
        ASSERT_EQ(0, t.publish(t.date(2)));
        // The file's line goes to standard output, which a log file gets when marketctl
        // ends; the summary on standard error comes before it.
        std::string line = "league: " + t.day_file_name(ALPHA, 2) + " not applied: ";
        ASSERT_TRUE(kit::wait_for_text_in_file(t.hook_log(ALPHA), line, kit::LEAGUE_ARRIVE_MS))
            << kit::read_file(t.hook_log(ALPHA));
        std::string log = kit::read_file(t.hook_log(ALPHA));
        EXPECT_NE(std::string::npos, log.find(r.why + std::string("\n"), log.find(line))) << log;
        EXPECT_NE(std::string::npos, log.find("league import: a day could not be applied")) << log;
        EXPECT_EQ(before, contents(t.game(ALPHA)));
        EXPECT_TRUE(t.market_is_day(ALPHA, 1));
        if (r.sealing) {   // the baseline sent, nothing of day 1 begun
            EXPECT_EQ(std::vector<std::string>{"sent"},
                      kit::folder_names(t.game(ALPHA).file("league/sealed")));
        }

        disk.empty();
        ASSERT_EQ(0, kit::run_marketctl(t.game(ALPHA).path(), {"league", "import"}));
        EXPECT_TRUE(t.market_is_day(ALPHA, 2));
        LeagueDay day = t.coordinator_day(2);
        EXPECT_EQ(kit::one_board_rewrite(players, day.market, day.date, t.date(1)),
                  t.game(ALPHA).read("market.plr"));
        if (r.sealing) {
            char name[LEAGUE_DAY_NAME_SIZE];
            league_activity_file_name(kit::TEST_LEAGUE_NAME, "alpha", 1, 1, name);
            std::string sent = t.game(ALPHA).read(std::string("league/sealed/sent/") + name);
            EXPECT_FALSE(sent.empty());
            ASSERT_TRUE(
                kit::wait_for_path(t.coordinator_inbox() + "/" + name, kit::LEAGUE_ARRIVE_MS));
            EXPECT_EQ(sent, kit::read_file(t.coordinator_inbox() + "/" + name));
        }
    }
}

}   // namespace
