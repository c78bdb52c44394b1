// The socket a board hands over: the game sends each screen at once instead of holding a
// write back until the caller acknowledges the one before (TCP_NODELAY on its end). A
// "socket" that is really the board's own standard input and output is used as that.
#include <gtest/gtest.h>

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/fixtures/door_log_lines.h"
#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;

// The TCP_NODELAY setting of the program's socket, seen through a copy of its descriptor;
// -1 when there is none to see.
int program_socket_nodelay(pid_t pid) {
    std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    DIR *fds = opendir(dir.c_str());
    if (fds == nullptr)
        return -1;
    int target = -1;
    while (struct dirent *entry = readdir(fds)) {
        char link[PATH_MAX];
        std::string path = dir + "/" + entry->d_name;
        ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
        if (n > 0 && std::strncmp(link, "socket:", 7) == 0)
            target = std::atoi(entry->d_name);
    }
    closedir(fds);
    int process = (int)syscall(SYS_pidfd_open, pid, 0);
    if (target < 0 || process < 0)
        return -1;
    int copy = (int)syscall(SYS_pidfd_getfd, process, target, 0);
    close(process);
    if (copy < 0)
        return -1;
    int on = -1;
    socklen_t length = sizeof on;
    if (getsockopt(copy, IPPROTO_TCP, TCP_NODELAY, &on, &length) != 0)
        on = -1;
    close(copy);
    return on;
}

TEST(GameSocket, TheInheritedSocketSendsWithoutDelay) {
    GameDir dir;
    Play play(game::remote_options(dir, "Quick Sender"));
    ASSERT_TRUE(play.start());
    ASSERT_TRUE(play.await("Press [ENTER] to continue..."));
    int nodelay = program_socket_nodelay(play.session().pid());
    if (nodelay < 0)
        GTEST_SKIP() << "the program's socket cannot be looked at here";
    EXPECT_EQ(1, nodelay);
    play.session().hang_up();
    play.wait_for_exit();
}

// The board runs the door's standard input and output through a socket pair each, and its
// DOOR32.SYS says "socket 0": descriptor 0 is a stream socket, but the board reads what the
// door writes on descriptor 1 only. The caller plays, and the log says what was chosen.
TEST(GameSocket, ADoor32SocketThatIsTheBoardsStdioPlaysOverStdio) {
    GameDir dir;
    kit::SessionOptions o = game::remote_options(dir, "Pair Player");
    o.transport = kit::Transport::SOCKETS;
    Play play(o);
    ASSERT_TRUE(play.start());
    ASSERT_TRUE(play.answer("Press [ENTER] to continue...", "\r"));
    ASSERT_TRUE(play.await("Please select graphics mode (0-2): "));   // the Enter was read
    play.session().hang_up();
    EXPECT_EQ(0, play.wait_for_exit());
    EXPECT_EQ("connection: standard input and output, not a terminal (no handle given; "
              "DOOR32.SYS names stream socket 0, but standard input and output are not that "
              "one socket: the board's own standard input and output)",
              game::log_text_starting(dir.read("market.log"), "connection: "));
}

}  // namespace
