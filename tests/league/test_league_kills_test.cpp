// A test league's boards killed while days arrive: the real `marketctl league import` and real
// `market` sessions (whose start applies the days waiting) on three boards, each SIGKILLed at
// a random instant, while the coordinator publishes and binkd carries the days. Whenever a
// board is looked at after an unkilled import, its market is the coordinator's day that its
// market.lgd names, its units balance, and its players are the one-board rewrite of its first
// players day after day: no day was applied twice or in part. The boards seal their activity
// as they apply days: in the end every day each board left is sealed once, the files chain
// without an entry lost or doubled, and what binkd carried to the coordinator is whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/league/activity_files.h"
#include "tests/league/test_league.h"

namespace {

using kit::TestLeague;

constexpr int BOARDS = 3;
constexpr int KILLS = 120;   // kills that found the process still running
constexpr int ROUNDS_PER_DAY = 10;
constexpr int LAST_DAY = 24;   // day 24 is the 22nd of last month, before today

long elapsed_us(std::chrono::steady_clock::time_point since) {
    return (long)std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now() - since)
        .count();
}

// The one-board rewrite of the board's first players over days 1 to n.
std::string rewritten(TestLeague &t, const std::string &first_players, int n) {
    std::string players = first_players, previous = t.date(0);
    for (int d = 1; d <= n; d++) {
        LeagueDay day = t.coordinator_day(d);
        players = kit::one_board_rewrite(players, day.market, day.date, previous);
        previous = day.date;
    }
    return players;
}

// A session signed on as far as the Enter that goes on to the start's import; its process.
struct SignOn {
    game::Play play;
    explicit SignOn(const game::GameDir &dir, const std::string &name)
        : play(game::remote_options(dir, name)) {}
    ::testing::AssertionResult to_import() {
        ::testing::AssertionResult r = play.start();
        return r ? play.answer("Press [ENTER] to continue...", "\r") : r;
    }
};

TEST(TestLeagueKills, ImportsAndSessionsKilledAtRandomApplyEachDayWhollyOnce) {
    TestLeague t({"alpha", "beta", "gamma"}, {false, false, false}, {}, true);
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(0, t.start());
    std::vector<std::string> first(BOARDS + 1);
    for (int b = 1; b <= BOARDS; b++)
        first[b] = t.game(b).read("market.plr");
    auto inbox = [&](int b) { return t.net().inbox(b, kit::BINKD_COORDINATOR); };
    std::string ignored = t.net().node(0).dir + "/killed.log";

    // How long an import and a session's start take to apply a day, unkilled: the kills fall
    // anywhere in that span.
    int published = 1;
    ASSERT_EQ(0, t.publish(t.date(1)));
    for (int b = 1; b <= BOARDS; b++)
        ASSERT_TRUE(
            kit::wait_for_path(inbox(b) + "/" + t.day_file_name(b, 1), kit::LEAGUE_ARRIVE_MS));
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(0, kit::run_marketctl(t.game(1).path(), {"league", "import"}));
    long import_us = elapsed_us(started);
    {
        SignOn s(t.game(2), "Caller 1");
        ASSERT_TRUE(s.to_import());
        started = std::chrono::steady_clock::now();
        ASSERT_TRUE(s.play.await("KIT TITLE SCREEN"));
    }
    long session_us = elapsed_us(started);
    ASSERT_EQ(1, t.applied_day(2));

    srand(20270102);
    int kills = 0, import_kills = 0, session_kills = 0, looks = 0;
    for (int k = 0; import_kills + session_kills < KILLS && k < 1000; k++) {
        int b = 1 + rand() % BOARDS;
        if (rand() % 4 == 0) {
            SignOn s(t.game(b), "Caller " + std::to_string(1 + rand() % kit::LEAGUE_CALLERS));
            ASSERT_TRUE(s.to_import());
            usleep((useconds_t)(rand() % (session_us + 1)));
            s.play.session().kill();
            session_kills += s.play.session().exited_by_signal();
        } else {
            pid_t pid = kit::start_marketctl(t.game(b).path(), {"league", "import"}, ignored);
            usleep((useconds_t)(rand() % (import_us + 1)));
            kill(pid, SIGKILL);
            int status = 0;
            ASSERT_EQ(pid, waitpid(pid, &status, 0));
            import_kills += WIFSIGNALED(status);
        }
        if (k % ROUNDS_PER_DAY == ROUNDS_PER_DAY - 1 && published < LAST_DAY) {
            // A look at one board after an import that is not killed, then the next day.
            int seen = 1 + rand() % BOARDS;
            ASSERT_EQ(0, kit::run_marketctl(t.game(seen).path(), {"league", "import"}));
            int day = t.applied_day(seen);
            ASSERT_GE(day, 1);
            EXPECT_TRUE(t.market_is_day(seen, day));
            EXPECT_EQ(rewritten(t, first[seen], day), t.game(seen).read("market.plr"))
                << t.tag(seen) << " day " << day;
            looks++;
            ASSERT_EQ(0, t.publish(t.date(++published)));
        }
    }
    kills = import_kills + session_kills;
    EXPECT_GE(kills, 100) << import_kills << " imports, " << session_kills << " sessions";

    for (int b = 1; b <= BOARDS; b++) {
        SCOPED_TRACE(t.tag(b));
        // The last day is in the inbox, or a killed copy applied it before it was killed.
        std::string last = inbox(b) + "/" + t.day_file_name(b, published);
        ASSERT_TRUE(kit::wait_until(
            [&] { return access(last.c_str(), F_OK) == 0 || t.applied_day(b) == published; },
            kit::LEAGUE_ARRIVE_MS));
        ASSERT_EQ(0, kit::run_marketctl(t.game(b).path(), {"league", "import"}));
        EXPECT_TRUE(t.market_is_day(b, published));
        EXPECT_EQ(rewritten(t, first[b], published), t.game(b).read("market.plr"));
        EXPECT_EQ((size_t)published, kit::folder_names(t.game(b).file("league/days")).size());
        EXPECT_EQ(std::vector<std::string>(), kit::folder_names(inbox(b)));
    }
    // Every day a board left, sealed once and chained; carried whole to the coordinator.
    for (int b = 1; b <= BOARDS; b++)
        ASSERT_TRUE(kit::wait_until(
            [&] { return kit::folder_names(t.net().outbox(b, kit::BINKD_COORDINATOR)).empty(); },
            kit::LEAGUE_ARRIVE_MS))
            << t.tag(b) << "'s outbox";
    std::string intake;
    EXPECT_EQ(0, kit::run_marketctl(t.coordinator_dir(), {"league", "intake"}, &intake));
    EXPECT_EQ(std::vector<std::string>(), kit::folder_names(t.coordinator_dir() + "/activity/bad"))
        << intake;
    size_t accepted = 0;
    for (int b = 1; b <= BOARDS; b++) {
        SCOPED_TRACE(t.tag(b));
        LeaguePublicKey key;
        ASSERT_EQ(LEAGUE_KEY_OK, league_read_public_key(t.board_public_key_file(b).c_str(), &key));
        std::string sealed = t.game(b).file("league/sealed");
        std::vector<ActivityFile> files =
            kit::read_activity_folder(sealed, key, kit::TEST_LEAGUE_NAME, t.tag(b));
        for (const ActivityFile &f :
             kit::read_activity_folder(sealed + "/sent", key, kit::TEST_LEAGUE_NAME, t.tag(b)))
            files.push_back(f);
        std::sort(files.begin(), files.end(),
                  [](const ActivityFile &x, const ActivityFile &y) { return x.day < y.day; });
        ASSERT_EQ((size_t)published, files.size()) << "days 0 to " << published - 1;
        for (int d = 0; d < published; d++) {
            EXPECT_EQ(d, files[(size_t)d].day);
            if (d > 0) {
                EXPECT_EQ(files[(size_t)d - 1].first_serial +
                              (int64_t)files[(size_t)d - 1].entries.size(),
                          files[(size_t)d].first_serial)
                    << "day " << d;
            }
        }
        std::string kept = t.coordinator_dir() + "/activity/" + t.tag(b);
        for (const std::string &name : kit::folder_names(kept)) {
            std::string own = kit::read_file(sealed + "/sent/" + name);
            EXPECT_EQ(own, kit::read_file(kept + "/" + name)) << name;
            accepted++;
        }
    }
    size_t late = kit::folder_names(t.coordinator_dir() + "/activity/refused").size();

    int splits = 0, crashes = 0;
    for (int n = 1; n <= published; n++)
        for (const Company &c : t.coordinator_day(n).market.companies) {
            splits += c.split_flag;
            for (int kind = 0; kind < KIND_COUNT; kind++)
                crashes += c.crash_flag[kind];
        }
    std::printf("test league: %d kills (%d imports, %d sessions) over %d days (%d splits, %d "
                "crashes), %d looks; an import applies a day in %ld us, a session's start in "
                "%ld us; %zu activity files accepted, %zu kept in refused/ (late: the test "
                "publishes a day every half second)\n",
                kills, import_kills, session_kills, published, splits, crashes, looks, import_us,
                session_us, accepted, late);
}

}   // namespace
