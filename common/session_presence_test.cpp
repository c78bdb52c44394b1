#include "common/session_presence.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/test_support.h"

namespace {

// 1 when the whole of market.use can be locked exclusively at once, as the sysop's tool
// locks it (and lets go of it again).
int presence_free() {
    int fd = open(SESSION_PRESENCE_FILE, O_RDWR);
    if (fd < 0)
        return -1;
    struct flock whole;
    std::memset(&whole, 0, sizeof whole);
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int rc = fcntl(fd, F_SETLK, &whole) == 0 ? 1 : 0;
    close(fd);
    return rc;
}

// A child that claims the name (or only holds market.use when name is null), says so on
// the pipe with the claim's result, and stays until the release pipe closes or it is killed.
struct Claimant {
    pid_t pid = -1;
    int result = -100;
    int release = -1;
    long holder = 0;

    explicit Claimant(const char *name) {
        int ready[2], stay[2];
        if (pipe(ready) != 0 || pipe(stay) != 0)
            return;
        fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            close(ready[0]);
            close(stay[1]);
            long other = 0;
            int rc = name != nullptr ? session_presence_claim(name, &other)
                                     : session_presence_hold();
            long answer[2] = {rc, other};
            if (write(ready[1], answer, sizeof answer) != (ssize_t)sizeof answer)
                _exit(2);
            char c;
            while (read(stay[0], &c, 1) > 0) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(stay[0]);
        long answer[2] = {-100, 0};
        if (read(ready[0], answer, sizeof answer) == (ssize_t)sizeof answer) {
            result = (int)answer[0];
            holder = answer[1];
        }
        close(ready[0]);
        release = stay[1];
    }
    void end() {
        if (release >= 0)
            close(release);
        release = -1;
        if (pid > 0)
            waitpid(pid, nullptr, 0);
        pid = -1;
    }
    void kill_now() {
        if (pid > 0)
            kill(pid, SIGKILL);
        end();
    }
    ~Claimant() { end(); }
};

// A session holds market.use from its start until it exits, and creates it 0600.
TEST(SessionPresence, HeldFromTheCallUntilTheProcessExits) {
    ScopedWorkDir dir;
    Claimant session(nullptr);
    ASSERT_EQ(PRESENCE_HELD, session.result);
    struct stat status;
    ASSERT_EQ(0, stat(SESSION_PRESENCE_FILE, &status));
    EXPECT_EQ(0600u, status.st_mode & 0777);
    EXPECT_EQ(0, status.st_size);
    EXPECT_EQ(0, presence_free());
    session.end();
    EXPECT_EQ(1, presence_free());
}

// Every spelling the lookup takes for one player stands on one byte; other names do not.
TEST(SessionPresence, NameBytesFollowTheLookupsComparison) {
    const struct { const char *a, *b; bool same; } cases[] = {
        {"Twin Tom", "TWIN TOM", true},
        {"Twin Tom", "twin tom   ", true},      // trailing blanks, as the editor stores names
        {"Twin Tom", "Twin Tom\t", true},
        {"Twin Tom", "Twin Tom2", false},
        {"Twin Tom", " Twin Tom", false},       // leading blanks count
        {"Twin Tom", "TwinTom", false},
        {"A", "B", false},
        {"", "   ", true},
    };
    for (const auto &c : cases) {
        long long a = session_presence_name_offset(c.a);
        long long b = session_presence_name_offset(c.b);
        EXPECT_EQ(c.same, a == b) << '"' << c.a << "\" \"" << c.b << '"';
        EXPECT_GE(a, 1) << c.a;
        EXPECT_LE(a, 1LL << 62) << c.a;
    }
}

// The name is the first session's; a second session of it, however spelled, is told whose
// it is, while other names are free. The claim goes with the process, even a killed one.
TEST(SessionPresence, ANameIsClaimedByOneProcessUntilItEnds) {
    ScopedWorkDir dir;
    Claimant first("Twin Tom");
    ASSERT_EQ(PRESENCE_HELD, first.result);
    {
        Claimant second("TWIN TOM  ");
        EXPECT_EQ(PRESENCE_NAME_TAKEN, second.result);
        EXPECT_EQ((long)first.pid, second.holder);
        Claimant other("Other Olga");
        EXPECT_EQ(PRESENCE_HELD, other.result);
    }
    first.kill_now();
    EXPECT_EQ(1, presence_free());
    Claimant again("twin tom");
    EXPECT_EQ(PRESENCE_HELD, again.result);
}

// Another process holding the whole file: the sysop's tool (exclusive) keeps the session
// out; a copy of the game from before names were claimed (shared) leaves the name unclaimed
// but the session playing. Neither is taken for a second session of the name.
TEST(SessionPresence, AClaimBesideAWholeFileLock) {
    const struct { short type; int result; } cases[] = {
        {F_WRLCK, PRESENCE_BUSY},
        {F_RDLCK, PRESENCE_UNCLAIMED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type == F_WRLCK ? "the tool" : "an older copy");
        ScopedWorkDir dir;
        int fd = open(SESSION_PRESENCE_FILE, O_RDWR | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        struct flock whole;
        std::memset(&whole, 0, sizeof whole);
        whole.l_type = c.type;
        whole.l_whence = SEEK_SET;
        ASSERT_EQ(0, fcntl(fd, F_SETLK, &whole));
        Claimant session("Twin Tom");
        EXPECT_EQ(c.result, session.result);
        close(fd);
    }
}

}  // namespace
