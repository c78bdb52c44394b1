#include "common/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include "common/data_lock.h"
#include "common/game_files.h"
#include "common/os_calls_double.h"
#include "common/test_support.h"
#include "common/wait_clock.h"
#include "doorlog/door_log.h"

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
        static const char *const steps[] = {JOURNAL_STEP_WRITTEN, JOURNAL_STEP_FILE_WRITTEN,
                                            JOURNAL_STEP_FILES_FLUSHED, JOURNAL_STEP_DONE};
        int rc = run_in_child([&] {
            ScopedOsDouble stop;
            os_double.stop_step = steps[kill_at - 1];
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

// The next copy's view: market.lck taken (which finishes or throws away what a stopped copy
// left), then let go again.
void finish_left_over() {
    DataLock lock;
    data_lock_init(&lock);
    ASSERT_EQ(DATA_LOCK_OK, data_lock_take(&lock, DATA_SHARED, 5000));
    data_lock_release(&lock);
}

// A session end's change, and the daily step's: market.dat replaced whole and market.tmp
// renamed over market.plr.
struct CommitCase {
    const char *what;
    bool rewrite;
};
const CommitCase COMMIT_CASES[] = {{"a session end", false}, {"the daily step", true}};

struct CaseChange {
    TwoFileChange files;
    std::vector<unsigned char> rewritten = bytes_of('t', 3 * PLAYER_FILE_SIZE);
    explicit CaseChange(bool rewrite) {
        if (!rewrite)
            return;
        put_file("market.tmp", rewritten);
        files.change.count = 1;
        files.change.players_rewrite_size = (int64_t)rewritten.size();
    }
    bool applied(bool rewrite) const {
        return rewrite ? file_bytes("market.dat") == files.market_after &&
                             file_bytes("market.plr") == rewritten
                       : files.applied();
    }
};

// A copy stopped before any one system call of a commit, once as a kill and once as a power
// loss that also loses every write not yet flushed: the next copy to take the lock finds
// both files as they were or both changed, and nothing left to finish.
TEST(Journal, AStopBeforeAnyCallOfACommitLeavesBothFilesAsTheyWereOrChanged) {
    for (const CommitCase &k : COMMIT_CASES)
        for (bool power_loss : {false, true}) {
            SCOPED_TRACE(std::string(k.what) + (power_loss ? ", power lost" : ", killed"));
            ScopedWorkDir dir;
            std::unique_ptr<CaseChange> c;
            int stops = os_double_stop_at_every_call(
                power_loss, [&] { c.reset(new CaseChange(k.rewrite)); },
                [&] { journal_commit(&c->files.change); },
                [&](int n) {
                    finish_left_over();
                    EXPECT_TRUE(c->applied(k.rewrite) || c->files.untouched())
                        << "before call " << n;
                    EXPECT_EQ(0, journal_pending()) << "before call " << n;
                });
            EXPECT_GT(stops, 6);
            EXPECT_TRUE(c->applied(k.rewrite));   // the run that was never stopped
        }
}

// Any one system call of a commit failing (a disk error): the commit says what it left, and
// once the next copy has taken the lock both files are as they were or both changed.
TEST(Journal, AFailureOfAnyCallOfACommitLeavesBothFilesAsTheyWereOrChanged) {
    for (const CommitCase &k : COMMIT_CASES) {
        SCOPED_TRACE(k.what);
        ScopedWorkDir dir;
        std::unique_ptr<CaseChange> c;
        int failures = os_double_fail_every_call(
            EIO, [&] { c.reset(new CaseChange(k.rewrite)); },
            [&] { return journal_commit(&c->files.change) - JOURNAL_LEFT_OVER; },
            [&](int n, int result) {
                int rc = result + JOURNAL_LEFT_OVER;
                if (rc == JOURNAL_DONE) {
                    EXPECT_TRUE(c->applied(k.rewrite)) << "call " << n;
                } else if (rc == JOURNAL_NOT_MADE) {
                    EXPECT_TRUE(c->files.untouched()) << "call " << n;
                }
                finish_left_over();
                // clang-format off
                EXPECT_TRUE(rc == JOURNAL_DONE ? c->applied(k.rewrite)
                            : rc == JOURNAL_NOT_MADE ? c->files.untouched()
                            : c->applied(k.rewrite) || c->files.untouched())
                    << "call " << n << " result " << rc;
                // clang-format on
                EXPECT_EQ(0, journal_pending()) << "call " << n;
            });
        EXPECT_GT(failures, 6);
    }
}

// A journal cut short (the copy died while writing it) or damaged is thrown away: the files
// were never touched.
TEST(Journal, AJournalThatIsNotWholeIsThrownAway) {
    ScopedWorkDir dir;
    TwoFileChange c;
    ASSERT_EQ(-1, run_in_child([&] {
        ScopedOsDouble stop;
        os_double.stop_step = JOURNAL_STEP_WRITTEN;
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
                os_calls_use(&OS_DOUBLE_CALLS);
                os_double.on_step = [](const char *step) {
                    struct rlimit cap = {limit, limit};
                    if (strcmp(step, JOURNAL_STEP_WRITTEN) == 0)
                        setrlimit(RLIMIT_FSIZE, &cap);
                };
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
        ScopedOsDouble stop;
        os_double.stop_step = JOURNAL_STEP_WRITTEN;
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

// --- journals made by hand: whole and checksummed, saying whatever they like

struct HandWrite {
    int file;       // JournalFile
    int64_t offset;
    size_t length;  // bytes of 'W'
};

void put_le64_at(std::vector<unsigned char> *bytes, size_t at, int64_t value) {
    for (int i = 0; i < 8; i++)
        (*bytes)[at + i] = (unsigned char)((uint64_t)value >> (8 * i));
}

void put_le32_at(std::vector<unsigned char> *bytes, size_t at, int32_t value) {
    for (int i = 0; i < 4; i++)
        (*bytes)[at + i] = (unsigned char)((uint32_t)value >> (8 * i));
}

// The journal's layout: "VXJ1", total length 8, write count 4, rewrite size 8; each write:
// file 4, offset 8, length 4, old length 4, the new bytes (no old ones here); checksum 8.
std::vector<unsigned char> hand_made_journal(const std::vector<HandWrite> &writes,
                                             int64_t rewrite_size) {
    std::vector<unsigned char> j(24);
    for (const HandWrite &w : writes) {
        size_t at = j.size();
        j.resize(at + 20, 0);
        put_le32_at(&j, at, w.file);
        put_le64_at(&j, at + 4, w.offset);
        put_le32_at(&j, at + 12, (int32_t)w.length);
        j.insert(j.end(), w.length, 'W');
    }
    memcpy(j.data(), "VXJ1", 4);
    put_le64_at(&j, 4, (int64_t)j.size() + 8);
    put_le32_at(&j, 12, (int32_t)writes.size());
    put_le64_at(&j, 16, rewrite_size);
    size_t at = j.size();
    j.resize(at + 8);
    put_le64_at(&j, at, (int64_t)journal_checksum(j.data(), (int64_t)at));
    return j;
}

// The file's bytes, read only when its length is the one expected (a 1 TiB sparse file is
// not read byte by byte).
bool holds(const char *path, const std::vector<unsigned char> &expected) {
    struct stat status;
    if (lstat(path, &status) != 0)
        return expected.empty() && errno == ENOENT;
    return (size_t)status.st_size == expected.size() && file_bytes(path) == expected;
}

// A journal whole and checksummed, made by hand, is finished by the next copy to take the
// lock only when every write lands where the game's changes write: whole records at record
// places, in the file or appended just at the end of its whole records. Any other is thrown
// away as damaged, logged, and both files stay byte for byte as they were.
TEST(Journal, AWholeJournalIsAppliedOnlyWhereTheGameWrites) {
    const int64_t P = PLAYER_FILE_SIZE, M = MARKET_FILE_SIZE, L = JOURNAL_LEAGUE_SIZE;
    const int64_t three = 3 * P;   // market.plr: three records
    const struct {
        const char *what;
        int market_length;          // bytes of market.dat; -1 none
        int players_tail;           // bytes after market.plr's three records
        std::vector<HandWrite> writes;
        int rewrite_size;           // -1 none; else market.tmp of that size replaces market.plr
        bool applied;
    } cases[] = {
        {"market.plr at 1 TiB", (int)M, 0, {{JOURNAL_PLAYERS, 1LL << 40, (size_t)P}}, -1, false},
        {"past market.dat's end", (int)M, 0, {{JOURNAL_MARKET, M, (size_t)M}}, -1, false},
        {"half a record past market.plr's end",
         (int)M,
         0,
         {{JOURNAL_PLAYERS, three + P / 2, (size_t)P}},
         -1,
         false},
        {"a record across market.plr's end",
         (int)M,
         0,
         {{JOURNAL_PLAYERS, three - P / 2, (size_t)P}},
         -1,
         false},
        {"a record astride two", (int)M, 0, {{JOURNAL_PLAYERS, P / 2, (size_t)P}}, -1, false},
        {"half a record in place", (int)M, 0, {{JOURNAL_PLAYERS, P, (size_t)P / 2}}, -1, false},
        {"part of market.dat", (int)M, 0, {{JOURNAL_MARKET, 0, 100}}, -1, false},
        {"a second new record a record after the first",
         (int)M,
         0,
         {{JOURNAL_PLAYERS, three, (size_t)P}, {JOURNAL_PLAYERS, three + 2 * P, (size_t)P}},
         -1,
         false},
        {"a market.tmp of half a record in place of market.plr", (int)M, 0, {}, (int)P / 2, false},
        {"a record over market.tmp's new market.plr",
         (int)M,
         0,
         {{JOURNAL_PLAYERS, 0, (size_t)P}},
         (int)P,
         false},
        {"part of market.lgd", (int)M, 0, {{JOURNAL_LEAGUE, 0, 40}}, -1, false},
        {"a league record and a second one after it",
         (int)M,
         0,
         {{JOURNAL_LEAGUE, 0, (size_t)L}, {JOURNAL_LEAGUE, L, (size_t)L}},
         -1,
         false},

        {"a record in place", (int)M, 0, {{JOURNAL_PLAYERS, P, (size_t)P}}, -1, true},
        {"market.dat whole and a new record",
         (int)M,
         0,
         {{JOURNAL_MARKET, 0, (size_t)M}, {JOURNAL_PLAYERS, three, (size_t)P}},
         -1,
         true},
        {"two new records",
         (int)M,
         0,
         {{JOURNAL_PLAYERS, three, (size_t)P}, {JOURNAL_PLAYERS, three + P, (size_t)P}},
         -1,
         true},
        {"a new record over a partial one",
         (int)M,
         100,
         {{JOURNAL_PLAYERS, three, (size_t)P}},
         -1,
         true},
        {"market.dat made afresh", -1, 0, {{JOURNAL_MARKET, 0, (size_t)M}}, -1, true},
        {"market.dat whole over a short one", 1000, 0, {{JOURNAL_MARKET, 0, (size_t)M}}, -1, true},
        {"the day's market and rewrite",
         (int)M,
         0,
         {{JOURNAL_MARKET, 0, (size_t)M}},
         (int)(2 * P),
         true},
        {"a league day: the market, the league state and the rewrite",
         (int)M,
         0,
         {{JOURNAL_MARKET, 0, (size_t)M}, {JOURNAL_LEAGUE, 0, (size_t)L}},
         (int)(2 * P),
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScopedWorkDir dir;
        door_log_open("door.log", 1, game_file_refused_for_log);
        std::vector<unsigned char> market = bytes_of('m', c.market_length < 0 ? 0 : c.market_length);
        std::vector<unsigned char> players = bytes_of('p', (size_t)(three + c.players_tail));
        std::vector<unsigned char> rewrite = bytes_of('t', c.rewrite_size < 0 ? 0 : c.rewrite_size);
        if (c.market_length >= 0)
            put_file("market.dat", market);
        put_file("market.plr", players);
        if (c.rewrite_size >= 0)
            put_file("market.tmp", rewrite);
        put_file("market.jnl", hand_made_journal(c.writes, c.rewrite_size));
        EXPECT_EQ(c.applied ? JOURNAL_WHOLE : JOURNAL_NOT_WHOLE, journal_state());

        DataLock lock;
        data_lock_init(&lock);
        EXPECT_EQ(DATA_LOCK_OK, data_lock_take(&lock, DATA_EXCLUSIVE, 5000));
        data_lock_release(&lock);
        EXPECT_EQ(JOURNAL_EMPTY, journal_state());
        std::string log;
        for (unsigned char b : file_bytes("door.log"))
            log.push_back((char)b);
        door_log_close();
        if (!c.applied) {
            EXPECT_TRUE(holds("market.dat", market));
            EXPECT_TRUE(holds("market.plr", players));
            EXPECT_NE(0, access("market.lgd", F_OK));
            EXPECT_NE(std::string::npos, log.find("is damaged, thrown away")) << log;
            continue;
        }
        if (c.rewrite_size >= 0)
            players = rewrite;
        std::vector<unsigned char> league;
        for (const HandWrite &w : c.writes) {
            std::vector<unsigned char> *bytes = w.file == JOURNAL_MARKET   ? &market
                                                : w.file == JOURNAL_LEAGUE ? &league
                                                                           : &players;
            if (bytes->size() < w.offset + w.length)
                bytes->resize(w.offset + w.length);
            std::fill(bytes->begin() + w.offset, bytes->begin() + w.offset + (long)w.length, 'W');
        }
        EXPECT_TRUE(holds("market.dat", market));
        EXPECT_TRUE(holds("market.plr", players));
        if (!league.empty()) {
            EXPECT_TRUE(holds("market.lgd", league));
        }
        EXPECT_EQ("", log);
    }
}

// market.act takes slots only at the end of its whole slots: a journal that writes anywhere
// else in it is damaged, unless the slots there already hold its bytes (the same change
// applied again after the copy making it was killed past its writes).
TEST(Journal, AnActivityWriteIsAppliedOnlyAtTheLogsEnd) {
    const int64_t A = JOURNAL_ACTIVITY_SIZE;
    const struct {
        const char *what;
        int slots;       // whole slots of 'a' in market.act (-1: no file)
        int tail;        // bytes of a partial slot after them
        int holding_w;   // of those slots, how many at the end already hold 'W'
        HandWrite write;
        bool applied;
    } cases[] = {
        {"two slots at the end", 3, 0, 0, {JOURNAL_ACTIVITY, 3 * A, (size_t)(2 * A)}, true},
        {"a new log", -1, 0, 0, {JOURNAL_ACTIVITY, 0, (size_t)(2 * A)}, true},
        {"a slot over a partial one", 3, 50, 0, {JOURNAL_ACTIVITY, 3 * A, (size_t)A}, true},
        {"slots written before, again", 4, 0, 2, {JOURNAL_ACTIVITY, 2 * A, (size_t)(2 * A)}, true},
        {"slots half written before, again",
         3,
         0,
         1,
         {JOURNAL_ACTIVITY, 2 * A, (size_t)(2 * A)},
         true},
        {"over an entry", 3, 0, 0, {JOURNAL_ACTIVITY, A, (size_t)A}, false},
        {"over the last entry and on", 3, 0, 0, {JOURNAL_ACTIVITY, 2 * A, (size_t)(2 * A)}, false},
        {"a slot past the end", 3, 0, 0, {JOURNAL_ACTIVITY, 4 * A, (size_t)A}, false},
        {"half a slot at the end", 3, 0, 0, {JOURNAL_ACTIVITY, 3 * A, (size_t)(A / 2)}, false},
        {"a slot astride the end", 3, 0, 0, {JOURNAL_ACTIVITY, 3 * A - A / 2, (size_t)A}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScopedWorkDir dir;
        door_log_open("door.log", 1, game_file_refused_for_log);
        std::vector<unsigned char> log;
        if (c.slots >= 0) {
            log = bytes_of('a', (size_t)(c.slots * A + c.tail));
            std::fill(log.begin() + (c.slots - c.holding_w) * A, log.begin() + c.slots * A, 'W');
            put_file("market.act", log);
        }
        put_file("market.jnl", hand_made_journal({c.write}, -1));
        EXPECT_EQ(c.applied ? JOURNAL_WHOLE : JOURNAL_NOT_WHOLE, journal_state());
        EXPECT_EQ(0, journal_finish());
        door_log_close();
        if (c.applied) {
            size_t end = (size_t)c.write.offset + c.write.length;
            if (log.size() < end)
                log.resize(end);
            std::fill(log.begin() + c.write.offset, log.begin() + (long)end, 'W');
        }
        EXPECT_TRUE(holds("market.act", log));
    }
}

// The copy making a change never writes a journal the next copy would refuse.
TEST(Journal, ACommitThatWritesOutOfPlaceIsNotMade) {
    ScopedWorkDir dir;
    TwoFileChange c;
    c.change.writes[2].offset += PLAYER_FILE_SIZE / 2;   // the new record half a record out
    EXPECT_EQ(JOURNAL_NOT_MADE, journal_commit(&c.change));
    EXPECT_TRUE(c.untouched());
    EXPECT_EQ(0, journal_pending());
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

    // Let go by another process while this one waits: the waiter goes on then, long before
    // its deadline. The releaser keeps the last open end of the holder's release pipe.
    began = wait_clock_ms();
    fflush(nullptr);
    pid_t releaser = fork();
    if (releaser == 0) {
        usleep(300 * 1000);
        close(holder.release_fd);
        _exit(0);
    }
    close(holder.release_fd);
    EXPECT_EQ(DATA_LOCK_OK, data_lock_take(&lock, DATA_EXCLUSIVE, 20000));
    int64_t waited = wait_clock_ms() - began;
    EXPECT_GE(waited, 300);     // the holder was still there when the wait began
    EXPECT_LT(waited, 10000);   // and the waiter went on when it left, not at the deadline
    EXPECT_EQ(DATA_EXCLUSIVE, lock.mode);
    data_lock_release(&lock);
    waitpid(releaser, nullptr, 0);
    waitpid(holder.pid, nullptr, 0);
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
