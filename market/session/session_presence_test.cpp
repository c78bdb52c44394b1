#include "market/session/session_presence.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/test_support.h"

namespace {

// 1 when an exclusive flock on market.use can be had at once (and lets go of it again).
int presence_free() {
    int fd = open(SESSION_PRESENCE_FILE, O_RDWR);
    if (fd < 0)
        return -1;
    int rc = flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
    close(fd);
    return rc;
}

// A session holds market.use from its start until it exits, and creates it 0600.
TEST(SessionPresence, HeldFromTheCallUntilTheProcessExits) {
    ScopedWorkDir dir;
    int ready[2], release[2];
    ASSERT_EQ(0, pipe(ready));
    ASSERT_EQ(0, pipe(release));
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        close(release[1]);
        session_presence_hold();
        char c = 'y';
        if (write(ready[1], &c, 1) != 1)
            _exit(2);
        while (read(release[0], &c, 1) > 0) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char c = 0;
    ASSERT_EQ(1, read(ready[0], &c, 1));
    struct stat status;
    ASSERT_EQ(0, stat(SESSION_PRESENCE_FILE, &status));
    EXPECT_EQ(0600u, status.st_mode & 0777);
    EXPECT_EQ(0, status.st_size);
    EXPECT_EQ(0, presence_free());
    close(release[1]);
    waitpid(pid, nullptr, 0);
    close(ready[0]);
    EXPECT_EQ(1, presence_free());
}

}  // namespace
