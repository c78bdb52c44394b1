#include "common/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include "common/data_lock.h"
#include "common/test_support.h"
#include "common/wait_clock.h"

namespace {

std::vector<unsigned char> bytes_of(char fill, size_t count) {
    return std::vector<unsigned char>(count, (unsigned char)fill);
}

// A change of both files as a session end makes it: market.dat replaced whole, one record
// written in place and one added at the end of market.plr.
struct TwoFileChange {
    std::vector<unsigned char> market_before = bytes_of('m', MARKET_FILE_SIZE);
    std::vector<unsigned char> market_after = bytes_of('M', MARKET_FILE_SIZE);
    std::vector<unsigned char> players_before;
    std::vector<unsigned char> record_after = bytes_of('R', PLAYER_FILE_SIZE);
    std::vector<unsigned char> added = bytes_of('N', PLAYER_FILE_SIZE);
    JournalChange change;

    explicit TwoFileChange(int records = 2) : players_before(bytes_of('p', records * PLAYER_FILE_SIZE)) {
        put_file("market.dat", market_before);
        put_file("market.plr", players_before);
        journal_change_init(&change);
        journal_add(&change, JOURNAL_MARKET, 0, market_after.data(), MARKET_FILE_SIZE,
                    market_before.data(), MARKET_FILE_SIZE);
        journal_add(&change, JOURNAL_PLAYERS, PLAYER_FILE_SIZE, record_after.data(),
                    PLAYER_FILE_SIZE, players_before.data() + PLAYER_FILE_SIZE, PLAYER_FILE_SIZE);
        journal_add(&change, JOURNAL_PLAYERS, (int64_t)players_before.size(), added.data(),
                    PLAYER_FILE_SIZE, nullptr, 0);
    }
    std::vector<unsigned char> players_after() const {
        std::vector<unsigned char> all = players_before;
        std::copy(record_after.begin(), record_after.end(), all.begin() + PLAYER_FILE_SIZE);
        all.insert(all.end(), added.begin(), added.end());
        return all;
    }
    bool untouched() const {
        return file_bytes("market.dat") == market_before && file_bytes("market.plr") == players_before;
    }
    bool applied() const {
        return file_bytes("market.dat") == market_after && file_bytes("market.plr") == players_after();
    }
};

TEST(Journal, ACommitChangesBothFilesAndLeavesNothingPending) {
    ScopedWorkDir dir;
    TwoFileChange c;
    EXPECT_EQ(JOURNAL_DONE, journal_commit(&c.change));
    EXPECT_TRUE(c.applied());
    EXPECT_EQ(0, journal_pending());
    EXPECT_EQ(0, journal_finish());
    EXPECT_TRUE(c.applied());
}

// A copy killed at each step of a commit: the next copy to take the lock finds the change
// either not begun (the files as they were) or whole, never in between.
TEST(Journal, ACopyKilledAtAnyStepLeavesTheChangeWholeOrNotAtAll) {
    for (int kill_at = 1; kill_at <= 4; kill_at++) {
        ScopedWorkDir dir;
        TwoFileChange c;
        static int target;
        target = kill_at;
        int rc = run_in_child([&] {
            journal_set_hook_for_test([](int step) {
                if (step == target)
                    raise(SIGKILL);
            });
            journal_commit(&c.change);
            return 0;
        });
        ASSERT_EQ(-1, rc) << "step " << kill_at;   // killed
        EXPECT_EQ(1, journal_pending()) << "step " << kill_at;
        EXPECT_EQ(JOURNAL_WHOLE, journal_state()) << "step " << kill_at;
        DataLock lock;
        data_lock_init(&lock);
        ASSERT_EQ(DATA_LOCK_OK, data_lock_take(&lock, DATA_SHARED, 1000));
        data_lock_release(&lock);
        EXPECT_TRUE(c.applied()) << "step " << kill_at;
        EXPECT_EQ(0, journal_pending()) << "step " << kill_at;
    }
}

// A journal cut short (the copy died while writing it) or damaged is thrown away: the files
// were never touched.
TEST(Journal, AJournalThatIsNotWholeIsThrownAway) {
    ScopedWorkDir dir;
    TwoFileChange c;
    ASSERT_EQ(-1, run_in_child([&] {
        journal_set_hook_for_test([](int step) {
            if (step == 1)
                raise(SIGKILL);
        });
        journal_commit(&c.change);
        return 0;
    }));
    std::vector<unsigned char> whole = file_bytes("market.jnl");
    ASSERT_GT(whole.size(), 100u);
    for (size_t cut : {(size_t)10, whole.size() / 2, whole.size() - 1}) {
        std::vector<unsigned char> part(whole.begin(), whole.begin() + (long)cut);
        put_file("market.jnl", part);
        EXPECT_EQ(JOURNAL_NOT_WHOLE, journal_state()) << cut;
        EXPECT_TRUE(c.untouched()) << cut;   // reading it changes nothing
        EXPECT_EQ(0, journal_finish()) << cut;
        EXPECT_TRUE(c.untouched()) << cut;
        EXPECT_EQ(0, journal_pending()) << cut;
    }
    std::vector<unsigned char> damaged = whole;
    damaged[whole.size() / 2] ^= 0x40;
    put_file("market.jnl", damaged);
    EXPECT_EQ(JOURNAL_NOT_WHOLE, journal_state());
    EXPECT_EQ(0, journal_finish());
    EXPECT_TRUE(c.untouched());
    EXPECT_EQ(JOURNAL_EMPTY, journal_state());
    ASSERT_EQ(0, unlink("market.jnl"));
    EXPECT_EQ(JOURNAL_EMPTY, journal_state());
    ASSERT_EQ(0, mkdir("market.jnl", 0700));
    EXPECT_EQ(JOURNAL_UNREADABLE, journal_state());
}

// A full disk, played by a file-size limit: first with no room even for the journal, then
// with room for the journal and for market.dat, but none for the record added at the end of
// a long market.plr. Both files stay as they were, and nothing is left to finish.
TEST(Journal, AFullDiskAtAnyWriteLeavesBothFilesAsTheyWere) {
    for (bool room_for_journal : {false, true}) {
        ScopedWorkDir dir;
        TwoFileChange c(room_for_journal ? 20 : 2);
        int rc = run_in_child([&] {
            signal(SIGXFSZ, SIG_IGN);
            static rlim_t limit;
            limit = room_for_journal ? 9000 : 4096;
            if (!room_for_journal) {
                struct rlimit cap = {limit, limit};
                setrlimit(RLIMIT_FSIZE, &cap);
            } else {
                // Set once the journal is out (it is larger than the limit itself).
                journal_set_hook_for_test([](int step) {
                    struct rlimit cap = {limit, limit};
                    if (step == 1)
                        setrlimit(RLIMIT_FSIZE, &cap);
                });
            }
            return journal_commit(&c.change) == JOURNAL_NOT_MADE ? 0 : 1;
        });
        EXPECT_EQ(0, rc) << room_for_journal;
        EXPECT_TRUE(c.untouched()) << room_for_journal;
        EXPECT_EQ(0, journal_pending()) << room_for_journal;
    }
}

// The journal is written over the last one in place: a short change left behind after a long
// one is read to its own end, and the long one's remains after it mean nothing.
TEST(Journal, AShortChangeOverALongerOneIsReadToItsOwnEnd) {
    ScopedWorkDir dir;
    TwoFileChange c;
    ASSERT_EQ(JOURNAL_DONE, journal_commit(&c.change));
    const size_t long_size = file_bytes("market.jnl").size();
    std::vector<unsigned char> record = bytes_of('S', PLAYER_FILE_SIZE);
    JournalChange short_change;
    journal_change_init(&short_change);
    journal_add(&short_change, JOURNAL_PLAYERS, 0, record.data(), PLAYER_FILE_SIZE,
                c.players_before.data(), PLAYER_FILE_SIZE);
    ASSERT_EQ(-1, run_in_child([&] {
        journal_set_hook_for_test([](int step) {
            if (step == 1)
                raise(SIGKILL);
        });
        journal_commit(&short_change);
        return 0;
    }));
    EXPECT_EQ(long_size, file_bytes("market.jnl").size());
    EXPECT_EQ(JOURNAL_WHOLE, journal_state());
    ASSERT_EQ(0, journal_finish());
    std::vector<unsigned char> players = file_bytes("market.plr");
    EXPECT_EQ(record, std::vector<unsigned char>(players.begin(), players.begin() + PLAYER_FILE_SIZE));
    EXPECT_EQ(c.market_after, file_bytes("market.dat"));   // the long change stays as it was
    EXPECT_EQ(0, journal_pending());
    EXPECT_EQ(JOURNAL_EMPTY, journal_state());
}

TEST(Journal, AMissingFileIsMadeAndATakenBackOneIsRemovedAgain) {
    ScopedWorkDir dir;
    std::vector<unsigned char> after = bytes_of('M', MARKET_FILE_SIZE);
    JournalChange change;
    journal_change_init(&change);
    journal_add(&change, JOURNAL_MARKET, 0, after.data(), MARKET_FILE_SIZE, nullptr, JOURNAL_NO_FILE);
    EXPECT_EQ(JOURNAL_DONE, journal_commit(&change));
    EXPECT_EQ(after, file_bytes("market.dat"));

    ASSERT_EQ(0, unlink("market.dat"));
    std::vector<unsigned char> record = bytes_of('R', PLAYER_FILE_SIZE);
    journal_add(&change, JOURNAL_PLAYERS, 0, record.data(), PLAYER_FILE_SIZE, nullptr, 0);
    ASSERT_EQ(0, mkdir("market.plr", 0700));   // cannot be written: the change is taken back
    EXPECT_EQ(JOURNAL_NOT_MADE, journal_commit(&change));
    EXPECT_FALSE(file_exists("market.dat"));
}

TEST(DataLock, AWaiterGetsTheLockWhenTheHolderLetsGoAndGivesUpAtItsDeadline) {
    ScopedWorkDir dir;
    Holder holder = hold_in_child("market.lck", HOLD_BOTH_LOCKS);
    ASSERT_TRUE(holder.holding);
    DataLock lock;
    data_lock_init(&lock);
    int64_t began = wait_clock_ms();
    EXPECT_EQ(DATA_LOCK_TIMEOUT, data_lock_take(&lock, DATA_SHARED, 200));
    EXPECT_GE(wait_clock_ms() - began, 190);
    EXPECT_EQ(-1, lock.fd);

    // Released while a copy waits: the waiter goes on, well before its deadline.
    fflush(nullptr);
    pid_t releaser = fork();
    if (releaser == 0) {
        usleep(150 * 1000);
        _exit(0);
    }
    waitpid(releaser, nullptr, 0);
    release_holder(&holder);
    EXPECT_EQ(DATA_LOCK_OK, data_lock_take(&lock, DATA_EXCLUSIVE, 20000));
    EXPECT_EQ(DATA_EXCLUSIVE, lock.mode);
    data_lock_release(&lock);
}

// Many copies taking the lock exclusively, each adding one to a counter file: no two are
// ever inside at once, and none gives up.
TEST(DataLock, ExclusiveHoldersNeverOverlap) {
    ScopedWorkDir dir;
    put_file("count", {0, 0, 0, 0});
    const int copies = 12, rounds = 40;
    std::vector<pid_t> pids;
    fflush(nullptr);
    for (int i = 0; i < copies; i++) {
        pid_t pid = fork();
        if (pid == 0) {
            for (int r = 0; r < rounds; r++) {
                DataLock lock;
                data_lock_init(&lock);
                if (data_lock_take(&lock, DATA_EXCLUSIVE, 20000) != DATA_LOCK_OK)
                    _exit(1);
                int fd = open("count", O_RDWR);
                uint32_t n = 0;
                if (pread(fd, &n, 4, 0) != 4)
                    _exit(2);
                n++;
                usleep(100);
                if (pwrite(fd, &n, 4, 0) != 4)
                    _exit(3);
                close(fd);
                data_lock_release(&lock);
            }
            _exit(0);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<unsigned char> count = file_bytes("count");
    ASSERT_EQ(4u, count.size());
    uint32_t n = 0;
    memcpy(&n, count.data(), 4);
    EXPECT_EQ((uint32_t)(copies * rounds), n);
}

}  // namespace
