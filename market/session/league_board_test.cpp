// A board in a league, as a busy board runs it: copies of the game starting (each start runs
// the league import) and trading, and the sysop's `marketctl league import` from cron, all on
// one game directory while the league's days arrive, killed at random instants. Afterwards
// every day has been applied once and whole, every split reached every holding once, and
// every unit is accounted for.
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <map>
#include <cstdlib>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/data_lock.h"
#include "common/game_files.h"
#include "common/journal.h"
#include "common/league/activity_log.h"
#include "common/league/league_import.h"
#include "common/league/league_state.h"
#include "common/league/league_test_support.h"
#include "common/os_calls_double.h"
#include "door/door_test_io.h"
#include "doorlog/door_log.h"
#include "market/screens/session_state.h"
#include "market/session/player_lookup.h"
#include "market/session/session_end.h"
#include "market/session/session_test_support.h"
#include "market/session/startup.h"
#include "market/trading/net_worth.h"
#include "market/trading/session_activity.h"
#include "market/trading/shared_data.h"
#include "market/trading/trading.h"

namespace {

enum { IGM = 0, LST = 1 };
constexpr int DAYS = 8;
constexpr const char *PLAY_DATE = "Jan 01 2027";

std::string node_name(int i) {
    char name[NAME_SIZE];
    snprintf(name, sizeof name, "LEAGUE CALLER %03d", i);
    return name;
}

// The season: IGM's common rises every day, LST splits on days 2 and 5.
std::vector<LeagueDay> season_days() {
    std::vector<LeagueDay> days;
    int doublings = 0;
    for (int n = 1; n <= DAYS; n++) {
        LeagueDay d = league_test_day(1, n);
        Company &lst = d.market.companies[LST];
        bool split = n == 2 || n == 5;
        doublings += split;
        lst.split_flag = split;
        for (int t = 0; t < KIND_COUNT; t++)
            lst.total[t] <<= doublings;
        days.push_back(d);
    }
    return days;
}

// A copy that plays visit after visit until it is killed: the start-up's market (the league
// import), a caller's lookup, a few trades (never in LST), the session end.
[[noreturn]] void play_until_killed(int line, int lines, int seed) {
    srand((unsigned)seed);
    door_test_begin("");
    os_calls_use(&OS_DOUBLE_CALLS);
    os_double.on_step = [](const char *step) {
        if (strncmp(step, "journal", 7) == 0)
            usleep((useconds_t)(rand() % 3000));
    };
    for (;;) {
        reset_session_state(node_name(line + lines * (rand() % 3)).c_str());
        memcpy(today, PLAY_DATE, DATE_SIZE);
        load_market();
        if (find_or_create_player() == LOOKUP_NO_FILE)
            _exit(3);
        starting_cash = player.cash;
        starting_worth = starting_net_worth(&player);
        for (int t = rand() % 3; t > 0; t--)
            shared_data_trade(rand() % 2 ? TRADE_BUY : TRADE_SELL, COMMON, 2 + rand() % 2,
                              1 + rand() % 5);
        usleep((useconds_t)(rand() % 4000));   // the caller plays while days may be applied
        book_session(&player, today, 0, 0);
        int32_t start = 0, current = 0;
        score_holdings(&player, starting_worth, &start, &current);
        if (shared_data_save() != SHARED_SAVED)
            _exit(2);
    }
}

int applied_day() {
    LeagueState state;
    unsigned char bytes[LEAGUE_STATE_SIZE];
    return league_state_read(&state, bytes) == LEAGUE_STATE_OK ? state.day : 0;
}

// market.act read strictly to its end (no serial missing, nothing damaged), a day's entry
// for every day applied, in order; every player the sessions made is in it, and for every
// player whose last entry comes after the last day's, that entry's digest is his record in
// market.plr.
::testing::AssertionResult log_agrees_with_players() {
    ActivityReader reader;
    int rc = activity_reader_open(&reader, ACTIVITY_LOG_PATH);
    std::map<std::string, uint64_t> last;
    std::set<std::string> logged;
    int days = 0;
    ActivityEntry e;
    while (rc == ACTIVITY_END && (rc = activity_reader_next(&reader, &e)) == ACTIVITY_ENTRY) {
        rc = ACTIVITY_END;
        if (e.type == ACTIVITY_DAY) {
            if (e.day != ++days)
                return ::testing::AssertionFailure()
                       << "day " << e.day << " logged as the " << days << "th";
            last.clear();   // the rewrite is the replay's to run again
        } else {
            last[e.name] = e.digest_after;
            logged.insert(e.name);
        }
    }
    activity_reader_close(&reader);
    if (rc != ACTIVITY_END)
        return ::testing::AssertionFailure() << "the log reads to " << rc;
    if (days != applied_day())
        return ::testing::AssertionFailure()
               << days << " days logged, " << applied_day() << " applied";
    int checked = 0;
    for (const Player &p : read_players()) {
        std::string name(p.name, strnlen(p.name, NAME_SIZE));
        if (atoi(p.name + 14) >= 9 && logged.count(name) == 0)
            return ::testing::AssertionFailure() << p.name << " was made by a session unlogged";
        auto found = last.find(name);
        if (found == last.end())
            continue;
        checked++;
        if (found->second != activity_record_digest(&p))
            return ::testing::AssertionFailure() << p.name << ": the last digest is not his record";
    }
    if (checked != (int)last.size())
        return ::testing::AssertionFailure() << "a player logged is not in market.plr";
    return ::testing::AssertionSuccess() << checked << " records checked";
}

void deliver(const LeagueDay &d) {
    league_test_deliver(league_test_name(d.season, d.day), league_test_file(d));
}

TEST(LeagueBoard, SessionsAndImportsKilledAtRandomApplyEachDayWhollyOnce) {
    SessionWorkDir dir;
    reset_session_state("NOBODY");
    LeagueConfig config = league_test_board();
    std::vector<LeagueDay> days = season_days();
    std::vector<Player> players;
    set_default_market();
    Market image = market;
    memcpy(image.last_update, "Dec 31 2026", DATE_SIZE);
    for (int i = 0; i < 9; i++) {
        Player p = make_player(node_name(i).c_str(), 5000);
        memcpy(p.last_played, PLAY_DATE, DATE_SIZE);
        p.cash = 100000;
        p.holdings[LST].held[COMMON] = 10;
        image.companies[LST].available[COMMON] -= 10;
        players.push_back(p);
    }
    write_market_file(image);
    write_players(players);
    deliver(days[0]);

    const std::string program = marketctl_path();
    const int copies = 4, kills = 150;
    std::vector<pid_t> pids(copies + 1, -1);   // the last slot: the sysop's import
    fflush(nullptr);
    auto start_copy = [&](int slot, int seed) {
        if (slot == copies) {
            pids[slot] = start_marketctl_import(program);
            return;
        }
        pid_t pid = fork();
        if (pid == 0)
            play_until_killed(slot, copies, seed);
        pids[slot] = pid;
    };
    for (int i = 0; i <= copies; i++)
        start_copy(i, 1000 + i);
    srand(20270102);
    int delivered = 1, killed = 0;
    for (int k = 0; k < kills; k++) {
        usleep((useconds_t)(300 + rand() % 8000));
        int slot = rand() % (copies + 1);
        kill(pids[slot], SIGKILL);
        int status = 0;
        waitpid(pids[slot], &status, 0);
        if (WIFSIGNALED(status))
            killed++;
        else if (slot < copies)
            ADD_FAILURE() << "a copy ended by itself with status " << WEXITSTATUS(status);
        if (k % 16 == 15 && delivered < DAYS) {
            deliver(days[delivered++]);
            deliver(days[rand() % delivered]);   // a day sent again
        }
        start_copy(slot, 2000 + k);
    }
    for (pid_t pid : pids) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    EXPECT_GE(killed, 100);
    EXPECT_GT(applied_day(), 0);   // days were applied under the kills, not only at the end
    {
        DataLock lock;   // whoever takes the lock next finishes a change left in the journal
        data_lock_init(&lock);
        ASSERT_EQ(DATA_LOCK_OK, data_lock_take(&lock, DATA_EXCLUSIVE, 5000));
        data_lock_release(&lock);
    }
    EXPECT_TRUE(log_agrees_with_players());

    // The rest of the season, and whoever takes the lock next finishes what was left.
    for (const LeagueDay &d : days)
        deliver(d);
    LeagueImportOptions options = {PLAY_DATE, nullptr, 5000, -1, nullptr, nullptr, nullptr};
    LeagueImportSummary summary;
    ASSERT_EQ(LEAGUE_IMPORT_OK, league_import(&config, &options, &summary));
    EXPECT_EQ(DAYS, summary.duplicates + summary.applied);
    EXPECT_EQ(0, journal_pending());
    EXPECT_EQ(DAYS, applied_day());

    Market m = stored_market();
    EXPECT_EQ(days.back().market.companies[IGM].price[COMMON][0],
              m.companies[IGM].price[COMMON][0]);
    EXPECT_EQ(4000000, m.companies[LST].total[COMMON]);
    std::vector<Player> after = read_players();
    std::set<std::string> names;
    for (const Player &p : after) {
        EXPECT_TRUE(names.insert(std::string(p.name, strnlen(p.name, NAME_SIZE))).second)
            << "two records named " << p.name;
        bool original = atoi(p.name + 14) < 9;
        EXPECT_EQ(original ? 40 : 0, p.holdings[LST].held[COMMON]) << p.name;
    }
    EXPECT_TRUE(units_balance(m, after));
    EXPECT_TRUE(log_agrees_with_players());
}

// A board in a league with the built-in market of the play date and one player on it.
void lay_out_one_player(const char *name) {
    reset_session_state("NOBODY");
    league_test_board();
    set_default_market();
    Market image = market;
    memcpy(image.last_update, PLAY_DATE, DATE_SIZE);
    write_market_file(image);
    Player p = make_player(name, 5000);
    memcpy(p.last_played, PLAY_DATE, DATE_SIZE);
    p.cash = 100000;
    write_players({p});
}

// In a child: the player's session started, as start-up leaves it (exit 3 when not found).
void start_one_player(const char *name) {
    door_test_begin("");
    reset_session_state(name);
    memcpy(today, PLAY_DATE, DATE_SIZE);
    load_market();
    if (find_or_create_player() != LOOKUP_FOUND)
        _exit(3);
}

// A full disk (a file-size limit in the copy trading) on a board whose log is the largest of
// its files: with no room for the journal, and with room for the journal, market.dat and
// market.plr but none for the log's next entry. The trade is not made, and the market, the
// record and the log stay as they were.
TEST(LeagueBoard, AFullDiskLeavesTheRecordAndTheLogAsTheyWere) {
    for (bool room_for_journal : {false, true}) {
        SCOPED_TRACE(room_for_journal);
        SessionWorkDir dir;
        lay_out_one_player("FULL DISK");
        // A log of a hundred entries, longer than market.dat.
        for (int i = 0; i < 100; i++) {
            static ActivityAppend append;
            ASSERT_EQ(1, activity_append_begin(&append));
            ActivityEntry e;
            memset(&e, 0, sizeof e);
            e.type = ACTIVITY_SESSION_END;
            e.company = e.kind = -1;
            ASSERT_EQ(0, activity_append_add(&append, &e));
            JournalChange change;
            journal_change_init(&change);
            activity_append_to(&append, &change);
            ASSERT_EQ(JOURNAL_DONE, journal_commit(&change));
        }
        const std::string market_before = read_whole_file("market.dat");
        const std::string players_before = read_whole_file("market.plr");
        const std::string log_before = read_whole_file(ACTIVITY_LOG_PATH);
        ASSERT_GT(log_before.size(), market_before.size());
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            signal(SIGXFSZ, SIG_IGN);
            static rlim_t limit;
            limit = room_for_journal ? (rlim_t)log_before.size() + 64 : 4096;
            start_one_player("FULL DISK");
            struct rlimit cap = {limit, limit};
            if (!room_for_journal) {
                setrlimit(RLIMIT_FSIZE, &cap);
            } else {
                // Set once the journal is out (it is larger than the limit itself).
                os_calls_use(&OS_DOUBLE_CALLS);
                os_double.on_step = [](const char *step) {
                    struct rlimit at = {limit, limit};
                    if (strcmp(step, JOURNAL_STEP_WRITTEN) == 0)
                        setrlimit(RLIMIT_FSIZE, &at);
                };
            }
            _exit(shared_data_trade(TRADE_BUY, COMMON, IGM, 5) == SHARED_FAILED ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(market_before == read_whole_file("market.dat"));
        EXPECT_TRUE(players_before == read_whole_file("market.plr"));
        EXPECT_TRUE(log_before == read_whole_file(ACTIVITY_LOG_PATH));
        EXPECT_EQ(0, journal_pending());
    }
}

// A session idles while the next league day is applied, then trades. The change that
// waited (a broker's report) keeps the dates it was made at; the trade's entry carries the
// record date its save brought the record up to, and the date of the prices it was made at:
// the session's own day's, as the trade itself is priced.
TEST(LeagueBoard, ASaveAcrossALeagueDayDatesEachEntryWithItsMarket) {
    SessionWorkDir dir;
    reset_session_state("NOBODY");
    LeagueConfig config = league_test_board();
    std::vector<LeagueDay> days = season_days();
    set_default_market();
    Market image = market;
    memcpy(image.last_update, "Dec 31 2026", DATE_SIZE);
    write_market_file(image);
    Player p = make_player("IDLE CALLER", 5000);
    memcpy(p.last_played, PLAY_DATE, DATE_SIZE);
    p.cash = 100000;
    write_players({p});
    deliver(days[0]);
    LeagueImportOptions options = {PLAY_DATE, nullptr, 5000, -1, nullptr, nullptr, nullptr};
    LeagueImportSummary summary;
    ASSERT_EQ(LEAGUE_IMPORT_OK, league_import(&config, &options, &summary));
    ASSERT_EQ(1, summary.applied);

    int noted[2], go[2];
    ASSERT_EQ(0, pipe(noted));
    ASSERT_EQ(0, pipe(go));
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        start_one_player("IDLE CALLER");
        session_activity_note(ACTIVITY_REPORT, IGM, -1, 1, 250);
        char byte = 1;
        if (write(noted[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1)
            _exit(4);
        _exit(shared_data_trade(TRADE_BUY, COMMON, IGM, 5) == 5 ? 0 : 1);
    }
    char byte = 0;
    ASSERT_EQ(1, read(noted[0], &byte, 1));
    deliver(days[1]);
    pid_t import = start_marketctl_import(marketctl_path());
    int status = 0;
    ASSERT_EQ(import, waitpid(import, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_EQ(2, applied_day());
    ASSERT_EQ(1, write(go[1], &byte, 1));
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (int fd : {noted[0], noted[1], go[0], go[1]})
        close(fd);

    const std::string day1 = days[0].date, day2 = days[1].date;
    const struct {
        int type;
        std::string record_date, price_date;
    } expected[] = {
        {ACTIVITY_DAY, day1, day1},
        {ACTIVITY_DAY, day2, day2},
        {ACTIVITY_REPORT, day1, day1},
        {ACTIVITY_BUY, day2, day1},
    };
    ActivityReader reader;
    ASSERT_EQ(ACTIVITY_END, activity_reader_open(&reader, ACTIVITY_LOG_PATH));
    ActivityEntry e;
    for (const auto &want : expected) {
        ASSERT_EQ(ACTIVITY_ENTRY, activity_reader_next(&reader, &e));
        EXPECT_EQ(want.type, e.type) << e.serial;
        EXPECT_EQ(want.record_date, e.record_date) << e.serial;
        EXPECT_EQ(want.price_date, e.price_date) << e.serial;
    }
    EXPECT_EQ(days[0].market.companies[IGM].price[COMMON][0], e.price);
    EXPECT_EQ(ACTIVITY_END, activity_reader_next(&reader, &e));
    activity_reader_close(&reader);
}

// A log whose last entry is damaged is never appended to: the trade is not saved, nothing
// changes, and the door log names market.act.
TEST(LeagueBoard, ADamagedLogRefusesTheSave) {
    SessionWorkDir dir;
    lay_out_one_player("DAMAGED LOG");
    std::string log(2 * ACTIVITY_SLOT_SIZE, 'x');
    write_whole_file(ACTIVITY_LOG_PATH, log);
    const std::string market_before = read_whole_file("market.dat");
    const std::string players_before = read_whole_file("market.plr");
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        door_log_open("door.log", 1, game_file_refused_for_log);
        start_one_player("DAMAGED LOG");
        _exit(shared_data_trade(TRADE_BUY, COMMON, IGM, 5) == SHARED_FAILED ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(market_before == read_whole_file("market.dat"));
    EXPECT_TRUE(players_before == read_whole_file("market.plr"));
    EXPECT_EQ(log, read_whole_file(ACTIVITY_LOG_PATH));
    EXPECT_NE(std::string::npos,
              read_whole_file("door.log").find("save (trade): FAILED: market.act: "))
        << read_whole_file("door.log");
}

// A board whose league cannot be read plays on the market as stored, however old, and the
// door log says why: it never moves its market on its own.
TEST(LeagueBoard, ABrokenLeagueLeavesTheMarketAsStored) {
    const struct {
        const char *what;
        const char *config;   // league.cfg's text; nullptr: the sound one, its key removed
        const char *line;
    } cases[] = {
        {"a setting misspelt", "league Test League\nbord alpha\n",
         "league: league.cfg line 2: unknown setting 'bord'; the market stays as stored"},
        {"no coordinator key", nullptr,
         "league: no day applied: the coordinator's key file cannot be read; the market stays "
         "as stored"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SessionWorkDir dir;
        reset_session_state("NOBODY");
        league_test_board();
        if (c.config != nullptr)
            write_whole_file("league.cfg", c.config);
        else
            ASSERT_EQ(0, unlink("coordinator.pub"));
        deliver(season_days()[0]);
        set_default_market();
        Market image = market;
        memcpy(image.last_update, "Mar 01 2024", DATE_SIZE);
        write_market_file(image);
        write_players({make_player("A", 5000)});
        std::string market_before = read_whole_file("market.dat");
        std::string players_before = read_whole_file("market.plr");
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            door_test_begin("");
            door_log_open("door.log", 1, game_file_refused_for_log);
            reset_session_state("A");
            memcpy(today, PLAY_DATE, DATE_SIZE);
            load_market();
            _exit(strncmp(market.last_update, "Mar 01 2024", DATE_SIZE) == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(market_before, read_whole_file("market.dat"));
        EXPECT_EQ(players_before, read_whole_file("market.plr"));
        std::string log = read_whole_file("door.log");
        EXPECT_NE(std::string::npos, log.find(c.line)) << log;
    }
}

}   // namespace
