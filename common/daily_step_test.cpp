#include "common/daily_step.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>
#include <vector>

#include "common/data_lock.h"
#include "common/default_market.h"
#include "common/market_file.h"
#include "common/os_calls_double.h"
#include "common/player_file.h"
#include "common/records.h"
#include "common/test_support.h"

namespace {

// Every call of the stand-in update leaves one byte in updates.log ('P' with prices moved,
// 'F' for a fresh market), so calls from several processes can be counted afterwards.
void log_call(char what) {
    int fd = open("updates.log", O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
        if (write(fd, &what, 1) != 1)
            ADD_FAILURE() << "updates.log";
        close(fd);
    }
}

// A recognisable day's move: IGM's common rises by exactly 1 and the stock is flagged as
// split, so every player's IGM holding doubles once per step.
int test_update(const char *today, bool move_prices) {
    Company *igm = &market.companies[0];
    if (move_prices) {
        igm->price[COMMON][0] = (int16_t)(igm->price[COMMON][0] + 1);
        igm->split_flag = 1;
    }
    snprintf(market.last_update, DATE_SIZE, "%s", today);
    log_call(move_prices ? 'P' : 'F');
    return 0;
}

std::string calls() {
    std::vector<unsigned char> b = file_bytes("updates.log");
    return std::string(b.begin(), b.end());
}

Player make_player(const char *name, const char *last_played, int32_t igm_common) {
    Player p;
    memset(&p, 0, sizeof p);
    snprintf(p.name, sizeof p.name, "%s", name);
    snprintf(p.last_played, sizeof p.last_played, "%s", last_played);
    snprintf(p.last_traded, sizeof p.last_traded, "%s", last_played);
    p.cash = 2000;
    p.holdings[0].held[COMMON] = igm_common;
    return p;
}

// The built-in market dated `date`, saved as market.dat; IGM's common at 145.
void save_market_dated(const char *date) {
    set_default_market();
    snprintf(market.last_update, DATE_SIZE, "%s", date);
    ASSERT_EQ(0, write_stock_data());
}

class DailyStep : public ::testing::Test {
protected:
    void SetUp() override { saved_ = market; }
    void TearDown() override { market = saved_; }
    Market saved_;
};

TEST_F(DailyStep, NewDayMovesSavesAndRewritesThePlayers) {
    ScopedWorkDir dir;
    save_market_dated("Mar 05 2024");
    write_players({make_player("A", "Mar 05 2024", 10), make_player("B", "Mar 01 2024", 3)});
    set_default_market();
    char previous[DATE_SIZE] = "";
    EXPECT_EQ(DAILY_STEPPED, daily_step_waiting("Mar 06 2024", test_update, previous, 500));
    EXPECT_EQ("P", calls());
    EXPECT_STREQ("Mar 05 2024", previous);
    EXPECT_STREQ("Mar 06 2024", market.last_update);
    Market stored = stored_market();
    EXPECT_STREQ("Mar 06 2024", stored.last_update);
    EXPECT_EQ(146, stored.companies[0].price[COMMON][0]);
    std::vector<Player> players = read_players();
    ASSERT_EQ(2u, players.size());
    EXPECT_EQ(20, players[0].holdings[0].held[COMMON]);
    EXPECT_EQ(6, players[1].holdings[0].held[COMMON]);
    EXPECT_EQ(1, players[0].holdings[0].split_count);
}

TEST_F(DailyStep, MarketAlreadyMovedTodayIsAdoptedNotMovedAgain) {
    ScopedWorkDir dir;
    save_market_dated("Mar 06 2024");
    std::vector<unsigned char> before = file_bytes("market.dat");
    write_players({make_player("A", "Mar 05 2024", 10)});
    std::vector<unsigned char> players_before = file_bytes("market.plr");
    memset(&market, 0, sizeof market);   // the session's stale image
    strcpy(market.last_update, "Mar 05 2024");
    EXPECT_EQ(DAILY_CURRENT, daily_step_waiting("Mar 06 2024", test_update, nullptr, 500));
    EXPECT_EQ("", calls());
    EXPECT_STREQ("Mar 06 2024", market.last_update);
    EXPECT_STREQ("IGM", market.companies[0].symbol);
    EXPECT_EQ(before, file_bytes("market.dat"));
    EXPECT_EQ(players_before, file_bytes("market.plr"));
}

// A session that started before midnight still has yesterday as its date: it must neither move
// the market that another copy moved today nor date it back.
TEST_F(DailyStep, SessionFromBeforeMidnightNeverStampsTheMarketBack) {
    ScopedWorkDir dir;
    save_market_dated("Mar 01 2024");   // a later month than the session's date, too
    std::vector<unsigned char> before = file_bytes("market.dat");
    write_players({make_player("A", "Feb 28 2024", 10)});
    std::vector<unsigned char> players_before = file_bytes("market.plr");
    EXPECT_EQ(DAILY_CURRENT, daily_step_waiting("Feb 29 2024", test_update, nullptr, 500));
    EXPECT_EQ("", calls());
    EXPECT_EQ(before, file_bytes("market.dat"));
    EXPECT_EQ(players_before, file_bytes("market.plr"));
    EXPECT_STREQ("Mar 01 2024", market.last_update);
}

TEST_F(DailyStep, UnreadableDateCountsAsOld) {
    ScopedWorkDir dir;
    save_market_dated("??? 99 9999");
    EXPECT_EQ(DAILY_STEPPED, daily_step_waiting("Mar 06 2024", test_update, nullptr, 100));
    EXPECT_EQ("P", calls());
    EXPECT_STREQ("Mar 06 2024", stored_market().last_update);
}

TEST_F(DailyStep, FirstRunMakesTheMarketWithoutMovingPrices) {
    ScopedWorkDir dir;
    char previous[DATE_SIZE] = "";
    EXPECT_EQ(DAILY_FRESH, daily_step_waiting("Mar 06 2024", test_update, previous, 100));
    EXPECT_EQ("F", calls());
    EXPECT_STREQ("Jan 01 1900", previous);
    Market stored = stored_market();
    EXPECT_STREQ("Mar 06 2024", stored.last_update);
    EXPECT_EQ(145, stored.companies[0].price[COMMON][0]);
    EXPECT_EQ(0, stored.companies[0].split_flag);
    // The next copy the same day finds it current.
    EXPECT_EQ(DAILY_CURRENT, daily_step_waiting("Mar 06 2024", test_update, nullptr, 100));
    EXPECT_EQ("F", calls());
}

TEST_F(DailyStep, MissingPlayerFileKeepsTheMovedMarket) {
    ScopedWorkDir dir;
    save_market_dated("Mar 05 2024");
    EXPECT_EQ(DAILY_STEPPED, daily_step_waiting("Mar 06 2024", test_update, nullptr, 100));
    EXPECT_EQ(146, stored_market().companies[0].price[COMMON][0]);
}

TEST_F(DailyStep, BusyLockLeavesEverythingAsItWas) {
    ScopedWorkDir dir;
    save_market_dated("Mar 05 2024");
    Holder holder = hold_in_child("market.lck", HOLD_BOTH_LOCKS);
    ASSERT_TRUE(holder.holding);
    memset(&market, 0x11, sizeof market);
    Market before = market;
    EXPECT_EQ(DAILY_BUSY, daily_step_waiting("Mar 06 2024", test_update, nullptr, 50));
    release_holder(&holder);
    EXPECT_EQ(0, memcmp(&before, &market, sizeof market));
    EXPECT_EQ("", calls());
    EXPECT_STREQ("Mar 05 2024", stored_market().last_update);
}

TEST_F(DailyStep, ShortMarketFileIsUnreadable) {
    ScopedWorkDir dir;
    save_market_dated("Mar 05 2024");
    ASSERT_EQ(0, truncate("market.dat", MARKET_FILE_SIZE - 1));
    EXPECT_EQ(DAILY_UNREADABLE, daily_step_waiting("Mar 06 2024", test_update, nullptr, 50));
    EXPECT_EQ("", calls());
    EXPECT_EQ((size_t)MARKET_FILE_SIZE - 1, file_bytes("market.dat").size());
}

// The market cannot be saved (a full disk, played by a file-size limit in a child): the
// players must not be rewritten for a day market.dat does not show, nor the market moved
// for a day the players never had; the session plays on the market as stored.
TEST_F(DailyStep, FailedSaveLeavesThePlayersAlone) {
    ScopedWorkDir dir;
    save_market_dated("Mar 05 2024");
    write_players({make_player("A", "Mar 05 2024", 10)});
    std::vector<unsigned char> players_before = file_bytes("market.plr");
    std::vector<unsigned char> market_before = file_bytes("market.dat");
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        int rc = daily_step_waiting("Mar 06 2024", test_update, nullptr, 100);
        _exit(rc == DAILY_NOT_SAVED && market.companies[0].price[COMMON][0] == 145 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(players_before, file_bytes("market.plr"));
    EXPECT_EQ(market_before, file_bytes("market.dat"));
    EXPECT_FALSE(file_exists("market.tmp"));   // the players' new day is not left behind
}

// The units that come back during the rewrite (a dropped player's shares, matured bonds)
// reach market.dat too, not only the image in memory.
TEST_F(DailyStep, ReturnedUnitsAreSaved) {
    ScopedWorkDir dir;
    set_default_market();
    strcpy(market.last_update, "Feb 29 2024");
    market.companies[0].available[COMMON] -= 60;   // 10 held by each, doubled by the split
    market.companies[3].available[BONDS] -= 7;
    ASSERT_EQ(0, write_stock_data());
    Player gone = make_player("GONE", "Jan 02 2024", 10);
    Player kept = make_player("KEPT", "Feb 29 2024", 20);
    kept.holdings[3].held[BONDS] = 7;
    write_players({gone, kept});
    EXPECT_EQ(DAILY_STEPPED, daily_step_waiting("Mar 06 2024", test_update, nullptr, 500));
    Market stored = stored_market();
    EXPECT_EQ(2000000 - 60 + 20, stored.companies[0].available[COMMON]);
    EXPECT_EQ(1000, stored.companies[3].available[BONDS]);
    std::vector<Player> players = read_players();
    ASSERT_EQ(1u, players.size());
    EXPECT_EQ(40, players[0].holdings[0].held[COMMON]);
    EXPECT_EQ(0, players[0].holdings[3].held[BONDS]);
    EXPECT_EQ(2000 + 7 * 1000 + 40 * 146 / 50, players[0].cash);
}

// A copy of the game reading market.dat when the step wants to save it: the save waits for
// the reader instead of giving up the day.
TEST_F(DailyStep, SaveWaitsForAReaderOfTheMarket) {
    ScopedWorkDir dir;
    save_market_dated("Mar 05 2024");
    write_players({make_player("A", "Mar 05 2024", 10)});
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    fflush(nullptr);
    pid_t reader = fork();
    if (reader == 0) {
        close(ready[0]);
        int fd = open("market.dat", O_RDONLY);
        struct flock record;
        memset(&record, 0, sizeof record);
        record.l_type = F_RDLCK;
        record.l_whence = SEEK_SET;
        char ok = fd >= 0 && flock(fd, LOCK_SH | LOCK_NB) == 0 && fcntl(fd, F_SETLK, &record) == 0 ? 'y' : 'n';
        if (write(ready[1], &ok, 1) != 1)
            _exit(2);
        usleep(300 * 1000);
        _exit(0);
    }
    close(ready[1]);
    char ok = 'n';
    ASSERT_EQ(1, read(ready[0], &ok, 1));
    ASSERT_EQ('y', ok);
    EXPECT_EQ(DAILY_STEPPED, daily_step_waiting("Mar 06 2024", test_update, nullptr, 10000));
    waitpid(reader, nullptr, 0);
    EXPECT_EQ(146, stored_market().companies[0].price[COMMON][0]);
    EXPECT_EQ(20, read_players()[0].holdings[0].held[COMMON]);
}

// Several copies of the game start on a new day at the same moment: the day is applied exactly
// once and every player record survives whole.
TEST_F(DailyStep, CopiesStartedTogetherStepExactlyOnce) {
    ScopedWorkDir dir;
    save_market_dated("Mar 05 2024");
    std::vector<Player> players;
    for (int i = 0; i < 200; i++)
        players.push_back(make_player(("PLAYER " + std::to_string(i)).c_str(), "Mar 05 2024", i));
    write_players(players);

    const int copies = 8;
    int gate[2];
    ASSERT_EQ(0, pipe(gate));
    std::vector<pid_t> pids;
    fflush(nullptr);
    for (int n = 0; n < copies; n++) {
        pid_t pid = fork();
        if (pid == 0) {
            close(gate[1]);
            char c;
            while (read(gate[0], &c, 1) > 0) {
            }
            set_default_market();   // each copy read yesterday's market at its start
            int rc = daily_step_waiting("Mar 06 2024", test_update, nullptr, 20000);
            bool moved_once = market.companies[0].price[COMMON][0] == 146;
            _exit(moved_once ? rc + 10 : 99);
        }
        pids.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]);   // all copies go at once
    int stepped = 0, current = 0;
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        int rc = WEXITSTATUS(status) - 10;
        if (rc == DAILY_STEPPED)
            stepped++;
        else if (rc == DAILY_CURRENT)
            current++;
        else
            ADD_FAILURE() << "a copy ended with " << rc;
    }
    EXPECT_EQ(1, stepped);
    EXPECT_EQ(copies - 1, current);
    EXPECT_EQ("P", calls());
    Market stored = stored_market();
    EXPECT_EQ(146, stored.companies[0].price[COMMON][0]);
    EXPECT_STREQ("Mar 06 2024", stored.last_update);
    std::vector<Player> after = read_players();
    ASSERT_EQ(players.size(), after.size());
    for (size_t i = 0; i < after.size(); i++) {
        EXPECT_STREQ(players[i].name, after[i].name);
        EXPECT_EQ(2 * (int32_t)i, after[i].holdings[0].held[COMMON]) << i;
        EXPECT_EQ(1, after[i].holdings[0].split_count) << i;
    }
    EXPECT_EQ(players.size() * PLAYER_FILE_SIZE, file_bytes("market.plr").size());
}

}  // namespace

namespace {

// A directory or a named pipe where market.plr should be holds no players: the market moves on
// (the step never waits on the pipe), and the thing in market.plr's place is left alone.
TEST_F(DailyStep, APlayerFileThatIsNoFileHoldsNoPlayersAndNeverHangsTheStep) {
    for (bool pipe_in_place : {false, true}) {
        ScopedWorkDir dir;
        save_market_dated("Mar 05 2024");
        ASSERT_EQ(0, pipe_in_place ? mkfifo("market.plr", 0600) : mkdir("market.plr", 0700));
        EXPECT_EQ(DAILY_STEPPED, daily_step_waiting("Mar 06 2024", test_update, nullptr, 500))
            << pipe_in_place;
        EXPECT_EQ(146, stored_market().companies[0].price[COMMON][0]) << pipe_in_place;
        struct stat status;
        ASSERT_EQ(0, lstat("market.plr", &status));
        EXPECT_TRUE(pipe_in_place ? S_ISFIFO(status.st_mode) : S_ISDIR(status.st_mode));
    }
}

}  // namespace

namespace {

// Both files as they stand.
struct DayFiles {
    std::vector<unsigned char> market, players;
    static DayFiles now() { return {file_bytes("market.dat"), file_bytes("market.plr")}; }
    bool operator==(const DayFiles &o) const { return market == o.market && players == o.players; }
};

// Yesterday's market and two players, one of them gone too long: the step moves the market,
// doubles the IGM holding and drops the old player, giving his units back.
void prepare_yesterday() {
    unlink("market.tmp");
    save_market_dated("Mar 05 2024");
    write_players({make_player("A", "Mar 05 2024", 10), make_player("OLD", "Jan 01 2024", 7)});
}

// The next copy's view of the files: market.lck taken, which finishes what a stopped copy
// left, and let go.
void take_the_lock_once() {
    DataLock lock;
    data_lock_init(&lock);
    ASSERT_EQ(DATA_LOCK_OK, data_lock_take(&lock, DATA_SHARED, 5000));
    data_lock_release(&lock);
}

// The daily step stopped before any one of its system calls (killed, or a power loss that
// loses what was not flushed), or with any one of them failing: the next copy finds the day
// on both files or on neither.
TEST_F(DailyStep, AStopOrAFailureAtAnyCallLeavesTheDayOnBothFilesOrNeither) {
    ScopedWorkDir dir;
    prepare_yesterday();
    const DayFiles before = DayFiles::now();
    ASSERT_EQ(DAILY_STEPPED, daily_step_waiting("Mar 06 2024", test_update, nullptr, 5000));
    const DayFiles after = DayFiles::now();
    ASSERT_FALSE(before.market == after.market || before.players == after.players);

    for (bool power_loss : {false, true}) {
        SCOPED_TRACE(power_loss ? "power lost" : "killed");
        int stops = os_double_stop_at_every_call(
            power_loss, prepare_yesterday,
            [] { daily_step_waiting("Mar 06 2024", test_update, nullptr, 5000); },
            [&](int n) {
                take_the_lock_once();
                DayFiles left = DayFiles::now();
                EXPECT_TRUE(left == before || left == after) << "stopped before call " << n;
            });
        EXPECT_GT(stops, 10);
    }
    int failures = os_double_fail_every_call(
        EIO, prepare_yesterday,
        [] { return daily_step_waiting("Mar 06 2024", test_update, nullptr, 5000) + 10; },
        [&](int n, int result) {
            int rc = result - 10;
            if (rc == DAILY_NOT_SAVED || rc == DAILY_PLAYERS_NOT_SAVED) {
                EXPECT_TRUE(DayFiles::now() == before) << "call " << n << " result " << rc;
            }
            take_the_lock_once();
            DayFiles left = DayFiles::now();
            EXPECT_TRUE(rc == DAILY_STEPPED ? left == after : left == before || left == after)
                << "call " << n << " result " << rc;
        });
    EXPECT_GT(failures, 10);
}

}   // namespace
