// The saves of a session's end when the files are not simply there for the taking: held for a
// moment by another copy, held all through the start-up, or no longer writable; a trade that
// cannot be saved; a caller who hangs up while a stuck copy holds market.lck.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/fixtures/full_disk.h"
#include "tests/fixtures/game_fixture.h"

namespace {

using game::FileLock;
using game::FullDisk;
using game::GameDir;
using game::Play;

class GameSaves : public ::testing::Test {
protected:
    void SetUp() override {
        image_ = game::built_in_market(game::today_text());
        ASSERT_EQ(0, game::write_market_file(dir_.file("market.dat"), image_));
        other_ = game::player_record("OTHER PLAYER", image_, 777);
        caller_ = game::player_record("SAVED PLAYER", image_, 1000);
        ASSERT_EQ(0, game::write_players_file(dir_.file("market.plr"), {other_, caller_}));
    }

    // Buys 3 LST common in the session (3 x 75 = 225).
    ::testing::AssertionResult buy_three(Play &p) {
        ::testing::AssertionResult r = p.to_buy_quantity(1, 1);
        if (!r) return r;
        p.type("3\r");
        if (!(r = p.answer("Press [ENTER] to continue...", "\r"))) return r;
        if (!(r = p.await("Current cash: "))) return r;
        p.choose(6);
        return p.await("MAIN COMMAND MENU");
    }

    std::vector<Player> players() { return game::read_players_file(dir_.file("market.plr")); }

    GameDir dir_;
    Market image_;
    Player other_, caller_;
};

// True once the process pid waits in the kernel for a lock (a "->" line of /proc/locks),
// within timeout_ms.
bool waits_for_a_lock(pid_t pid, int timeout_ms) {
    for (int waited = 0; waited < timeout_ms; waited += 10) {
        std::ifstream locks("/proc/locks");
        std::string number, arrow, kind, advisory, access;
        long holder = 0;
        std::string rest;
        while (locks >> number >> arrow) {
            bool waiting = arrow == "->" && (locks >> kind >> advisory >> access >> holder);
            std::getline(locks, rest);
            if (waiting && holder == (long)pid)
                return true;
        }
        usleep(10 * 1000);
    }
    return false;
}

// Another copy reading or saving holds market.dat or market.plr for a moment: the end of
// the session waits for it instead of dropping the save. The game is seen waiting for the
// files, and its session does not end while they are held.
TEST_F(GameSaves, FilesHeldForAMomentAtTheEndAreStillSaved) {
    Play p(game::remote_options(dir_, "Saved Player"));
    ASSERT_TRUE(p.known_to_main_menu());
    ASSERT_TRUE(buy_three(p));
    p.choose(6);
    ASSERT_TRUE(p.await("Sure you want to quit (Y/[N]): "));
    {
        FileLock market_lock(dir_.file("market.dat"));
        FileLock players_lock(dir_.file("market.plr"));
        ASSERT_TRUE(market_lock.held());
        ASSERT_TRUE(players_lock.held());
        p.type("Y\r");
        ASSERT_TRUE(waits_for_a_lock(p.session().pid(), 20000));
        p.session().pause(500);
        EXPECT_EQ(std::string::npos, p.session().transcript().find("Press [ENTER] to exit..."));
    }
    ASSERT_TRUE(p.answer("Press [ENTER] to exit...", "\r"));
    EXPECT_EQ(0, p.wait_for_exit());

    std::vector<Player> after = players();
    ASSERT_EQ(2u, after.size());
    EXPECT_EQ(777, after[0].cash);
    EXPECT_EQ(1000 - 225, after[1].cash);
    EXPECT_EQ(3, after[1].holdings[1].held[COMMON]);
    Market m;
    ASSERT_TRUE(game::read_market_file(dir_.file("market.dat"), &m));
    EXPECT_EQ(image_.companies[1].available[COMMON] - 3, m.companies[1].available[COMMON]);
    EXPECT_EQ(std::string::npos, dir_.read("market.err").find("Can't save")) << dir_.read("market.err");
}

// A player file that could not be read at start-up was never searched: the session plays
// on, but whatever record it would write could land on another player's.
TEST_F(GameSaves, APlayerFileHeldThroughTheStartUpIsNotWrittenAtTheEnd) {
    std::string before = dir_.read("market.plr");
    Play p(game::remote_options(dir_, "Saved Player"));
    {
        FileLock players_lock(dir_.file("market.plr"));
        ASSERT_TRUE(players_lock.held());
        ASSERT_TRUE(p.known_to_title("KIT TITLE SCREEN PLAIN"));
    }
    ASSERT_TRUE(p.title_to_main_menu());
    EXPECT_EQ("  Current cash: $0", p.prompt_line());   // no record: nothing to play with
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(0, p.wait_for_exit());
    EXPECT_EQ(before, dir_.read("market.plr"));
}

// A save that fails is written down in market.err; the session still ends as played.
TEST_F(GameSaves, SavesThatFailAreLogged) {
    Play p(game::remote_options(dir_, "Saved Player"));
    ASSERT_TRUE(p.known_to_main_menu());
    ASSERT_TRUE(buy_three(p));
    // the sysop's mistake: both files replaced by directories while the caller plays
    for (const char *name : {"market.dat", "market.plr"}) {
        ASSERT_EQ(0, unlink(dir_.file(name).c_str()));
        ASSERT_EQ(0, mkdir(dir_.file(name).c_str(), 0700));
    }
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(0, p.wait_for_exit(15000));
    std::string log = dir_.read("market.err");
    EXPECT_NE(std::string::npos, log.find("Error - Can't save market info file (market.dat).")) << log;
    EXPECT_NE(std::string::npos, log.find("Error - Can't save player file (market.plr).")) << log;
}

// A trade that cannot be saved is not made, and the caller is told so on the prompt line;
// market.err names the file that stood in the way and why.
enum class Fault { JOURNAL_DIRECTORY, LOCK_DIRECTORY, FULL_DISK };

struct UnsavedTrade {
    const char *name;
    Fault fault;
    const char *logged;       // in market.err
    const char *door_logged;  // the door log's line for the trade
};

void PrintTo(const UnsavedTrade &c, std::ostream *out) { *out << c.name; }

class GameUnsavedTrade : public ::testing::TestWithParam<UnsavedTrade> {};

TEST_P(GameUnsavedTrade, IsRefusedOnThePromptLineAndItsCauseLogged) {
    const UnsavedTrade &c = GetParam();
    GameDir dir;
    std::unique_ptr<FullDisk> disk;
    if (c.fault == Fault::FULL_DISK) {
        disk.reset(new FullDisk(dir.path()));
        if (!disk->mounted())
            GTEST_SKIP() << "no tmpfs may be mounted here";
    }
    Market image = game::built_in_market(game::today_text());
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"),
                                          {game::player_record("CANNOT SAVE", image, 1000)}));
    std::string market = dir.read("market.dat");
    std::string players = dir.read("market.plr");

    Play p(game::remote_options(dir, "Cannot Save"));
    ASSERT_TRUE(p.known_to_main_menu());
    switch (c.fault) {
    case Fault::JOURNAL_DIRECTORY:
        unlink(dir.file("market.jnl").c_str());
        ASSERT_EQ(0, mkdir(dir.file("market.jnl").c_str(), 0700));
        break;
    case Fault::LOCK_DIRECTORY:
        ASSERT_EQ(0, unlink(dir.file("market.lck").c_str()));
        ASSERT_EQ(0, mkdir(dir.file("market.lck").c_str(), 0700));
        break;
    case Fault::FULL_DISK:
        ASSERT_TRUE(disk->fill());
        break;
    }

    // buys 3 LST common
    ASSERT_TRUE(p.to_buy_quantity(1, 1));
    p.type("3\r");
    ASSERT_TRUE(p.await("Sorry, your transaction could not be saved and was not made!", 40000));
    EXPECT_EQ("  Sorry, your transaction could not be saved and was not made!", p.prompt_line());
    ASSERT_TRUE(p.await("Current cash: ", 8000));
    EXPECT_EQ("  Current cash: $1000", p.prompt_line());
    EXPECT_FALSE(p.screen().contains("Transaction complete..."));
    EXPECT_EQ(market, dir.read("market.dat"));
    EXPECT_EQ(players, dir.read("market.plr"));

    std::string log = dir.read("market.err");
    EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
    EXPECT_EQ(std::string::npos, log.find("Can't save market info file")) << log;
    std::string door_log = dir.read("market.log");
    EXPECT_NE(std::string::npos, door_log.find(c.door_logged)) << door_log;
    EXPECT_EQ(std::string::npos, door_log.find("left unfinished")) << door_log;
    p.session().hang_up();
    EXPECT_EQ(0, p.wait_for_exit(40000)) << p.diagnosis();
}

const UnsavedTrade UNSAVED_TRADES[] = {
    {"JournalIsADirectory", Fault::JOURNAL_DIRECTORY,
     "Error - Can't use journal file (market.jnl): Is a directory.\n",
     "save (trade): FAILED: market.jnl: Is a directory"},
    {"LockFileIsADirectory", Fault::LOCK_DIRECTORY,
     "Error - Can't use lock file (market.lck): Is a directory.\n",
     "save (trade): FAILED: market.lck: Is a directory"},
    {"DiskIsFull", Fault::FULL_DISK,
     "Error - Can't use journal file (market.jnl): No space left on device.\n",
     "save (trade): FAILED: market.jnl: No space left on device"},
};

INSTANTIATE_TEST_SUITE_P(Faults, GameUnsavedTrade, ::testing::ValuesIn(UNSAVED_TRADES),
                         [](const ::testing::TestParamInfo<UnsavedTrade> &row) {
                             return row.param.name;
                         });

// A copy stuck while it holds market.lck (both kinds, as the game takes it) keeps every save
// waiting; a caller who hangs up meanwhile does not keep the node: the door gives the save up,
// logs it and ends within seconds. Trades made before were saved when made. Another copy's
// moment with the lock is still waited for.
enum class Leaves { AFTER_QUITTING, DURING_A_TRADE };

struct StuckLock {
    const char *name;
    Leaves leaves;
    int held_ms;              // after the hang-up; -1 for ever
    const char *door_logged;
};

void PrintTo(const StuckLock &c, std::ostream *out) { *out << c.name; }

class GameStuckLock : public ::testing::TestWithParam<StuckLock> {};

TEST_P(GameStuckLock, AHangUpEndsTheDoorWithinSeconds) {
    const StuckLock &c = GetParam();
    GameDir dir;
    Market image = game::built_in_market(game::today_text());
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"),
                                          {game::player_record("HANGS UP", image, 1000)}));
    Play p(game::remote_options(dir, "Hangs Up"));
    ASSERT_TRUE(p.known_to_main_menu());
    // buys 3 LST common (3 x 75), saved at once
    ASSERT_TRUE(p.to_buy_quantity(1, 1));
    p.type("3\r");
    ASSERT_TRUE(p.answer("Press [ENTER] to continue...", "\r"));
    ASSERT_TRUE(p.await("Current cash: "));

    if (c.leaves == Leaves::AFTER_QUITTING) {
        p.choose(6);
        ASSERT_TRUE(p.await("MAIN COMMAND MENU"));
        p.choose(6);
        ASSERT_TRUE(p.await("Sure you want to quit (Y/[N]): "));
    } else {
        // at the trading menu still: buys 2 more
        p.choose(0);
        ASSERT_TRUE(p.await("Select a company..."));
        p.choose(1);
        ASSERT_TRUE(p.await("Select a stock type..."));
        p.choose(1);
        ASSERT_TRUE(p.await("]): "));
    }
    FileLock stuck(dir.file("market.lck"));
    ASSERT_TRUE(stuck.held());
    p.type(c.leaves == Leaves::AFTER_QUITTING ? "Y\r" : "2\r");
    ASSERT_TRUE(waits_for_a_lock(p.session().pid(), 20000));   // the save waits for it
    p.session().hang_up();
    if (c.held_ms >= 0) {
        p.session().pause(c.held_ms);
        stuck.release();
    }
    int status = p.wait_for_exit(40000);
    long took_us = p.session().hangup_to_exit_us();
    std::printf("[ figures  ] %s: hang-up to exit behind market.lck held %d ms: %ld us\n", c.name,
                c.held_ms, took_us);
    EXPECT_EQ(0, status) << p.diagnosis();
    EXPECT_GE(took_us, 0);
    EXPECT_LT(took_us, 5000000L);
    stuck.release();

    Player after = game::find_player(game::read_players_file(dir.file("market.plr")), "HANGS UP");
    EXPECT_EQ(1000 - 3 * 75, after.cash);
    EXPECT_EQ(3, after.holdings[1].held[COMMON]);
    EXPECT_EQ(c.held_ms < 0 ? 0 : 1, after.calls_today);   // booked only when saved
    std::string log = dir.read("market.err");
    EXPECT_EQ(c.held_ms < 0, log.find("Error - Can't save player file (market.plr).\n") != std::string::npos)
        << log;
    std::string door_log = dir.read("market.log");
    EXPECT_NE(std::string::npos, door_log.find(c.door_logged)) << door_log;
}

const StuckLock STUCK_LOCKS[] = {
    {"AfterQuitting", Leaves::AFTER_QUITTING, -1,
     "save (session end): FAILED: the caller hung up while market.lck was held"},
    {"DuringATrade", Leaves::DURING_A_TRADE, -1,
     "save (trade): FAILED: the caller hung up while market.lck was held"},
    {"AfterQuittingWhileAnotherCopySaves", Leaves::AFTER_QUITTING, 500,
     "save (session end): market.dat and market.plr saved"},
};

INSTANTIATE_TEST_SUITE_P(Callers, GameStuckLock, ::testing::ValuesIn(STUCK_LOCKS),
                         [](const ::testing::TestParamInfo<StuckLock> &row) {
                             return row.param.name;
                         });

}  // namespace
