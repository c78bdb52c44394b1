// Real connections: a socket pair standing in for the board's telnet socket, a pty for a
// board's stdio door, pipes for a console. The door runs in a forked child; the test is the
// caller. Every wait is bounded so a fault fails the test instead of hanging it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "common/test_temp_dir.h"
#include "door/door_connection.h"
#include "door/door_test_io.h"
#include "door/opendoor.h"

namespace {

constexpr int BOUND_SECONDS = 10;   // far beyond what any of these needs

// Reads from fd until the text seen so far contains `until`, the other side closes, or the
// bound runs out. Returns everything read.
std::string read_until(int fd, const std::string &until) {
    std::string seen;
    time_t give_up = time(nullptr) + BOUND_SECONDS;
    while (seen.find(until) == std::string::npos && time(nullptr) < give_up) {
        // Waiting in slices of 200 ms lets the loop look at the deadline again even when the other
        // side stays silent.
        struct pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, 200) <= 0)
            continue;
        char bytes[4096];
        ssize_t n = read(fd, bytes, sizeof bytes);
        // A closed socket or pipe reads as 0 bytes and a pty master whose other side is gone as an
        // error; both end the loop, and the caller compares whatever had arrived by then.
        if (n <= 0)
            break;
        seen.append(bytes, (size_t)n);
    }
    return seen;
}

// The child's exit status; -1 (after killing it) when it did not end within the bound, -2
// when a signal ended it.
int wait_exit(pid_t pid) {
    time_t give_up = time(nullptr) + BOUND_SECONDS;
    int status = 0;
    while (time(nullptr) < give_up) {
        // WNOHANG returns at once while the child still runs, so the deadline is checked about
        // every 10 ms. A blocking waitpid would hang the test along with a stuck child.
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this blocking wait ends and leaves no zombie behind.
    waitpid(pid, &status, 0);
    return -1;
}

// Returns void because ASSERT_EQ needs that. A failed or short write is recorded as a test failure
// but leaves only this helper; the calling test goes on.
void write_all(int fd, const std::string &bytes) {
    ASSERT_EQ((ssize_t)bytes.size(), write(fd, bytes.data(), bytes.size()));
}

// Gives each test a fresh directory with a DOOR32.SYS in it. The children the tests fork inherit
// dir and od_control as they stand, and finish through _exit or a signal, so the directory is
// removed by the parent's TearDown alone. Their exit statuses carry the verdict, since an
// expectation that failed in a child would not reach the parent.
class DoorConnection : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override {
        door_test_end();
        std::string pattern = make_test_dir("door_connection_test.");
        ASSERT_FALSE(pattern.empty());
        dir = pattern;
        // Comm type 0 names no socket, so a start with handle -1 uses standard input and output
        // unless the test writes the file again.
        write_door32(0, -1);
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

// In the child: a remote start as the board gives it.
void start_remote(const std::string &dir, int handle) {
    od_control.mode = 2;
    snprintf(od_control.drop_file_path, sizeof od_control.drop_file_path, "%s/", dir.c_str());
    od_control.handle = handle;
    // Handle -1 clears use_socket as well, which leaves the choice to DOOR32.SYS.
    od_control.use_socket = handle >= 0;
    od_init();
}

// The children send a first text this way once od_init has returned. The parent waits for it
// before it types, signals or hangs up, so those actions do not race the door's start.
void send_now(const char *text) {
    od_disp_emu(text, 1);
    od_sleep(0);   // sends what is collected
}

// The child collects keys up to Enter, echoes them in brackets with a 0xFF behind, then waits for
// the hang-up. Status 7 also says that the socket was left in blocking mode.
TEST_F(DoorConnection, SocketInputLosesTelnetAndOutputNeverHoldsFF) {
    int sv[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
    pid_t pid = fork();
    if (pid == 0) {
        close(sv[0]);
        start_remote(dir, sv[1]);
        send_now("R");
        std::string keys;
        int k;
        while ((k = od_get_key(1)) != '\r' && k != DOOR_EVENT_NO_CARRIER)
            keys += (char)k;
        od_disp_emu(("[" + keys + "]\xff").c_str(), 1);
        while (od_get_key(1) != DOOR_EVENT_NO_CARRIER) {
        }
        // O_NONBLOCK belongs to the open file description, not to the descriptor, so setting it
        // would also change the socket for any other process that shares it.
        int blocking = (fcntl(sv[1], F_GETFL) & O_NONBLOCK) == 0;
        _exit(blocking ? 7 : 8);
    }
    close(sv[1]);
    EXPECT_EQ("R", read_until(sv[0], "R"));
    // FF FD 01 is a telnet request and FF FA 1F 01 FF F0 a subnegotiation; neither may become a
    // key. The doubled FF, telnet's escape for a data byte 0xFF, gives no key either, so \"abc\"
    // and Enter remain.
    write_all(sv[0], "\xff\xfd\x01" "ab\xff\xff" "c\xff\xfa\x1f\x01\xff\xf0\r\n");
    // The 0xFF sent after the bracket arrives as a space, because on a telnet line it would start
    // a command.
    EXPECT_EQ(std::string("[abc] "), read_until(sv[0], "] "));
    close(sv[0]);   // the caller hangs up
    EXPECT_EQ(7, wait_exit(pid));
}

// The parent keeps its end of the socket open until the child has ended, so the signal is the only
// thing that can wake od_get_key and report the hang-up.
TEST_F(DoorConnection, BoardSignalsAreAHangUp) {
    for (int signal_number : {SIGTERM, SIGHUP}) {
        int sv[2];
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
        pid_t pid = fork();
        if (pid == 0) {
            close(sv[0]);
            start_remote(dir, sv[1]);
            send_now("R");
            int k = od_get_key(1);
            int gone = !od_carrier();
            _exit(k == DOOR_EVENT_NO_CARRIER && gone ? 9 : 10);
        }
        close(sv[1]);
        ASSERT_EQ("R", read_until(sv[0], "R"));
        kill(pid, signal_number);
        EXPECT_EQ(9, wait_exit(pid)) << signal_number;
        close(sv[0]);
    }
}

// Counts the write calls for a full redraw. One row sent per write would reach the caller in many
// small pieces, so the output must stay collected until the door waits for a key.
TEST_F(DoorConnection, AWholeScreenGoesOutInOneWrite) {
    int sv[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
    pid_t pid = fork();
    if (pid == 0) {
        close(sv[0]);
        start_remote(dir, sv[1]);
        // Taken after the start, so whatever od_init wrote is not counted.
        long before = od_write_calls();
        od_clr_scr();
        for (int row = 1; row <= 24; row++) {
            od_set_cursor(row, 1);
            od_clr_line();
            od_disp_emu("\x1b[1;37;40m\xba\x1b[0m        IGM     \x1b[0m   1234\x1b[1m/"
                        "\x1b[0m$ 45    \x1b[0m   1234\x1b[1m/\x1b[0m$ 45    \xba", 1);
        }
        od_disp_emu("END", 1);
        od_get_key(1);   // waits: the screen is flushed first
        // A wrong count shows in the status: 3 writes would exit with 23. The wait before this
        // ends when the parent closes its socket.
        _exit(od_write_calls() - before == 1 ? 0 : 20 + (int)(od_write_calls() - before));
    }
    close(sv[1]);
    std::string screen = read_until(sv[0], "END");
    EXPECT_NE(std::string::npos, screen.find("END"));
    close(sv[0]);
    EXPECT_EQ(0, wait_exit(pid));
}

// Both inputs begin with the byte 27, and the child reports how each was understood: \"<27>\" for
// the plain key, \"<x72>\" for the extended one.
TEST_F(DoorConnection, LoneEscapeAfterAPauseAndACursorKeyInOnePiece) {
    int sv[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
    pid_t pid = fork();
    if (pid == 0) {
        close(sv[0]);
        start_remote(dir, sv[1]);
        send_now("R");
        for (;;) {
            DoorInputEvent event;
            od_get_input(&event, -1, 2);
            if (event.key_byte == DOOR_EVENT_NO_CARRIER)
                _exit(11);
            char report[16];
            snprintf(report, sizeof report, "<%s%d>", event.extended ? "x" : "", event.key_byte);
            send_now(report);
        }
    }
    close(sv[1]);
    ASSERT_EQ("R", read_until(sv[0], "R"));
    // The next bytes are held back until the report for this one has arrived. Sent together, the
    // two inputs would be ESC ESC [ A, and the lone key would not be tested.
    write_all(sv[0], "\x1b");
    EXPECT_EQ("<27>", read_until(sv[0], ">"));   // nothing followed: the Escape key
    write_all(sv[0], "\x1b[A");
    EXPECT_EQ("<x72>", read_until(sv[0], ">"));
    close(sv[0]);
    EXPECT_EQ(11, wait_exit(pid));
}

TEST_F(DoorConnection, Door32SocketIsUsedWhenTheCommandLineGaveNone) {
    int sv[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
    // Written before the fork: the child inherits sv[1] under the same number, so the number in
    // the file is valid there.
    write_door32(2, sv[1]);
    pid_t pid = fork();
    if (pid == 0) {
        close(sv[0]);
        start_remote(dir, -1);
        send_now("R");
        // The door start must also store its choice in od_control, where handle was -1 and
        // use_socket 0.
        _exit(od_control.use_socket == 1 && od_control.handle == sv[1] ? 12 : 13);
    }
    close(sv[1]);
    EXPECT_EQ("R", read_until(sv[0], "R"));
    EXPECT_EQ(12, wait_exit(pid));
    close(sv[0]);
}

// A socket named as one of the standard descriptors is the caller's socket only when it is
// standard input and output both (or nothing else can take the output); the board's own
// stdio otherwise. The descriptors are set up for real in a child.
TEST(DoorConnectionChoose, AStandardDescriptorNamedAsTheSocketIsUsedAsWhatItIs) {
    enum Stdio { ONE_SOCKET, TWO_SOCKETS, SOCKET_AND_PIPE, SOCKET_AND_CLOSED, NULL_AND_SOCKET };
    const struct {
        const char *name;
        Stdio stdio;             // what descriptors 0 and 1 are
        int handle, use_socket;  // the command line's
        int door32_handle;       // DOOR32.SYS comm type 2
        int kind, fd;            // the choice
    } cases[] = {
        {"one socket both ways", ONE_SOCKET, -1, 0, 0, DOOR_CONNECT_SOCKET, 0},
        {"a socket pair per stream", TWO_SOCKETS, -1, 0, 0, DOOR_CONNECT_STDIO, -1},
        {"the same from the command line", TWO_SOCKETS, 0, 1, -1, DOOR_CONNECT_STDIO, -1},
        {"a socket in, a pipe out", SOCKET_AND_PIPE, -1, 0, 0, DOOR_CONNECT_STDIO, -1},
        {"no standard output", SOCKET_AND_CLOSED, -1, 0, 0, DOOR_CONNECT_SOCKET, 0},
        {"standard output named", NULL_AND_SOCKET, -1, 0, 1, DOOR_CONNECT_STDIO, -1},
        {"a socket of its own", SOCKET_AND_PIPE, -1, 0, 20, DOOR_CONNECT_SOCKET, 20},
    };
    for (const auto &c : cases) {
        // Each case replaces descriptors 0 and 1, so it runs in a child of its own and leaves the
        // test runner's streams alone.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int a[2], b[2], p[2];
            if (socketpair(AF_UNIX, SOCK_STREAM, 0, a) != 0 ||
                socketpair(AF_UNIX, SOCK_STREAM, 0, b) != 0 || pipe(p) != 0)
                _exit(99);
            // Descriptor 20 is the same socket as standard input in most cases, but only the last
            // case names it. A number above 2 is then taken without comparing it with standard
            // input and output.
            dup2(a[0], 20);
            // ONE_SOCKET keeps both values. SOCKET_AND_CLOSED starts from them too and loses its
            // output below.
            int in = a[0], out = a[0];
            if (c.stdio == TWO_SOCKETS) out = b[0];
            if (c.stdio == SOCKET_AND_PIPE) out = p[1];
            if (c.stdio == NULL_AND_SOCKET) {
                in = open("/dev/null", O_RDONLY);
                out = b[0];
            }
            // With 0 to 2 open at the start, the new descriptors lie above 2, so this dup2 cannot
            // overwrite the source of the next one.
            dup2(in, STDIN_FILENO);
            dup2(out, STDOUT_FILENO);
            if (c.stdio == SOCKET_AND_CLOSED)
                close(STDOUT_FILENO);
            // The comm type is 2 in every case; a door32_handle of -1 still names nothing, because
            // a negative descriptor is refused before the socket check.
            DoorConnectionChoice chosen = door_connection_choose(c.handle, c.use_socket, 2,
                                                                 c.door32_handle);
            // The reason must be filled in as well, whichever way the choice goes.
            _exit(chosen.kind == c.kind && chosen.fd == c.fd && chosen.why[0] ? 0 : 1);
        }
        EXPECT_EQ(0, wait_exit(pid)) << c.name;
    }
}

// forkpty makes the terminal the child's standard input and output. With normal terminal modes
// \"R\\n\" would arrive as \"R\\r\\n\" and the typed q would be echoed, giving \"q[q]\", so the
// exact texts prove the raw mode from outside. The child compares the flags itself after
// od_exit_session, which returns to its caller.
TEST_F(DoorConnection, PtyIsRawDuringTheSessionAndRestoredAfter) {
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        struct termios before;
        tcgetattr(STDIN_FILENO, &before);
        start_remote(dir, -1);   // DOOR32.SYS says local, handle -1: stdio
        send_now("R\n");
        int k = od_get_key(1);
        char report[16];
        snprintf(report, sizeof report, "[%c]", k);
        send_now(report);
        od_exit_session();
        struct termios after;
        tcgetattr(STDIN_FILENO, &after);
        int restored = after.c_lflag == before.c_lflag && after.c_oflag == before.c_oflag &&
                       after.c_iflag == before.c_iflag;
        _exit(k == 'q' && restored ? 14 : 15);
    }
    EXPECT_EQ("R\n", read_until(master, "R\n"));   // no CR added: output not post-processed
    write_all(master, "q");                        // no Enter: raw input
    EXPECT_EQ("[q]", read_until(master, "]"));     // and not echoed by the terminal
    EXPECT_EQ(14, wait_exit(pid));
    close(master);
}

// The parent holds the terminal's slave side open for the whole test, so its modes can still be
// read once the child is dead.
TEST_F(DoorConnection, AConsoleLeftInRawModeByACrashIsRestored) {
    int master = -1, slave = -1;
    ASSERT_EQ(0, openpty(&master, &slave, nullptr, nullptr, nullptr));
    struct termios before;
    ASSERT_EQ(0, tcgetattr(slave, &before));
    pid_t pid = fork();
    if (pid == 0) {
        // A new session detaches the child from the terminal the tests were started on.
        setsid();
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        od_control.remote = 0;
        od_init();
        send_now("R");
        struct termios raw;
        tcgetattr(STDIN_FILENO, &raw);
        if (raw.c_lflag & (ICANON | ECHO))
            _exit(29);        // not raw at all
        // door_console_raw skips a descriptor whose mode is already saved. Without that, this call
        // would save the raw mode over the original, and the crash would restore the terminal to
        // raw.
        od_init();            // (a second open changes nothing)
        // SIGABRT runs door_fatal_signal, which restores the terminal, puts the previous action
        // back and raises the signal again. The death by signal therefore stays visible to the
        // parent as -2.
        abort();
    }
    ASSERT_EQ("R", read_until(master, "R"));
    EXPECT_EQ(-2, wait_exit(pid));   // died of the signal, as it should
    struct termios after;
    ASSERT_EQ(0, tcgetattr(slave, &after));
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    EXPECT_EQ(before.c_iflag, after.c_iflag);
    EXPECT_EQ(before.c_oflag, after.c_oflag);
    close(slave);
    close(master);
}

// The terminal is the child's controlling one, so closing the master can reach the door as SIGHUP
// or as a failing read. Either must come out of od_get_key as the lost carrier.
TEST_F(DoorConnection, PtyClosedByTheBoardIsAHangUp) {
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        start_remote(dir, -1);
        send_now("R");
        int k = od_get_key(1);
        _exit(k == DOOR_EVENT_NO_CARRIER ? 16 : 17);
    }
    ASSERT_EQ("R", read_until(master, "R"));
    close(master);
    EXPECT_EQ(16, wait_exit(pid));
}

// The same bytes go out three times. As UTF-8, C9 CD BB become box glyphs and 04 and 10 a diamond
// and an arrow, while the escape sequence, CR, LF and BEL stay control bytes. A remote caller gets
// the code page bytes even though the door's own locale is UTF-8.
TEST_F(DoorConnection, ConsoleOutputIsUtf8OnlyLocallyWithAUtf8Locale) {
    const struct {
        int local;
        const char *locale;
        std::string expected;
    } cases[] = {
        {1, "C.UTF-8", "\u2554\u2550\u2557\u2666\u25BA\x1b[1m\r\n\a"},
        {1, "C", "\xc9\xcd\xbb\x04\x10\x1b[1m\r\n\a"},
        {0, "C.UTF-8", "\xc9\xcd\xbb\x04\x10\x1b[1m\r\n\a"},
    };
    for (const auto &c : cases) {
        int to_door[2], from_door[2];
        ASSERT_EQ(0, pipe(to_door));
        ASSERT_EQ(0, pipe(from_door));
        pid_t pid = fork();
        if (pid == 0) {
            dup2(to_door[0], STDIN_FILENO);
            dup2(from_door[1], STDOUT_FILENO);
            // The child must drop its own copy of the write end: as long as one is open anywhere,
            // the parent's close would not give end of input and od_get_key would wait on.
            close(to_door[1]);
            close(from_door[0]);
            // LC_ALL overrides the other locale variables, so the result does not depend on the
            // environment the tests run in. It must be set before the door start.
            setenv("LC_ALL", c.locale, 1);
            if (c.local) {
                od_control.remote = 0;
                od_init();
            } else {
                start_remote(dir, -1);
            }
            od_disp_emu("\xc9\xcd\xbb\x04\x10\x1b[1m\r\n\a", 1);
            int k = od_get_key(1);
            // A local start fills in its own defaults and some user name; a remote one takes all
            // three values from the drop file.
            int details = c.local ? od_control.access_level == DOOR_LOCAL_ACCESS_LEVEL &&
                                        od_control.time_left == DOOR_LOCAL_TIME_LEFT &&
                                        od_control.user_name[0] != '\0'
                                  : strcmp(od_control.user_name, "Ada Lovelace") == 0 &&
                                        od_control.time_left == 30 &&
                                        od_control.access_level == 20;
            _exit(k == DOOR_EVENT_NO_CARRIER && details ? 18 : 19);
        }
        close(to_door[0]);
        // With this copy closed, a child that dies early ends read_until at once instead of after
        // the full bound.
        close(from_door[1]);
        EXPECT_EQ(c.expected, read_until(from_door[0], "\a")) << c.locale << c.local;
        close(to_door[1]);   // end of input: the console is gone
        EXPECT_EQ(18, wait_exit(pid)) << c.locale << c.local;
        close(from_door[0]);
    }
}

// The signal is sent before the key. If it ended the door the status would be -2, and if it
// counted as a hang-up, 22; only an ignored one lets k through.
TEST_F(DoorConnection, LocalConsoleIgnoresInterrupt) {
    int to_door[2], from_door[2];
    ASSERT_EQ(0, pipe(to_door));
    ASSERT_EQ(0, pipe(from_door));
    pid_t pid = fork();
    if (pid == 0) {
        dup2(to_door[0], STDIN_FILENO);
        dup2(from_door[1], STDOUT_FILENO);
        od_control.remote = 0;
        od_init();
        send_now("R");
        int k = od_get_key(1);
        _exit(k == 'k' ? 21 : 22);
    }
    close(to_door[0]);
    close(from_door[1]);
    ASSERT_EQ("R", read_until(from_door[0], "R"));
    kill(pid, SIGINT);
    write_all(to_door[1], "k");
    EXPECT_EQ(21, wait_exit(pid));
    close(to_door[1]);
    close(from_door[0]);
}

// The first write after the reader has gone must fail quietly and be noted as a hang-up. The child
// keeps printing to show that further output does no harm either.
TEST_F(DoorConnection, WriteToAGoneCallerIsAHangUpNotADeath) {
    int to_door[2], from_door[2];
    ASSERT_EQ(0, pipe(to_door));
    ASSERT_EQ(0, pipe(from_door));
    pid_t pid = fork();
    if (pid == 0) {
        dup2(to_door[0], STDIN_FILENO);
        dup2(from_door[1], STDOUT_FILENO);
        close(to_door[1]);
        // A reader left open in the child itself would keep the pipe alive, and its writes would
        // go on succeeding after the parent closed its end.
        close(from_door[0]);
        close(from_door[1]);
        start_remote(dir, -1);
        send_now("R");
        char ready;
        // Reads the descriptor directly, so the byte serves as a go-ahead and is not a door key.
        // The parent sends it only after closing the reading end.
        if (read(STDIN_FILENO, &ready, 1) != 1)   // the reader is gone now
            _exit(24);
        for (int i = 0; i < 100; i++) {
            od_disp_emu("more output\r\n", 1);
            // Sends each line by itself, so the failure occurs inside the loop.
            od_sleep(1);
        }
        int k = od_get_key(1);
        // The parent still holds the input pipe open here, so the lost carrier was learned from
        // the failed output and not from end of input.
        _exit(!od_carrier() && k == DOOR_EVENT_NO_CARRIER ? 23 : 25);
    }
    close(to_door[0]);
    close(from_door[1]);
    ASSERT_EQ("R", read_until(from_door[0], "R"));
    close(from_door[0]);
    write_all(to_door[1], "g");
    EXPECT_EQ(23, wait_exit(pid));   // SIGPIPE would have ended it with -2
    close(to_door[1]);
}

// Unlike time(), this clock does not jump when the system time is set, so a measured pause cannot
// come out short or long for that reason.
int64_t monotonic_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// A key must neither cut a pause short nor be lost in it. Both are checked in one child: the
// elapsed time first, then the key.
TEST_F(DoorConnection, PausesRunWholeAndKeepTheKeysTypedMeanwhile) {
    int sv[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
    pid_t pid = fork();
    if (pid == 0) {
        close(sv[0]);
        start_remote(dir, sv[1]);
        send_now("R");
        int64_t start = monotonic_ms();
        od_sleep(300);   // the key below arrives during or before this pause
        int whole = monotonic_ms() - start >= 300;
        // Does not wait, so the key has to be there already when the pause is over.
        int k = od_get_key(0);
        _exit(whole && k == 'k' ? 26 : 27);
    }
    close(sv[1]);
    ASSERT_EQ("R", read_until(sv[0], "R"));
    write_all(sv[0], "k");
    EXPECT_EQ(26, wait_exit(pid));
    close(sv[0]);
}

// In the first round the door learns of the hang-up from od_get_key and then pauses; in the second
// it is pausing or about to. The second pause shows that later ones end early too. One that ran
// its full 60 seconds would outlast the 10-second bound and give -1 instead of 28.
TEST_F(DoorConnection, AHangUpEndsAPauseSoTheSessionCanSaveBeforeTheBoardKillsIt) {
    for (int during : {0, 1}) {
        int sv[2];
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
        pid_t pid = fork();
        if (pid == 0) {
            close(sv[0]);
            start_remote(dir, sv[1]);
            send_now("R");
            if (!during)
                od_get_key(1);   // sees the hang-up first
            od_sleep(60000);     // far beyond the test's bound
            od_sleep(60000);
            _exit(28);
        }
        close(sv[1]);
        ASSERT_EQ("R", read_until(sv[0], "R"));
        close(sv[0]);
        EXPECT_EQ(28, wait_exit(pid)) << during;
    }
}

// od_init ends the whole process here, so EXPECT_EXIT runs the block in a child and checks its
// status and error output. The pattern asks for the directory's name as well, so the message must
// say where the door looked.
TEST_F(DoorConnection, RemoteStartWithoutADropFileExitsWithStatus1) {
    ASSERT_EQ(0, unlink((dir + "/DOOR32.SYS").c_str()));
    EXPECT_EXIT(
        {
            od_control.mode = 2;
            snprintf(od_control.drop_file_path, sizeof od_control.drop_file_path, "%s/",
                     dir.c_str());
            od_init();
        },
        ::testing::ExitedWithCode(1), "no drop file .* found at: .*door_connection_test");
}

// The file stops after the comm type and the handle, before the line with the name. The path has
// no closing slash, unlike in start_remote, and the file must still be found, since the expected
// message is about its contents.
TEST_F(DoorConnection, RemoteStartWithANamelessDropFileExitsWithStatus1) {
    FILE *f = fopen((dir + "/DOOR32.SYS").c_str(), "w");
    ASSERT_NE(nullptr, f);
    fputs("2\r\n5\r\n", f);
    fclose(f);
    EXPECT_EXIT(
        {
            od_control.mode = 2;
            snprintf(od_control.drop_file_path, sizeof od_control.drop_file_path, "%s",
                     dir.c_str());
            od_init();
        },
        ::testing::ExitedWithCode(1), "names no caller");
}

}  // namespace
