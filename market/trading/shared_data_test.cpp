#include "market/trading/shared_data.h"

#include <csignal>
#include <string>
#include <utility>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "common/data_lock.h"
#include "common/market_file.h"
#include "common/os_calls_double.h"
#include "common/sparse_players.h"
#include "market/screens/session_state.h"
#include "market/session/session_test_support.h"
#include "market/trading/trading.h"

namespace {

class SharedData : public ::testing::Test {
protected:
    void SetUp() override { reset_session_state("CALLER"); }
    // The market as start-up leaves it: stored, read and taken as the session's base.
    void store_market(const Market &image) {
        write_market_file(image);
        market = image;
        market_loaded = 1;
        shared_data_start();
    }
    SessionWorkDir dir_;
};

// --- the caller's record

TEST_F(SharedData, RecordIsFoundAgainByNameAfterTheFileWasRewritten) {
    write_players({make_player("AL", 1), make_player("BO", 2), make_player("CALLER", 3)});
    player = make_player("Caller", 3);    // as start-up found it, at the third place
    player_position = 2 * PLAYER_FILE_SIZE;
    player_loaded = 1;
    player.cash = 4321;
    // meanwhile another copy's daily rewrite dropped AL: the caller is now second
    write_players({make_player("BO", 2), make_player("CALLER", 3)});

    EXPECT_EQ(SHARED_SAVED, shared_data_save());
    std::vector<Player> stored = read_players();
    ASSERT_EQ(2u, stored.size());
    EXPECT_STREQ("BO", stored[0].name);
    EXPECT_EQ(2000, stored[0].cash);
    EXPECT_EQ(4321, stored[1].cash);
    EXPECT_EQ(PLAYER_FILE_SIZE, player_position);
}

TEST_F(SharedData, TheRememberedPlaceIsUsedWhileTheSameFileHoldsTheCallerThere) {
    write_players({make_player("AL", 1), make_player("CALLER", 3)});
    int fd = open("market.plr", O_RDONLY);
    ASSERT_GE(fd, 0);
    shared_data_note_player_file(fd);
    close(fd);
    player = make_player("CALLER", 3);
    player_position = PLAYER_FILE_SIZE;
    player_loaded = 1;
    player.cash = 77;
    EXPECT_EQ(SHARED_SAVED, shared_data_save());
    EXPECT_EQ(77, read_players()[1].cash);

    // Renamed by the editor of another copy: the name no longer matches there, so the file
    // is searched, and the caller is added at its end rather than written over AL's successor.
    std::vector<Player> records = read_players();
    snprintf(records[1].name, NAME_SIZE, "%s", "RENAMED");
    write_players(records);
    player.cash = 78;
    EXPECT_EQ(SHARED_SAVED, shared_data_save());
    records = read_players();
    ASSERT_EQ(3u, records.size());
    EXPECT_STREQ("RENAMED", records[1].name);
    EXPECT_EQ(78, records[2].cash);
}

// In a sparse market.plr of more than 4 GiB the caller's record, remembered from start-up
// past the 2 GiB or the 4 GiB mark, takes his trade in place, and a new caller's record goes
// to the end past 4 GiB; market.dat takes each trade with it.
TEST_F(SharedData, RecordsPastTwoAndFourGiBTakeTheTradeInPlace) {
    const int64_t past_2 = record_below(MARK_2_GIB) + PLAYER_FILE_SIZE;
    const int64_t past_4 = record_below(MARK_4_GIB) + PLAYER_FILE_SIZE;
    if (put_player_at("market.plr", past_2, make_player("CALLER TWO", 0)) != 0 ||
        put_player_at("market.plr", past_4, make_player("CALLER FOUR", 0)) != 0)
        GTEST_SKIP() << "no sparse file of 4 GiB here";
    store_market(market);
    const struct { const char *name; int64_t at; } cases[] = {
        {"CALLER TWO", past_2},
        {"CALLER FOUR", past_4},
        {"NEWCOMER", past_4 + PLAYER_FILE_SIZE},   // not in the file: appended
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int fd = open("market.plr", O_RDONLY);
        ASSERT_GE(fd, 0);
        shared_data_note_player_file(fd);
        close(fd);
        player = make_player(c.name, 0);
        player.cash = 1000000;
        player_position = c.at;
        player_loaded = 1;
        const int32_t available = stored_market().companies[1].available[COMMON];

        EXPECT_EQ(3, shared_data_trade(TRADE_BUY, COMMON, 1, 3));
        EXPECT_EQ(c.at, player_position);
        Player stored;
        ASSERT_EQ(0, get_player_at("market.plr", c.at, &stored));
        EXPECT_STREQ(c.name, stored.name);
        EXPECT_EQ(3, stored.holdings[1].held[COMMON]);
        EXPECT_EQ(available - 3, stored_market().companies[1].available[COMMON]);
    }
    struct stat status;
    ASSERT_EQ(0, stat("market.plr", &status));
    EXPECT_EQ(past_4 + 2 * PLAYER_FILE_SIZE, (int64_t)status.st_size);
    EXPECT_EQ("", read_whole_file("market.err"));
}

TEST_F(SharedData, TwoNewPlayersBothKeepTheirRecords) {
    write_players({});
    // both started while market.plr was empty: both were at position 0
    player = make_player("NEW ONE", 0);
    player_loaded = 1;
    EXPECT_EQ(SHARED_SAVED, shared_data_save());
    player = make_player("NEW TWO", 0);
    player_position = 0;
    EXPECT_EQ(SHARED_SAVED, shared_data_save());
    std::vector<Player> stored = read_players();
    ASSERT_EQ(2u, stored.size());
    EXPECT_STREQ("NEW ONE", stored[0].name);
    EXPECT_STREQ("NEW TWO", stored[1].name);
}

TEST_F(SharedData, ANewRecordReplacesAPartialRecordAtTheEnd) {
    write_players({make_player("AL", 1)});
    FILE *f = fopen("market.plr", "ab");
    ASSERT_NE(nullptr, f);
    fwrite(std::string(100, '\x7f').data(), 1, 100, f);
    fclose(f);
    player = make_player("NEW", 0);
    player_loaded = 1;
    EXPECT_EQ(SHARED_SAVED, shared_data_save());
    EXPECT_EQ(2u * PLAYER_FILE_SIZE, read_whole_file("market.plr").size());
    EXPECT_STREQ("NEW", read_players()[1].name);
}

TEST_F(SharedData, NothingIsWrittenThatStartUpNeverLoaded) {
    write_players({make_player("AL", 1)});
    std::string players_before = read_whole_file("market.plr");
    market.general_trend = 9;
    EXPECT_EQ(SHARED_SKIPPED, shared_data_save());
    EXPECT_EQ(players_before, read_whole_file("market.plr"));
    EXPECT_FALSE(file_exists("market.dat"));
}

TEST_F(SharedData, FailedSavesAreLoggedAndChangeNothing) {
    // market.plr gone (a save never creates it), market.dat a directory.
    player = make_player("CALLER", 0);
    player_loaded = 1;
    EXPECT_EQ(SHARED_FAILED, shared_data_save());
    EXPECT_NE(std::string::npos, read_whole_file("market.err").find("market.plr"));
    EXPECT_FALSE(file_exists("market.plr"));

    write_players({make_player("CALLER", 0)});
    std::string players_before = read_whole_file("market.plr");
    ASSERT_EQ(0, mkdir("market.dat", 0700));
    market_loaded = 1;
    player.cash = 5;
    EXPECT_EQ(SHARED_FAILED, shared_data_save());
    EXPECT_NE(std::string::npos, read_whole_file("market.err").find("market.dat"));
    EXPECT_EQ(players_before, read_whole_file("market.plr"));
}

// --- the market: only what the session did itself

TEST_F(SharedData, TradesAndEditsOfTwoCopiesBothReachTheMarket) {
    store_market(market);
    const int32_t at_start = market.companies[2].available[COMMON];
    // This copy: a purchase of 10 and the sysop's new name for company 4.
    market.companies[2].available[COMMON] -= 10;
    snprintf(market.companies[4].name, NAME_SIZE, "%s", "Renamed Inc.");
    // Meanwhile another copy sold 3 and its sysop changed company 6's split price.
    Market other = stored_market();
    other.companies[2].available[COMMON] += 3;
    other.companies[6].split_price = 321;
    write_market_file(other);

    EXPECT_EQ(SHARED_SAVED, shared_data_save());
    Market stored = stored_market();
    EXPECT_EQ(at_start - 10 + 3, stored.companies[2].available[COMMON]);
    EXPECT_STREQ("Renamed Inc.", stored.companies[4].name);
    EXPECT_EQ(321, stored.companies[6].split_price);
    // The image now shows the other copy's changes too, and a second save adds nothing.
    EXPECT_EQ(at_start - 7, market.companies[2].available[COMMON]);
    EXPECT_EQ(321, market.companies[6].split_price);
    EXPECT_EQ(SHARED_SAVED, shared_data_save());
    EXPECT_EQ(at_start - 7, stored_market().companies[2].available[COMMON]);
}

TEST_F(SharedData, ATradeTakesNoMoreThanTheStoredMarketStillHolds) {
    write_players({make_player("CALLER", 0)});
    player = make_player("CALLER", 0);
    player_loaded = 1;
    player.cash = 1000000;
    store_market(market);
    const int16_t price = market.companies[1].price[COMMON][0];
    // Another copy took all but 4 units after this session read the market.
    Market other = stored_market();
    other.companies[1].available[COMMON] = 4;
    write_market_file(other);

    EXPECT_EQ(4, shared_data_trade(TRADE_BUY, COMMON, 1, 500));
    EXPECT_EQ(4, player.holdings[1].held[COMMON]);
    EXPECT_EQ(1000000 - 4 * price, player.cash);
    EXPECT_STREQ(today, player.last_traded);
    EXPECT_EQ(0, stored_market().companies[1].available[COMMON]);
    EXPECT_EQ(4, read_players()[0].holdings[1].held[COMMON]);   // saved with the trade

    // Nothing left: nothing traded, the day not counted as traded.
    memcpy(player.last_traded, NEVER_DATE, DATE_SIZE);
    EXPECT_EQ(0, shared_data_trade(TRADE_BUY, COMMON, 1, 1));
    EXPECT_STREQ(NEVER_DATE, player.last_traded);
    EXPECT_EQ(4, player.holdings[1].held[COMMON]);
}

TEST_F(SharedData, ATradeThatCannotBeSavedIsNotMade) {
    write_players({make_player("CALLER", 0)});
    player = make_player("CALLER", 0);
    player_loaded = 1;
    store_market(market);
    ASSERT_EQ(0, unlink("market.dat"));
    ASSERT_EQ(0, mkdir("market.dat", 0700));
    Market before = market;
    EXPECT_EQ(SHARED_FAILED, shared_data_trade(TRADE_BUY, COMMON, 1, 3));
    EXPECT_EQ(0, player.holdings[1].held[COMMON]);
    EXPECT_EQ(2000, player.cash);
    EXPECT_EQ(0, memcmp(&before, &market, sizeof market));
    EXPECT_NE(std::string::npos, read_whole_file("market.err").find("market.dat"));
}

TEST_F(SharedData, ASessionAcrossMidnightTradesOnTheNewDayAndItsRecordCatchesUp) {
    // The session's image is of Mar 31; past midnight another copy ran the update of Apr 01,
    // in which company 2's common stock crashed and company 5 split.
    memcpy(market.last_update, "Mar 31 2005", DATE_SIZE);
    store_market(market);
    static Market newer;
    newer = market;
    memcpy(newer.last_update, "Apr 01 2005", DATE_SIZE);
    newer.companies[2].crash_flag[COMMON] = 1;
    newer.companies[5].split_flag = 1;
    newer.companies[5].available[COMMON] *= 2;
    newer.companies[0].price[BONDS][0] = 900;
    newer.companies[0].bond_value = 1000;
    newer.companies[7].price[COMMON][0] = 99;
    write_market_file(newer);

    write_players({make_player("CALLER", 3)});
    player = make_player("CALLER", 3);
    player_loaded = 1;
    player.holdings[2].held[COMMON] = 50;
    player.holdings[5].held[COMMON] = 11;
    player.holdings[0].held[BONDS] = 2;   // April: the bonds mature
    int32_t cash = player.cash;
    market.companies[9].available[COMMON] -= 6;   // bought during the session (no dividend)
    player.holdings[9].held[COMMON] = 6;

    EXPECT_EQ(SHARED_SAVED, shared_data_save());
    std::vector<Player> records = read_players();
    ASSERT_EQ(1u, records.size());
    const Player &r = records[0];
    EXPECT_EQ(0, r.holdings[2].held[COMMON]);
    EXPECT_EQ(1, r.holdings[2].crash_count[COMMON]);
    EXPECT_EQ(22, r.holdings[5].held[COMMON]);
    EXPECT_EQ(1, r.holdings[5].split_count);
    EXPECT_EQ(0, r.holdings[0].held[BONDS]);
    EXPECT_EQ(6, r.holdings[9].held[COMMON]);
    EXPECT_EQ(cash + 2 * 1000, r.cash);
    Market stored = stored_market();
    EXPECT_STREQ("Apr 01 2005", stored.last_update);
    EXPECT_EQ(99, stored.companies[7].price[COMMON][0]);   // the new day's prices stay
    EXPECT_EQ(newer.companies[9].available[COMMON] - 6, stored.companies[9].available[COMMON]);

    // The day's events come once: a second save changes nothing more.
    EXPECT_EQ(SHARED_SAVED, shared_data_save());
    EXPECT_EQ(22, read_players()[0].holdings[5].held[COMMON]);
    EXPECT_EQ(cash + 2 * 1000, read_players()[0].cash);
    EXPECT_EQ(stored.companies[9].available[COMMON],
              stored_market().companies[9].available[COMMON]);
    EXPECT_STREQ("Mar 31 2005", market.last_update);   // the session goes on on its own day
}

}  // namespace

namespace {

// A record saved with a trade, before the session is booked, must survive the session being
// killed there: dated today (the next day's rewrite would drop a record dated 1900), worth
// what it holds (a new record worth 0 would next time count as wiped out), no session counted.
TEST_F(SharedData, ARecordSavedWithATradeStandsOnItsOwnShouldTheSessionNeverEnd) {
    write_players({});
    store_market(market);
    player = make_player("CALLER", 0);
    memcpy(player.last_played, NEVER_DATE, DATE_SIZE);
    player.calls_today = 3;   // of a day long gone
    player_loaded = 1;
    ASSERT_EQ(2, shared_data_trade(TRADE_BUY, COMMON, 1, 2));
    std::vector<Player> records = read_players();
    ASSERT_EQ(1u, records.size());
    EXPECT_STREQ(today, records[0].last_played);
    EXPECT_EQ(0, records[0].calls_today);
    EXPECT_EQ(2000, records[0].net_worth);   // cash spent on shares worth as much
    EXPECT_EQ(3, player.calls_today);        // the session's own copy is booked at its end
}

}  // namespace

namespace {

// Two stored players, the caller one of them, and a session that bought 5 shares.
std::vector<Player> session_with_a_purchase() {
    std::vector<Player> stored = {make_player("AL", 1), make_player("CALLER", 3)};
    write_players(stored);
    player = make_player("CALLER", 3);
    player_loaded = 1;
    player.cash = 1;
    return stored;
}

// A full disk at the session end (played by a file-size limit in a child): both files as
// they were, the failure logged with its cause.
TEST_F(SharedData, AFullDiskAtTheSessionEndLeavesBothFilesAndIsLogged) {
    session_with_a_purchase();
    store_market(market);
    market.companies[2].available[COMMON] -= 5;
    const std::string players_before = read_whole_file("market.plr");
    const std::string market_before = read_whole_file("market.dat");
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(shared_data_save() == SHARED_FAILED ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(players_before, read_whole_file("market.plr"));
    EXPECT_EQ(market_before, read_whole_file("market.dat"));
    std::string log = read_whole_file("market.err");
    // the journal, written before either file is touched, is what the limit stopped
    EXPECT_NE(std::string::npos,
              log.find("Error - Can't use journal file (market.jnl): File too large.\n")) << log;
}

}  // namespace

namespace {

// The session end stopped before any one of its system calls (killed, or a power loss that
// loses what was not flushed), or with any one of them failing: the next copy finds the
// session's trade on both files or on neither.
TEST_F(SharedData, AStopOrAFailureAtAnyCallOfTheSessionEndLeavesBothFilesOrNeither) {
    const Market start = market;
    const std::vector<Player> stored = session_with_a_purchase();
    store_market(start);
    market.companies[2].available[COMMON] -= 5;
    auto prepare = [&] {
        write_players(stored);
        write_market_file(start);
    };
    const std::string players_before = read_whole_file("market.plr");
    const std::string market_before = read_whole_file("market.dat");
    auto next_copy_finds = [] {
        DataLock lock;
        data_lock_init(&lock);
        EXPECT_EQ(DATA_LOCK_OK, data_lock_take(&lock, DATA_SHARED, 5000));
        data_lock_release(&lock);
        return std::make_pair(read_whole_file("market.dat"), read_whole_file("market.plr"));
    };
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
        _exit(shared_data_save() == SHARED_SAVED ? 0 : 1);
    int status = -1;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_EQ(0, status);   // saved, undisturbed, leaving this copy's state as it was
    const auto after = next_copy_finds();
    const auto before = std::make_pair(market_before, players_before);
    ASSERT_NE(before.first, after.first);
    ASSERT_NE(before.second, after.second);

    for (bool power_loss : {false, true}) {
        SCOPED_TRACE(power_loss ? "power lost" : "killed");
        int stops = os_double_stop_at_every_call(
            power_loss, prepare, [] { shared_data_save(); },
            [&](int n) {
                auto left = next_copy_finds();
                EXPECT_TRUE(left == before || left == after) << "stopped before call " << n;
            });
        EXPECT_GT(stops, 8);
    }
    int failures = os_double_fail_every_call(
        EIO, prepare, [] { return shared_data_save() + 10; },
        [&](int n, int result) {
            auto left = next_copy_finds();
            EXPECT_TRUE(result - 10 == SHARED_SAVED ? left == after : left == before)
                << "call " << n << " result " << result - 10;
        });
    EXPECT_GT(failures, 8);
}

}   // namespace
