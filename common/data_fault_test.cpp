#include "common/data_fault.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/data_lock.h"
#include "common/journal.h"
#include "common/test_support.h"

namespace {

enum class Laid { LOCK_DIRECTORY, LOCK_NOT_PERMITTED, JOURNAL_DIRECTORY, JOURNAL_NOT_WRITABLE,
                  MARKET_DIRECTORY };

struct FaultCase {
    const char *name;
    Laid laid;
    int taken;          // what data_lock_take answers
    int committed;      // what journal_commit answers when the lock was had (0: not tried)
    const char *file;   // the fault noted
    int error;
};

// Lays out the fault. Files that must not be writable are left to a user without root's
// rights (the directory itself stays open to all, as a shared game directory is).
void lay_out(Laid laid) {
    ASSERT_EQ(0, chmod(".", 0777));
    switch (laid) {
    case Laid::LOCK_DIRECTORY:
        ASSERT_EQ(0, mkdir("market.lck", 0700));
        break;
    case Laid::LOCK_NOT_PERMITTED:
        put_file("market.lck", {});
        ASSERT_EQ(0, chmod("market.lck", 0400));
        break;
    case Laid::JOURNAL_DIRECTORY:
        ASSERT_EQ(0, mkdir("market.jnl", 0700));
        break;
    case Laid::JOURNAL_NOT_WRITABLE:
        put_file("market.jnl", {});
        ASSERT_EQ(0, chmod("market.jnl", 0444));
        break;
    case Laid::MARKET_DIRECTORY:
        ASSERT_EQ(0, mkdir("market.dat", 0700));
        break;
    }
}

// In a child that has given up root's rights: the lock, then a change of market.dat. Exits 0
// when the answers and the fault noted are the expected ones.
int try_change(const FaultCase &c) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        return 10;
    DataLock lock;
    data_lock_init(&lock);
    int taken = data_lock_take(&lock, DATA_EXCLUSIVE, 200);
    int committed = 0;
    if (taken == DATA_LOCK_OK) {
        static unsigned char after[MARKET_FILE_SIZE];
        JournalChange change;
        journal_change_init(&change);
        journal_add(&change, JOURNAL_MARKET, 0, after, MARKET_FILE_SIZE, nullptr, JOURNAL_NO_FILE);
        committed = journal_commit(&change);
    }
    data_lock_release(&lock);
    DataFault fault = data_fault_last();
    bool right = taken == c.taken && committed == c.committed && fault.file != nullptr &&
                 std::strcmp(fault.file, c.file) == 0 && fault.error == c.error;
    if (!right)
        std::fprintf(stderr, "%s: taken %d, committed %d, fault %s: %s\n", c.name, taken, committed,
                     fault.file ? fault.file : "(none)", data_fault_reason(fault));
    return right ? 0 : 1;
}

TEST(DataFault, NamesTheFileThatStoppedAChangeAndWhy) {
    const FaultCase cases[] = {
        {"lock file a directory", Laid::LOCK_DIRECTORY, DATA_LOCK_FAILED, 0, "market.lck", EISDIR},
        {"lock file not permitted", Laid::LOCK_NOT_PERMITTED, DATA_LOCK_FAILED, 0, "market.lck",
         EACCES},
        {"journal a directory", Laid::JOURNAL_DIRECTORY, DATA_LOCK_JOURNAL, 0, "market.jnl", EISDIR},
        {"journal not writable", Laid::JOURNAL_NOT_WRITABLE, DATA_LOCK_OK, JOURNAL_NOT_MADE,
         "market.jnl", EACCES},
        {"market.dat a directory", Laid::MARKET_DIRECTORY, DATA_LOCK_OK, JOURNAL_NOT_MADE,
         "market.dat", EISDIR},
    };
    for (const FaultCase &c : cases) {
        ScopedWorkDir dir;
        lay_out(c.laid);
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0)
            _exit(try_change(c));
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
    }
}

}  // namespace
