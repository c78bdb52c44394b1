// A paste beyond the key queue: a caller who pasted more than the queue holds and then hung
// up. The door sees the hang-up within its pauses and delivers only the first keys of the
// paste before the hang-up event, so the game ends in moments, not after the paste.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "common/test_temp_dir.h"
#include "door/door_core.h"
#include "door/door_test_io.h"
#include "door/opendoor.h"

namespace {

constexpr int BOUND_SECONDS = 10;   // far beyond what any of these needs

std::string read_until(int fd, const std::string &until) {
    std::string seen;
    time_t give_up = time(nullptr) + BOUND_SECONDS;
    while (seen.find(until) == std::string::npos && time(nullptr) < give_up) {
        struct pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, 200) <= 0)
            continue;
        char bytes[4096];
        ssize_t n = read(fd, bytes, sizeof bytes);
        if (n <= 0)
            break;
        seen.append(bytes, (size_t)n);
    }
    return seen;
}

// The child's exit status; -1 (after killing it) when it did not end within the bound.
int wait_exit(pid_t pid) {
    time_t give_up = time(nullptr) + BOUND_SECONDS;
    int status = 0;
    while (time(nullptr) < give_up) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

int64_t monotonic_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Twice the queue: letters in a run that shows which keys came and in what order.
std::string paste() {
    std::string text;
    for (size_t i = 0; i < 2 * DOOR_QUEUE_SIZE; i++)
        text += (char)('a' + i % 26);
    return text;
}

enum class Line { SOCKET, PIPES };
enum class End { CLOSE, SIGNAL };

// In the child: fills the queue, tells the caller, pauses far longer than the bound, then
// takes keys up to the hang-up event. Exits 40 when the pause ended early and the keys were
// a first part of the paste, in order, no longer than what is kept after a hang-up.
int door_side(const std::string &dir, int handle) {
    od_control.mode = 2;
    snprintf(od_control.drop_file_path, sizeof od_control.drop_file_path, "%s/", dir.c_str());
    od_control.handle = handle;
    od_control.use_socket = handle >= 0;
    od_init();
    od_disp_emu("R", 1);
    od_sleep(0);
    od_sleep(500);   // the paste fills the queue meanwhile
    od_disp_emu("F", 1);
    od_sleep(0);
    int64_t start = monotonic_ms();
    od_sleep(60000);
    int64_t paused = monotonic_ms() - start;
    std::string keys;
    int k;
    while ((k = od_get_key(1)) != DOOR_EVENT_NO_CARRIER && keys.size() < 4 * DOOR_QUEUE_SIZE)
        keys += (char)k;
    int code = 40;
    if (paused > 3000)
        code += 1;
    if (keys.empty() || keys.size() > DOOR_TYPE_AHEAD_KEPT || paste().compare(0, keys.size(), keys) != 0)
        code += 2;
    return code;
}

class DoorHangUp : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        door_test_end();
        std::string pattern = make_test_dir("door_hangup_test.");
        ASSERT_FALSE(pattern.empty());
        dir = pattern;
    }
    void TearDown() override { ASSERT_EQ(0, system(("rm -rf '" + dir + "'").c_str())); }
    void write_door32(int comm_type, int handle) {
        FILE *f = fopen((dir + "/DOOR32.SYS").c_str(), "w");
        ASSERT_NE(nullptr, f);
        fprintf(f, "%d\r\n%d\r\n38400\r\nTest BBS\r\n1\r\nAda Lovelace\r\nada\r\n20\r\n30\r\n1\r\n"
                   "2\r\n", comm_type, handle);
        fclose(f);
    }
};

TEST_F(DoorHangUp, APasteBeyondTheQueueNeitherHoldsThePausesNorOutlivesTheCaller) {
    const struct { const char *name; Line line; End end; } cases[] = {
        {"socket closed", Line::SOCKET, End::CLOSE},
        {"pipes closed", Line::PIPES, End::CLOSE},
        {"socket, board's SIGHUP", Line::SOCKET, End::SIGNAL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int caller = -1, from_door = -1;
        pid_t pid;
        if (c.line == Line::SOCKET) {
            int sv[2];
            ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
            write_door32(2, sv[1]);
            pid = fork();
            if (pid == 0) {
                close(sv[0]);
                _exit(door_side(dir, sv[1]));
            }
            close(sv[1]);
            caller = from_door = sv[0];
        } else {
            int to_door[2], out[2];
            ASSERT_EQ(0, pipe(to_door));
            ASSERT_EQ(0, pipe(out));
            write_door32(0, -1);
            pid = fork();
            if (pid == 0) {
                dup2(to_door[0], STDIN_FILENO);
                dup2(out[1], STDOUT_FILENO);
                close(to_door[0]);
                close(to_door[1]);
                close(out[0]);
                close(out[1]);
                _exit(door_side(dir, -1));
            }
            close(to_door[0]);
            close(out[1]);
            caller = to_door[1];
            from_door = out[0];
        }
        ASSERT_EQ("R", read_until(from_door, "R"));
        std::string text = paste();
        ASSERT_EQ((ssize_t)text.size(), write(caller, text.data(), text.size()));
        ASSERT_NE(std::string::npos, read_until(from_door, "F").find("F"));
        if (c.end == End::CLOSE) {
            close(caller);
            caller = -1;
        } else {
            ASSERT_EQ(0, kill(pid, SIGHUP));
        }
        EXPECT_EQ(40, wait_exit(pid));
        if (caller >= 0 && caller != from_door)
            close(caller);
        close(from_door);
    }
}

// While the caller is there, keys that find the queue full are dropped rather than left in
// the connection: left unread they would hold back the caller's hang-up behind them.
TEST_F(DoorHangUp, KeysBeyondAFullQueueAreDroppedNotDelayed) {
    int sv[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
    write_door32(2, sv[1]);
    pid_t pid = fork();
    if (pid == 0) {
        close(sv[0]);
        od_control.mode = 2;
        snprintf(od_control.drop_file_path, sizeof od_control.drop_file_path, "%s/", dir.c_str());
        od_control.handle = sv[1];
        od_control.use_socket = 1;
        od_init();
        od_disp_emu("R", 1);
        od_sleep(0);
        od_sleep(500);   // the paste arrives meanwhile
        std::string keys;
        int k;
        while ((k = od_get_key(0)) != 0 && k != DOOR_EVENT_NO_CARRIER)
            keys += (char)k;
        od_disp_emu("F", 1);
        od_sleep(0);
        int next = od_get_key(1);
        int kept = keys.size() == DOOR_QUEUE_SIZE && paste().compare(0, keys.size(), keys) == 0;
        _exit(kept && next == 'Z' ? 41 : 42);
    }
    close(sv[1]);
    ASSERT_EQ("R", read_until(sv[0], "R"));
    std::string text = paste();
    ASSERT_EQ((ssize_t)text.size(), write(sv[0], text.data(), text.size()));
    ASSERT_NE(std::string::npos, read_until(sv[0], "F").find("F"));
    ASSERT_EQ(1, write(sv[0], "Z", 1));
    EXPECT_EQ(41, wait_exit(pid));
    close(sv[0]);
}

}  // namespace
