/*
 * Runs the start-up lookup and its portfolio helpers against a real market.plr in a work directory
 * and the market in memory. Each test starts as the caller "John Doe", and most write the player
 * file, call find_or_create_player and compare its result with the globals it sets. For a busy
 * file, a forked child holds the locks while the lookup runs in the parent, so those tests depend
 * on real time and must reap the child.
 */
#include <csignal>
#include <ctime>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "common/patient_open.h"
#include "door/door_test_io.h"
#include "market/screens/session_state.h"
#include "market/session/player_lookup.h"
#include "market/session/session_test_support.h"

namespace {

class PlayerLookup : public ::testing::Test {
protected:
    void SetUp() override {
        reset_session_state("John Doe");
        // The carriage return answers the wait for Enter after the wiped-out notice.
        door_test_begin("\r");
    }
    void TearDown() override {
        door_test_end();
        // Puts back the global that one test lowers, so the order of the tests does not matter.
        patient_open_tries = PATIENT_OPEN_TRIES;
    }
    // Built before SetUp and destroyed after TearDown, anew for each test.
    SessionWorkDir dir_;
};

TEST_F(PlayerLookup, OpeningGiftNeedsMoreThanTenShares) {
    // Exactly 10 available is not enough. Each missed gift adds its cash to 2000: 1500 for company
    // 0 and 250 for company 7, hence 3750 when both are missed.
    const struct { int32_t available0, available7; int32_t cash, held0, held7; } cases[] = {
        {11, 11, 2000, 10, 10},
        {10, 11, 3500, 0, 10},
        {11, 10, 2250, 10, 0},
        {10, 10, 3750, 0, 0},
        {0, 500, 3500, 0, 10},
    };
    for (const auto &c : cases) {
        // Set again for each row, because new_portfolio takes the gift shares out of the market.
        set_default_market();
        market.companies[0].available[COMMON] = c.available0;
        market.companies[7].available[COMMON] = c.available7;
        Player p;
        memset(&p, 0, sizeof p);
        new_portfolio(&p);
        EXPECT_EQ(c.cash, p.cash) << c.available0 << "/" << c.available7;
        EXPECT_EQ(c.held0, p.holdings[0].held[COMMON]);
        EXPECT_EQ(c.held7, p.holdings[7].held[COMMON]);
        EXPECT_EQ(c.available0 - c.held0, market.companies[0].available[COMMON]);
        EXPECT_EQ(c.available7 - c.held7, market.companies[7].available[COMMON]);
    }
}

TEST_F(PlayerLookup, NewPortfolioStartsFromTodaysPrices) {
    Player p;
    // Filled with a nonzero pattern, so a field that new_portfolio forgets to reset shows up
    // below.
    memset(&p, 0x55, sizeof p);
    p.graphics_mode = 2;
    market.companies[4].price[PREFERRED][0] = 77;
    new_portfolio(&p);
    EXPECT_STREQ("John Doe", p.name);
    EXPECT_STREQ("Jan 01 1900", p.last_played);
    EXPECT_STREQ("Jan 01 1900", p.last_traded);
    EXPECT_EQ(0, p.reserved);
    EXPECT_EQ(0, p.time_used);
    EXPECT_EQ(0, p.calls_today);
    EXPECT_EQ(0, p.net_worth);
    EXPECT_EQ(2, p.graphics_mode);   // kept: a wiped-out player keeps the mode
    EXPECT_EQ(77, p.holdings[4].last_price[PREFERRED]);
    EXPECT_EQ(0, p.holdings[4].held[PREFERRED]);
    EXPECT_EQ(0, p.holdings[4].short_shares);
    EXPECT_EQ(0, p.holdings[4].crash_count[BONDS]);
    EXPECT_EQ(0, p.holdings[4].split_count);
}

TEST_F(PlayerLookup, WipedOutAt99KeptAt100WithEachShortMarginHalvedOnItsOwn) {
    // In the third row the halves are 0 and 0, so 99 stays wiped out; halving the sum of 2 would
    // give 100 and keep the player.
    const struct { int32_t net_worth; int32_t shares_a, shares_b; int16_t price; int wiped; } table[] = {
        {99, 0, 0, 0, 1},
        {100, 0, 0, 0, 0},
        {99, 1, 1, 1, 1},        // each 1 x 1 halves to 0 on its own
        {98, 1, 1, 2, 0},        // 98 + 1 + 1
        {97, 3, 0, 1, 1},        // 97 + 3/2 = 98
        {-500, 100, 0, 12, 0},   // -500 + 600 = 100
        {-501, 100, 0, 12, 1},   // 99
    };
    for (const auto &c : table) {
        Player p = make_player("X", c.net_worth);
        p.holdings[2].short_shares = c.shares_a;
        p.holdings[2].short_price = c.price;
        p.holdings[9].short_shares = c.shares_b;
        p.holdings[9].short_price = c.price;
        EXPECT_EQ(c.wiped, player_wiped_out(&p))
            << c.net_worth << " " << c.shares_a << "+" << c.shares_b << " at " << c.price;
    }
}

TEST_F(PlayerLookup, FoundByNameWithoutCaseOrTrailingBlanks) {
    Player stored = make_player("JOHN DOE                       ", 5000);
    stored.cash = 1234;
    stored.graphics_mode = 1;
    // The caller is stored second, so the expected position is one record on and not 0, which an
    // unset position could match.
    write_players({make_player("ann", 10), stored});
    EXPECT_EQ(LOOKUP_FOUND, find_or_create_player());
    EXPECT_EQ(PLAYER_FILE_SIZE, player_position);
    EXPECT_EQ(1234, player.cash);
    EXPECT_EQ(1, player.graphics_mode);
    EXPECT_EQ(1, player_loaded);
    EXPECT_STREQ("JOHN DOE", caller_name);   // names end up upper case once compared
}

TEST_F(PlayerLookup, UnknownCallerIsNewAtTheEnd) {
    write_players({make_player("ANN", 10), make_player("BOB", 20)});
    EXPECT_EQ(LOOKUP_NEW, find_or_create_player());
    EXPECT_EQ(2 * PLAYER_FILE_SIZE, player_position);
    EXPECT_STREQ("JOHN DOE", player.name);
    EXPECT_EQ(0, player.graphics_mode);
    EXPECT_EQ(2000, player.cash);
    EXPECT_EQ(10, player.holdings[0].held[COMMON]);
    EXPECT_EQ(1, player_loaded);
    EXPECT_EQ(2u, read_players().size());   // nothing written before the session ends
}

TEST_F(PlayerLookup, FirstPlayerOfAnEmptyFileKeepsTheCaseOfTheBoard) {
    EXPECT_EQ(LOOKUP_NEW, find_or_create_player());   // market.plr is created empty
    EXPECT_TRUE(file_exists("market.plr"));
    // With no stored name to compare, the caller's name is not upper-cased.
    EXPECT_STREQ("John Doe", player.name);
    EXPECT_EQ(0, player_position);
}

TEST_F(PlayerLookup, WipedOutPlayerGivesHoldingsBackAndStartsAgain) {
    Player stored = make_player("JOHN DOE", 50);
    stored.graphics_mode = 2;
    // Company 3 gets no opening gift, so the counts checked below change only by what is given
    // back.
    stored.holdings[3].held[OPTIONS] = 4;
    stored.holdings[3].held[COMMON] = 5;
    stored.holdings[3].short_shares = 6;
    // Price 0 keeps the margin at 0, so the six short shares do not lift the player above the
    // limit. They still go back as common shares: 5 + 6 = 11.
    stored.holdings[3].short_price = 0;
    stored.holdings[3].held[PREFERRED] = 7;
    stored.holdings[3].held[BONDS] = 8;
    write_players({stored});
    int32_t before[KIND_COUNT];
    for (int t = 0; t < KIND_COUNT; t++)
        before[t] = market.companies[3].available[t];

    EXPECT_EQ(LOOKUP_WIPED_OUT, find_or_create_player());
    EXPECT_EQ(before[OPTIONS] + 4, market.companies[3].available[OPTIONS]);
    EXPECT_EQ(before[COMMON] + 11, market.companies[3].available[COMMON]);
    EXPECT_EQ(before[PREFERRED] + 7, market.companies[3].available[PREFERRED]);
    EXPECT_EQ(before[BONDS] + 8, market.companies[3].available[BONDS]);
    EXPECT_EQ(0, player.holdings[3].held[COMMON]);
    EXPECT_EQ(2000, player.cash);
    EXPECT_EQ(2, player.graphics_mode);
    EXPECT_EQ(0, player_position);
    EXPECT_NE(std::string::npos,
              door_test_output().find(" Notice, you are wiped out. Creating new portfolio..."));
}

// A second process that holds market.plr locked for hold_ms milliseconds.
pid_t lock_players_for(int hold_ms) {
    // The child writes a byte once it holds the locks, and the parent returns only after reading
    // it; otherwise the lookup could open the file first.
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    pid_t child = fork();
    if (child == 0) {
        int fd = open("market.plr", O_RDWR);
        // On a local Linux file system flock and fcntl locks do not see each other, so the child
        // takes both kinds.
        flock(fd, LOCK_EX);
        struct flock lock;
        memset(&lock, 0, sizeof lock);
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        fcntl(fd, F_SETLKW, &lock);
        char byte = 1;
        if (write(ready[1], &byte, 1) != 1)
            _exit(1);
        usleep(hold_ms * 1000);
        // Ending the process releases the locks; _exit skips the exit handlers and buffers
        // inherited from the test program.
        _exit(0);
    }
    // With this copy of the write end closed, a child that dies early makes the read return 0
    // instead of waiting forever.
    close(ready[1]);
    char byte;
    if (read(ready[0], &byte, 1) != 1)
        child = -1;
    close(ready[0]);
    return child;
}

TEST_F(PlayerLookup, WaitsWhileAnotherCopyHoldsThePlayerFileForAMoment) {
    write_players({make_player("JOHN DOE", 5000)});
    // The hold must be shorter than all the pauses of the lookup together.
    pid_t child = lock_players_for(300);
    ASSERT_GT(child, 0);
    EXPECT_EQ(LOOKUP_FOUND, find_or_create_player());
    EXPECT_EQ(1, player_loaded);
    waitpid(child, nullptr, 0);
}

TEST_F(PlayerLookup, GivesUpOnAFileThatStaysBusyAndLoadsNothing) {
    write_players({make_player("JOHN DOE", 5000)});
    patient_open_tries = 2;
    // Far longer than two tries can last, so the file is still locked at the last one; the child
    // is killed below.
    pid_t child = lock_players_for(30000);
    ASSERT_GT(child, 0);
    EXPECT_EQ(LOOKUP_NO_FILE, find_or_create_player());
    EXPECT_EQ(0, player_loaded);   // so the session end writes no record
    EXPECT_EQ(0, player.cash);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// Waiting is for a file another copy holds; a directory or a pipe in market.plr's place
// stays what it is, so the lookup gives up at once instead of after all its pauses.
TEST_F(PlayerLookup, APathThatIsNoPlainFileIsNotWaitedFor) {
    ASSERT_EQ(0, mkfifo("market.plr", 0600));
    // The first pass meets the pipe, the second a directory in its place.
    for (int directory : {0, 1}) {
        if (directory) {
            ASSERT_EQ(0, unlink("market.plr"));
            ASSERT_EQ(0, mkdir("market.plr", 0700));
        }
        struct timespec before, after;
        clock_gettime(CLOCK_MONOTONIC, &before);
        EXPECT_EQ(LOOKUP_NO_FILE, find_or_create_player()) << directory;
        clock_gettime(CLOCK_MONOTONIC, &after);
        long waited_ms = (after.tv_sec - before.tv_sec) * 1000 + (after.tv_nsec - before.tv_nsec) / 1000000;
        // Half of the full waiting time leaves room for a slow machine and still shows that the
        // tries were not used up.
        EXPECT_LT(waited_ms, PATIENT_OPEN_TRIES * PATIENT_OPEN_PAUSE_MS / 2) << directory;
        EXPECT_EQ(0, player_loaded);
    }
}

}  // namespace
