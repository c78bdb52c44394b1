// reset and backup: a new season only while no session runs, always after a backup.
#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <dirent.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include "common/journal.h"
#include "common/os_calls_double.h"

#include "common/session_presence.h"
#include "marketctl/ctl_test_support.h"

namespace {

using namespace ctltest;

// Writes a small sound season into the current folder, so a ScopedWorkDir must exist first. One
// player holds 30 common shares of the first company, the other is 12 short in the second, and the
// market is balanced against both. The price of 999 marks this market, so a test can tell whether
// it was kept or replaced.
struct Season {
    std::vector<Player> players;
    Market image;
    Season() {
        players = {player("ANNE ARBOR", today(), 100), player("BEN BAYOU", today(), 200)};
        players[0].holdings[0].held[COMMON] = 30;
        players[1].holdings[1].short_shares = 12;
        image = balanced_market(players);
        image.companies[0].price[COMMON][0] = 999;
        write_market_file(image);
        write_players(players);
    }
};

// Returns the names in a folder, sorted so that they can be compared with a fixed list. The
// condition leaves out "." and ".." but keeps other hidden names, so a stray hidden file would be
// noticed. A folder that cannot be opened looks the same as an empty one.
std::vector<std::string> names_in(const char *path) {
    std::vector<std::string> found;
    DIR *d = opendir(path);
    while (struct dirent *e = d ? readdir(d) : nullptr)
        if (e->d_name[0] != '.' || (e->d_name[1] != '\0' && e->d_name[1] != '.'))
            found.push_back(e->d_name);
    if (d)
        closedir(d);
    std::sort(found.begin(), found.end());
    return found;
}

// A child process plays the running session, because the hold must belong to another process than
// the one that tries the reset.
TEST(Reset, RefusedWhileASessionHoldsTheFiles) {
    ScopedWorkDir dir;
    Season s;
    std::vector<unsigned char> players = file_bytes("market.plr");
    std::vector<unsigned char> market = file_bytes("market.dat");
    // The first pipe tells the parent that the session's hold is in place; the second keeps the
    // child alive until the parent closes its end.
    int ready[2], release[2];
    ASSERT_EQ(0, pipe(ready));
    ASSERT_EQ(0, pipe(release));
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        // The child must close its own copy of the write end, or the read below would never see
        // the end of the pipe and the child would never leave.
        close(release[1]);
        // Comes before the byte is sent, so once the parent has read it the reset is sure to meet
        // the hold.
        session_presence_hold();
        char c = 'y';
        if (write(ready[1], &c, 1) != 1)
            _exit(2);
        while (read(release[0], &c, 1) > 0) {
        }
        _exit(0);
    }
    // With this copy closed, a child that dies early makes the parent's read return 0 and the test
    // fail, instead of waiting for ever.
    close(ready[1]);
    close(release[0]);
    char c;
    ASSERT_EQ(1, read(ready[0], &c, 1));
    close(ready[0]);
    std::string out;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(1, run(ctl_reset, CtlOptions(), &out));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(has(err, "a session is running")) << err;
    EXPECT_EQ(players, file_bytes("market.plr"));
    EXPECT_EQ(market, file_bytes("market.dat"));
    // No backup folder may appear either: the refusal comes before any work on the files. Only
    // market.use has been added.
    EXPECT_EQ((std::vector<std::string>{"market.dat", "market.plr", "market.use"}), names_in("."));
    // Closing the last write end lets the child exit, and waiting for it makes sure that its hold
    // is gone before the same reset is tried again, this time with success.
    close(release[1]);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(0, run(ctl_reset, CtlOptions(), &out)) << out;
}

// From here on this process's record locks fail with ENOLCK, as on a file system that offers
// none (flock still works). 0 when in place, -1 where it cannot be done.
int refuse_record_locks() {
#if defined(__x86_64__)
    const unsigned arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    const unsigned arch = AUDIT_ARCH_AARCH64;
#else
    return -1;
#endif
    // The jump numbers count the instructions to skip. Calls of another architecture and calls
    // other than fcntl are allowed at once. For fcntl the command, its second argument, is
    // compared with F_SETLK, F_SETLKW and F_GETLK, whose jumps of 3, 2 and 1 all land on the last
    // line, which returns ENOLCK. Any other command falls through to the allow before it.
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fcntl, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[1])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_SETLK, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_SETLKW, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_GETLK, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOLCK),
    };
    struct sock_fprog program = {(unsigned short)(sizeof filter / sizeof filter[0]), filter};
    // Without the first call an ordinary user may not install a filter. Once installed, it cannot
    // be taken off again for the life of the process, so this belongs in a child and not in the
    // test process.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return -1;
    return 0;
}

// Where the file system offers no record locks, sessions hold nothing in market.use, so no
// lock taken there says that none runs.
TEST(Reset, RefusedWhereRecordLocksCannotTellOfSessions) {
    ScopedWorkDir dir;
    Season s;
    std::vector<unsigned char> players = file_bytes("market.plr");
    std::vector<unsigned char> market = file_bytes("market.dat");
    // Carries the child's stderr back, as the refusal is printed there and the child has its own
    // memory.
    int err[2];
    ASSERT_EQ(0, pipe(err));
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(err[0]);
        dup2(err[1], 2);
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        // The reset returns 0 or 1, so 99 can only mean that the filter could not be installed;
        // the parent then skips the test instead of failing it.
        if (refuse_record_locks() != 0)
            _exit(99);
        int rc = ctl_reset(CtlOptions());
        fflush(nullptr);
        _exit(rc);
    }
    // The loop below ends only when no write end is left open, so the parent gives up its own.
    close(err[1]);
    std::string message;
    char buffer[512];
    // Reads to the end before waiting for the child, which could otherwise block on a full pipe
    // while the parent waits for it to exit.
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, (size_t)n);
    close(err[0]);
    int status = -1;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 99)
        GTEST_SKIP() << "record locks cannot be refused here";
    EXPECT_EQ(1, WEXITSTATUS(status)) << message;
    EXPECT_TRUE(has(message, "nobody can tell whether sessions run")) << message;
    // The refusal must leave both files byte for byte as they were.
    EXPECT_EQ(players, file_bytes("market.plr"));
    EXPECT_EQ(market, file_bytes("market.dat"));
}

TEST(Reset, PlayersMarketOrBothAfterABackup) {
    // The first two fields are the options given, the last two what should follow. The third row
    // gives no option and expects the same as the fourth, which gives both.
    const struct { bool players, market, players_gone, market_fresh; } cases[] = {
        {true, false, true, false},
        {false, true, false, true},
        {false, false, true, true},
        {true, true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.players) + std::to_string(c.market));
        ScopedWorkDir dir;
        Season s;
        std::vector<unsigned char> old_players = file_bytes("market.plr");
        CtlOptions options;
        options.players = c.players;
        options.market = c.market;
        options.backup_dir = "season-1";
        std::string out;
        ASSERT_EQ(0, run(ctl_reset, options, &out)) << out;
        EXPECT_TRUE(has(out, "Backup in season-1/: market.dat market.plr")) << out;
        EXPECT_EQ(old_players, file_bytes("season-1/market.plr"));
        EXPECT_EQ(c.players_gone ? 0u : 2u, read_players().size());
        Market after = read_market_file();
        // A fresh market carries the date that makes the next caller's daily step move it; a kept
        // one still has today's date from the season.
        EXPECT_EQ(c.market_fresh ? std::string(NEVER_DATE) : today(), after.last_update);
        // Puts the built-in companies into the global market, which supplies the expected price
        // for a fresh market; a kept one must still show 999.
        set_default_market();
        EXPECT_EQ(c.market_fresh ? market.companies[0].price[COMMON][0] : 999,
                  after.companies[0].price[COMMON][0]);
        // No unit is lost or made: what the players hold is not available.
        EXPECT_EQ(c.players_gone ? 2000000 : 2000000 - 30, after.companies[0].available[COMMON]);
        // Short shares count as taken as well: while the players stay, 1000000 - 12 = 999988 are
        // available, whether the market is fresh or kept.
        EXPECT_EQ(c.players_gone ? 1000000 : 1000000 - 12, after.companies[1].available[COMMON]);
    }
}

TEST(Backup, CopiesEveryFilePresentAndNothingElse) {
    ScopedWorkDir dir;
    Season s;
    put_file("market.cfg", {'B', 'B', 'S', '\n'});
    // An empty journal holds no change, so it is missing from the list of copies expected below.
    put_file("market.jnl", {});
    put_file("market.act", {'A', 'C', 'T'});
    CtlOptions options;
    options.target = "copies/today";
    std::string out;
    EXPECT_EQ(1, run(ctl_backup, options, &out));   // the parent folder is missing
    // Only the parent is made here; the backup makes the last folder, "today", itself.
    ASSERT_EQ(0, mkdir("copies", 0700));
    EXPECT_EQ(0, run(ctl_backup, options, &out)) << out;
    EXPECT_EQ((std::vector<std::string>{"market.act", "market.cfg", "market.dat", "market.plr"}),
              names_in("copies/today"));
    for (const char *name : {"market.act", "market.cfg", "market.dat", "market.plr"})
        EXPECT_EQ(file_bytes(name), file_bytes((std::string("copies/today/") + name).c_str()))
            << name;
    // Again over the copies: replaced whole.
    write_players({s.players[0]});
    EXPECT_EQ(0, run(ctl_backup, options, &out)) << out;
    // The file now has one record instead of two, so a copy written over the old one without
    // shortening it would still end with the second record.
    EXPECT_EQ(file_bytes("market.plr"), file_bytes("copies/today/market.plr"));
    EXPECT_EQ(4u, names_in("copies/today").size());
}

// The journal keeps its file, about 16 KB after a market save, with only its first bytes
// cleared once the change is on disk: that is no change and is not copied. One a killed copy
// left behind is copied as it stands, for repair to work on.
TEST(Backup, CopiesTheJournalOnlyWhileItHoldsAChange) {
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "left by a killed copy" : "emptied after its change");
        ScopedWorkDir dir;
        Season s;
        static std::vector<unsigned char> before, after;
        // These are static because the lambda below captures nothing and can reach only variables
        // of static storage.
        before = file_bytes("market.dat");
        after = before;
        // Flipping one bit of the last byte is enough to make the new image differ, while the
        // whole file still goes through the journal.
        after[MARKET_FILE_SIZE - 1] ^= 1;
        static bool kill_it;
        kill_it = killed;
        // The killed child stops with the change written to the journal and yields -1; the other
        // completes the commit and returns 0.
        ASSERT_EQ(killed ? -1 : 0, run_in_child([] {
                      ScopedOsDouble stop;
                      if (kill_it)
                          os_double.stop_step = JOURNAL_STEP_WRITTEN;
                      JournalChange change;
                      journal_change_init(&change);
                      journal_add(&change, JOURNAL_MARKET, 0, after.data(), MARKET_FILE_SIZE,
                                  before.data(), MARKET_FILE_SIZE);
                      return journal_commit(&change) == JOURNAL_DONE ? 0 : 1;
                  }));
        // Holds in both rounds: the journal has the old and the new image of the market and keeps
        // its length after the change is done. Its size therefore cannot tell whether a change is
        // waiting, and the backup has to look at the content.
        ASSERT_GT(file_bytes("market.jnl").size(), (size_t)2 * MARKET_FILE_SIZE);
        CtlOptions options;
        options.target = "copies";
        std::string out;
        ASSERT_EQ(0, run(ctl_backup, options, &out)) << out;
        EXPECT_EQ(killed, has(out, "market.jnl copied to copies/")) << out;
        if (killed)
            EXPECT_EQ(file_bytes("market.jnl"), file_bytes("copies/market.jnl"));
        else
            EXPECT_EQ((std::vector<std::string>{"market.dat", "market.plr"}), names_in("copies"));
    }
}

}  // namespace
