#include "common/exclusive_lock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/test_temp_dir.h"

namespace {

enum HeldBy { FLOCK_ONLY, FCNTL_ONLY };

// A child process holding one of the two lock kinds on the file until the pipe closes.
pid_t hold(const char *path, HeldBy how, int *release_fd) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0)
        return -1;
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        close(release[1]);
        int fd = open(path, O_RDWR);
        bool ok = fd >= 0;
        if (ok && how == FLOCK_ONLY)
            ok = flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (ok && how == FCNTL_ONLY) {
            struct flock record;
            memset(&record, 0, sizeof record);
            record.l_type = F_WRLCK;
            record.l_whence = SEEK_SET;
            ok = fcntl(fd, F_SETLK, &record) == 0;
        }
        char answer = ok ? 'y' : 'n';
        if (write(ready[1], &answer, 1) != 1)
            _exit(2);
        char c;
        while (read(release[0], &c, 1) > 0) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char answer = 'n';
    if (read(ready[0], &answer, 1) != 1 || answer != 'y')
        ADD_FAILURE() << "the child could not take its lock";
    close(ready[0]);
    *release_fd = release[1];
    return pid;
}

// One lock kind held by another process is enough to refuse: otherwise two copies racing for
// the file could each win one kind and both go ahead.
TEST(LockExclusiveBoth, EitherKindHeldElsewhereRefuses) {
    int made = -1;
    const std::string file = make_test_file("vtx-lock-", &made);
    const char *path = file.c_str();
    ASSERT_GE(made, 0);
    close(made);
    const HeldBy kinds[] = {FLOCK_ONLY, FCNTL_ONLY};
    for (HeldBy how : kinds) {
        int release = -1;
        pid_t holder = hold(path, how, &release);
        int fd = open(path, O_RDWR);
        ASSERT_GE(fd, 0);
        EXPECT_FALSE(lock_exclusive_both(fd)) << (how == FLOCK_ONLY ? "flock" : "fcntl");
        close(release);
        waitpid(holder, nullptr, 0);
        EXPECT_TRUE(lock_exclusive_both(fd)) << "once the holder is gone";
        close(fd);
    }
    unlink(path);
}

// A refusal gives back the lock kind that was won, so the holder that refused us is not
// itself shut out by what we half took.
TEST(LockExclusiveBoth, RefusalReleasesWhatWasTaken) {
    int made = -1;
    const std::string file = make_test_file("vtx-lock-", &made);
    const char *path = file.c_str();
    ASSERT_GE(made, 0);
    close(made);
    int release = -1;
    pid_t holder = hold(path, FCNTL_ONLY, &release);
    int fd = open(path, O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(lock_exclusive_both(fd));
    int other = open(path, O_RDWR);
    EXPECT_EQ(0, flock(other, LOCK_EX | LOCK_NB)) << "our flock was kept after the refusal";
    close(other);
    close(fd);
    close(release);
    waitpid(holder, nullptr, 0);
    unlink(path);
}

}  // namespace
