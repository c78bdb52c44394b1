// The ranking a publish sends: one signed file per board beside its day, the coordinator's
// own copy in ranking/, and a full disk at either that leaves the day published and says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <sys/resource.h>

#include "common/league/league_ranking_file.h"
#include "common/os_calls_double.h"
#include "marketctl/league_intake_test_support.h"
#include "marketctl/commands.h"
#include "marketctl/league_kept_days.h"

namespace {

std::string ranking_name(const char *tag, int day) {
    char name[LEAGUE_DAY_NAME_SIZE];
    league_ranking_file_name("North Shore", tag, 1, day, name);
    return name;
}

// The ranking in a file, decoded under the coordinator's key for `tag`.
int ranking_in(const IntakeLeague &league, const std::string &path, const char *tag,
               LeagueRanking *ranking) {
    std::vector<unsigned char> bytes = file_bytes(path.c_str());
    return league_ranking_decode(bytes.data(), bytes.size(), &league.coordinator, "North Shore",
                                 tag, ranking);
}

// The names in a folder; with `hidden`, those starting with '.' too.
std::vector<std::string> names_in(const char *folder, bool hidden = false) {
    std::vector<std::string> names;
    DIR *dir = opendir(folder);
    while (struct dirent *entry = dir != nullptr ? readdir(dir) : nullptr)
        if ((hidden || entry->d_name[0] != '.') && strcmp(entry->d_name, ".") != 0 &&
            strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    if (dir != nullptr)
        closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(LeagueRankingSent, EveryBoardGetsItsFileBesideTheDayAndRankingKeepsTheLatest) {
    IntakeLeague league;
    league.publish_days(1, 1);
    put_file(("inbox/" + activity_name("ALPHA", 1)).c_str(),
             sealed(activity_of("ALPHA", 1), league.boards[0].secret_key));
    league.publish_days(2, 2);
    EXPECT_EQ("intake: accepted north_shore-alpha-s1-d1.vla: day 1 of season 1 of board ALPHA, 0 "
              "entries, 1 records\n"
              "Published season 1 day 2, Jan 06 2027, sequence 2 (2 copies into the outboxes)\n"
              "Ranking of season 1 day 2: 0 verified and 1 unverified players\n",
              league.out);
    LeagueRanking ranking;
    for (const char *tag : {"ALPHA", "BETA"}) {
        std::string outbox = "out/" + IntakeLeague::lower(tag) + "/";
        ASSERT_EQ(LEAGUE_RANKING_OK,
                  ranking_in(league, outbox + ranking_name(tag, 2), tag, &ranking));
        EXPECT_EQ(2, ranking.day);
        EXPECT_EQ(1, ranking.unverified_count);
        EXPECT_EQ(strcmp(tag, "ALPHA") == 0 ? 1u : 0u, ranking.board_unverified.size()) << tag;
    }
    EXPECT_EQ(std::vector<std::string>({ranking_name("all", 2)}), names_in("ranking"));
    ASSERT_EQ(LEAGUE_RANKING_OK,
              ranking_in(league, "ranking/" + ranking_name("all", 2), "all", &ranking));
    league.publish_days(3, 3);
    EXPECT_EQ(std::vector<std::string>({ranking_name("all", 3)}), names_in("ranking"));
}

// Once the day is out, a file-size limit at the first ranking write (every outbox and
// ranking/ fail) and at ranking/ alone: the day stays published and sent, each fault is one
// line, nothing half is left, and the next day's run sends its ranking as usual.
TEST(LeagueRankingSent, AFullDiskAtTheRankingLeavesTheDayPublishedAndSaysSo) {
    const struct {
        const char *step, *said;
    } cases[] = {
        {"league-days-sent",
         "marketctl: league publish: link ALPHA: north_shore-alpha-s1-d2.vlr could not be "
         "written into outbox out/alpha: File too large\n"
         "marketctl: league publish: link BETA: north_shore-beta-s1-d2.vlr could not be written "
         "into outbox out/beta: File too large\n"
         "marketctl: league publish: ranking/north_shore-all-s1-d2.vlr could not be written: File "
         "too large\n"},
        {"league-rankings-sent",
         "marketctl: league publish: ranking/north_shore-all-s1-d2.vlr could not be written: File "
         "too large\n"},
    };
    for (const auto &c : cases) {
        IntakeLeague league;
        league.publish_days(1, 1);
        static const char *cap_at;
        cap_at = c.step;
        // The lines go through a pipe: the limit would stop them on their way to a file.
        int pipe_ends[2];
        ASSERT_EQ(0, pipe(pipe_ends));
        int rc = run_in_child([&pipe_ends] {
            dup2(pipe_ends[1], 2);
            close(pipe_ends[0]);
            signal(SIGXFSZ, SIG_IGN);
            os_calls_use(&OS_DOUBLE_CALLS);
            os_double.on_step = [](const char *step) {
                static struct rlimit cap = {0, 0};
                if (strcmp(step, cap_at) == 0)
                    setrlimit(RLIMIT_FSIZE, &cap);
            };
            freopen("/dev/null", "w", stdout);
            return coordinator_publish("Jan 06 2027", false, 2);
        });
        close(pipe_ends[1]);
        league.err.clear();
        char part[4096];
        for (ssize_t got; (got = read(pipe_ends[0], part, sizeof part)) > 0;)
            league.err.append(part, (size_t)got);
        close(pipe_ends[0]);
        EXPECT_EQ(1, rc) << c.step;
        EXPECT_EQ(c.said, league.err) << c.step;
        EXPECT_TRUE(file_exists("days/north_shore-all-s1-d2.vld"));
        std::vector<unsigned char> sent = file_bytes("sent/BETA");
        EXPECT_EQ("1 2\n", std::string(sent.begin(), sent.end()));
        bool outbox_written = strcmp(c.step, "league-rankings-sent") == 0;
        EXPECT_EQ(outbox_written, file_exists(("out/alpha/" + ranking_name("ALPHA", 2)).c_str()));
        EXPECT_EQ(std::vector<std::string>({ranking_name("all", 1)}), names_in("ranking"));
        for (const char *folder : {"out/alpha", "out/beta", "ranking"})
            EXPECT_EQ(names_in(folder), names_in(folder, true))
                << folder << ": a temporary is left";
        league.publish_days(3, 3);
        EXPECT_EQ(std::vector<std::string>({ranking_name("all", 3)}), names_in("ranking"));
        EXPECT_TRUE(file_exists(("out/beta/" + ranking_name("BETA", 3)).c_str()));
    }
}

}   // namespace

namespace {

// 'league top' and 'league status' replay what was accepted, as the next publish will: ALPHA's
// new player, from its baseline on, is verified and worth its cash; BETA's player, seen first
// in a day's file, is not.
TEST(LeagueTopCommand, ReplaysTheAcceptedActivityAtTheNewestDay) {
    IntakeLeague league;
    EXPECT_EQ(1, league.run([] { return coordinator_top(10, FORMAT_TEXT); }));
    EXPECT_EQ("marketctl: league top: no day is published yet\n", league.err);
    league.publish_days(1, 1);
    ActivityFile baseline = activity_of("ALPHA", 0, ACTIVITY_FILE_BASELINE),
                 first = activity_of("ALPHA", 1);
    baseline.records.clear();
    ActivityEntry joined;
    activity_entry_begin(&joined, ACTIVITY_NEW_PLAYER);
    joined.serial = 1;
    joined.season = 1;
    joined.day = 1;
    strcpy(joined.name, "ANN CARROLL");
    joined.cash = 2000;
    strcpy(joined.record_date, first.date);
    strcpy(joined.price_date, first.date);
    first.entries = {joined};
    put_file(("inbox/" + activity_name("ALPHA", 0)).c_str(),
             sealed(baseline, league.boards[0].secret_key));
    put_file(("inbox/" + activity_name("ALPHA", 1)).c_str(),
             sealed(first, league.boards[0].secret_key));
    put_file(("inbox/" + activity_name("BETA", 1)).c_str(),
             sealed(activity_of("BETA", 1), league.boards[1].secret_key));
    league.publish_days(2, 2);
    EXPECT_EQ(0, league.run([] { return coordinator_top(10, FORMAT_TEXT); })) << league.err;
    EXPECT_EQ("League North Shore, season 1 day 2, Jan 06 2027\n"
              "Rank  Board     Player name                        Net worth\n"
              "   1  ALPHA     ANN CARROLL                             2000\n"
              "\n"
              "Unverified\n"
              "Board     Player name                      Reason\n"
              "BETA      ANN CARROLL                      no activity before day 1\n",
              league.out);
    EXPECT_EQ(0, league.run([] { return coordinator_status(); })) << league.err;
    EXPECT_EQ("Last published: season 1 day 2, Jan 06 2027, sequence 2\n"
              "Board ALPHA    last sent season 1 day 2; activity to season 1 day 1: 1 verified, 0 "
              "unverified\n"
              "Board BETA     last sent season 1 day 2; activity to season 1 day 1: 0 verified, 1 "
              "unverified\n",
              league.out.substr(league.out.find('\n') + 1));
}

}   // namespace
