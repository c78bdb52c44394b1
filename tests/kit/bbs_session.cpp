/*
 * Runs a door program as a child process and plays both the board and the caller around it.
 * start() makes the directories, opens the chosen transport, writes the drop file and forks. After
 * that, output is read when the test calls in: the wait, pause and settle routines go through
 * pump(), which polls the open descriptors and hands ready ones to take(), and take() feeds the
 * transcript, the Screen, stdout_ or stderr_. Input goes through send() or send_raw() to
 * write_all(), which may itself pump while the program is not reading. The descriptors, with -1
 * for closed, and exited_ are the state they share, so start() must come before the rest.
 */
#include "tests/kit/bbs_session.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "tests/kit/child_signals.h"
#include "tests/kit/cp437.h"

// program_environment() copies the test process's variables from here.
extern char **environ;

namespace kit {

using Clock = std::chrono::steady_clock;

namespace {

// The dynamic loader complains about a preload library it cannot find and runs the program anyway,
// so without this file the program sees the real clock.
const char FAKETIME_LIBRARY[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

}   // namespace

std::string key_bytes(Key key) {
    switch (key) {
    case Key::UP:     return "\x1b[A";
    case Key::DOWN:   return "\x1b[B";
    case Key::RIGHT:  return "\x1b[C";
    case Key::LEFT:   return "\x1b[D";
    case Key::HOME:   return "\x1b[H";
    case Key::END:    return "\x1b[K";
    case Key::PGUP:   return "\x1b[V";
    case Key::PGDN:   return "\x1b[U";
    case Key::INSERT: return "\x1b[2~";
    case Key::DEL:    return "\x7f";
    }
    // Reached for a value outside the enum; send_key() then has no bytes to send.
    return "";
}

// The values are above 127, hence the casts to char. WILL (251) with NAWS (31) gives FF FB 1F;
// with option -1 the result ends after the verb.
std::string telnet_command(int verb, int option) {
    std::string out;
    out += (char)TELNET_IAC;
    out += (char)verb;
    if (option >= 0) out += (char)option;
    return out;
}

namespace {

// Measured on the steady clock, so a change of the system time does not stretch or cut a time-out.
long elapsed_ms(Clock::time_point from) {
    return (long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count();
}

}   // namespace

// options_ is declared before screen_ and telnet_ in the class and so is initialised first; the
// other two read it after the move. Reordering those members would break this.
BbsSession::BbsSession(SessionOptions options)
    : options_(std::move(options)), screen_(options_.screen, options_.columns, options_.rows),
      telnet_(options_.answer_telnet) {
    if (options_.program.empty()) options_.program = probe_program();
    // The size must be known before the program's first DO NAWS arrives, because the decoder
    // answers it during feed().
    if (options_.naws)
        telnet_.set_window(options_.columns, options_.rows);
    // A write to a program that has gone must come back as EPIPE here, not end the tests.
    ::signal(SIGPIPE, SIG_IGN);
}

// The program is killed before the descriptors close and before the members are destroyed, so it
// is gone by the time the session's own directories go.
BbsSession::~BbsSession() {
    kill();
    close_fd(caller_fd_);
    close_fd(screen_fd_);
    close_fd(stdout_fd_);
    close_fd(stderr_fd_);
    close_fd(pidfd_);
}

// Closes a descriptor member and marks it -1. Over TELNET and PTY caller_fd_ and screen_fd_ hold
// the same number, so the twin is cleared too; otherwise a second close could hit an unrelated
// file that has since been given that number.
void BbsSession::close_fd(int &fd) {
    if (fd < 0) return;
    if (&fd != &screen_fd_ && fd == screen_fd_) screen_fd_ = -1;   // TELNET and PTY share one
    if (&fd != &caller_fd_ && fd == caller_fd_) caller_fd_ = -1;
    ::close(fd);
    fd = -1;
}

// Builds the directory argument in the form the test asks for; BOARD passes it as DIR and CUSTOM
// puts it in place of {dropdir}.
std::string BbsSession::drop_dir_argument() const {
    switch (options_.dir_arg) {
    case DirArg::SLASH:     return node_dir_ + "/";
    case DirArg::NO_SLASH:  return node_dir_;
    case DirArg::FILE_PATH: return node_dir_ + "/" + drop_file_name(options_.drop, options_.caller);
    }
    return node_dir_;
}

// A game directory given by the test is used as it is and stays the test's; one made here belongs
// to own_game_. The node directory is a fresh one in either case. An empty path counts as failure.
int BbsSession::prepare_dirs() {
    if (options_.game_dir.empty()) {
        own_game_.reset(new TempDir("vtxkit-game"));
        game_dir_ = own_game_->path();
    } else {
        game_dir_ = options_.game_dir;
    }
    own_node_.reset(new TempDir("vtxkit-node"));
    node_dir_ = own_node_->path();
    if (game_dir_.empty() || node_dir_.empty()) return -1;
    return 0;
}

namespace {

// Builds "NAME=value" strings for the program: ours, minus the locale, plus the test's.
std::vector<std::string> program_environment(const SessionOptions &o) {
    // Entries in extra take precedence: an inherited variable of the same name is left out below,
    // and extra is appended at the end.
    std::vector<std::string> extra = o.env;
    if (!o.lang.empty()) extra.push_back("LANG=" + o.lang);
    if (!o.faketime.empty()) {
        extra.push_back(std::string("LD_PRELOAD=") + FAKETIME_LIBRARY);
        extra.push_back("FAKETIME=" + o.faketime);
        // Leaves the monotonic clock real, so that time-outs measured on it inside the program
        // keep working while the date is faked.
        extra.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
        extra.push_back("FAKETIME_NO_CACHE=1");
        // A sanitizer build refuses to start when another library is preloaded before it.
        const char *asan = std::getenv("ASAN_OPTIONS");
        // The inherited ASAN_OPTIONS is dropped below because extra names it, so its value is
        // carried over here: "a=1" becomes "a=1:verify_asan_link_order=0".
        std::string value = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : std::string();
        extra.push_back("ASAN_OPTIONS=" + value + "verify_asan_link_order=0");
    }
    std::vector<std::string> out;
    for (char **e = environ; *e != nullptr; e++) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        // The locale is removed even when the test gives none, so the result does not depend on
        // the locale of whoever runs the tests.
        if (name == "LANG" || name == "LC_ALL" || name == "LC_CTYPE") continue;
        bool replaced = false;
        for (const std::string &x : extra)
            if (x.substr(0, x.find('=')) == name) replaced = true;
        if (!replaced) out.push_back(entry);
    }
    for (const std::string &x : extra) out.push_back(x);
    return out;
}

// Adds O_NONBLOCK to the flags already set instead of replacing them.
int set_nonblocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    return flags < 0 ? -1 : fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// A socket listening on a free loopback port (closes on exec), its address in *addr; -1
// when there is none.
int loopback_listener(sockaddr_in *addr) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return -1;
    std::memset(addr, 0, sizeof *addr);
    addr->sin_family = AF_INET;
    addr->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname() below writes the chosen one back into
    // *addr for the connecting side.
    addr->sin_port = 0;
    socklen_t len = sizeof *addr;
    if (bind(listener, (sockaddr *)addr, sizeof *addr) == 0 && listen(listener, 1) == 0 &&
        getsockname(listener, (sockaddr *)addr, &len) == 0)
        return listener;
    ::close(listener);
    return -1;
}

// A connected loopback TCP pair; both ends close on exec.
int socket_pair(int *client, int *server) {
    *client = *server = -1;
    // One thread can do both ends: the kernel completes the connection into the listener's
    // backlog, so connect() returns before accept4() is called.
    sockaddr_in addr;
    int listener = loopback_listener(&addr);
    if (listener < 0) return -1;
    int rc = -1;
    *client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (*client >= 0 && connect(*client, (sockaddr *)&addr, sizeof addr) == 0) {
        *server = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (*server >= 0) rc = 0;
    }
    ::close(listener);
    if (rc != 0) {
        if (*client >= 0) ::close(*client);
        *client = -1;
    } else {
        // Turns off Nagle's algorithm on the caller's end, so single keys and replies sent a byte
        // at a time leave at once instead of being gathered.
        int one = 1;
        setsockopt(*client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return rc;
}

// Sets the window size of the pty; 0 or -1.
int pty_window(int master, int columns, int rows) {
    winsize ws;
    std::memset(&ws, 0, sizeof ws);
    ws.ws_row = (unsigned short)rows;
    ws.ws_col = (unsigned short)columns;
    return ioctl(master, TIOCSWINSZ, &ws);
}

// The master of a new pseudo-terminal sized columns x rows (closes on exec), the slave's
// name in *slave; -1 when there is none.
int pty_master(std::string *slave, int columns = Screen::COLUMNS, int rows = Screen::ROWS) {
    // O_NOCTTY keeps the terminal from becoming the test process's own. The slave cannot be opened
    // until grantpt() and unlockpt() have succeeded.
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name, sizeof name) != 0) {
        if (master >= 0) ::close(master);
        return -1;
    }
    *slave = name;
    // Sized before a child opens the slave, so the program finds the right window from its first
    // look.
    pty_window(master, columns, rows);
    return master;
}

}   // namespace

// True when the kit itself speaks telnet on the connection. With the system's client the bytes go
// to a pty, and that client does the negotiating and escaping.
bool BbsSession::kit_telnet() const {
    return options_.transport == Transport::TELNET && !options_.telnet_client;
}

// The caller's own telnet client: /usr/bin/telnet on a fresh pty (cooked, as a login leaves
// it) connecting to a loopback listener; *server_fd gets the accepted connection.
int BbsSession::start_telnet_client(int *server_fd) {
    // The listener exists before the fork, so the client cannot try to connect too early. A
    // failure returns -2, which is also what start() reports for a missing connection.
    sockaddr_in addr;
    int listener = loopback_listener(&addr);
    if (listener < 0) return -2;
    std::string name;
    if ((caller_fd_ = pty_master(&name)) < 0) {
        ::close(listener);
        return -2;
    }
    screen_fd_ = caller_fd_;
    std::string port = std::to_string(ntohs(addr.sin_port));
    client_pid_ = fork();
    if (client_pid_ < 0) {
        ::close(listener);
        return -2;
    }
    if (client_pid_ == 0) {
        // A new session has no controlling terminal, which TIOCSCTTY below needs in order to make
        // the pty the client's own.
        setsid();
        int slave = open(name.c_str(), O_RDWR);
        if (slave < 0) _exit(126);
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close_range(3, ~0U, 0);
        execl("/usr/bin/telnet", "telnet", "127.0.0.1", port.c_str(), (char *)nullptr);
        _exit(127);
    }
    // Waits up to 5 seconds for the client to connect. On a time-out client_pid_ stays set, so
    // kill() still ends the client.
    pollfd pfd = {listener, POLLIN, 0};
    *server_fd = poll(&pfd, 1, 5000) == 1 ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    ::close(listener);
    return *server_fd >= 0 ? 0 : -2;
}

int BbsSession::start() {
    // pid_ keeps its value after the program ends, so an object that has started a program once
    // does not start another.
    if (pid_ > 0) return -3;
    if (prepare_dirs() != 0) return -1;

    // --- the connection, before the drop file: DOOR32.SYS names the handle
    int server_fd = -1;        // the program's end over TELNET
    int child_in = -1, child_out = -1, child_err = -1;
    std::string pty_name;
    if (options_.transport == Transport::TELNET) {
        if (options_.telnet_client) {
            if (start_telnet_client(&server_fd) != 0) return -2;
        } else if (socket_pair(&caller_fd_, &server_fd) != 0) {
            return -2;
        }
        // One descriptor carries both directions here; close_fd() and take() keep the two members
        // in step.
        screen_fd_ = caller_fd_;
        int out[2];
        // Close-on-exec matters for the pipes: a copy of the write end inherited by some other
        // program would keep end of file from ever being seen.
        if (pipe2(out, O_CLOEXEC) != 0) return -2;
        stdout_fd_ = out[0];
        child_out = out[1];
    } else if (options_.transport == Transport::PTY) {
        if ((caller_fd_ = pty_master(&pty_name, options_.columns, options_.rows)) < 0)
            return -2;
        screen_fd_ = caller_fd_;
    } else {
        // PIPES: one pipe each way; SOCKETS: one socket pair each way.
        auto channel = [&](int ends[2]) {
            // A socket pair works both ways, but it is used like a pipe, index 0 for reading and 1
            // for writing, so the code below serves both kinds.
            if (options_.transport == Transport::SOCKETS)
                return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends);
            return pipe2(ends, O_CLOEXEC);
        };
        int in[2], out[2];
        if (channel(in) != 0) return -2;
        if (channel(out) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return -2;
        }
        child_in = in[0];
        caller_fd_ = in[1];
        screen_fd_ = out[0];
        child_out = out[1];
    }
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return -2;
    stderr_fd_ = err[0];
    child_err = err[1];

    // --- the drop file
    DropFileForm drop = options_.drop;
    // Fills in the handle the program will really have. TELNET gives type 2 with the socket's
    // number, SOCKETS type 2 with handle 0 (its stdin), PTY and PIPES type 0 with -1.
    if (options_.door32_from_transport) {
        bool socket = options_.transport == Transport::TELNET || options_.transport == Transport::SOCKETS;
        drop.comm_type = socket ? 2 : 0;
        drop.handle = options_.transport == Transport::TELNET ? server_fd : socket ? 0 : -1;
    }
    // The text replaces the content but the form still decides the file name, so a form without a
    // name makes start() fail with -1.
    if (!options_.drop_text.empty()) {
        std::string name = drop_file_name(drop, options_.caller);
        if (name.empty() || write_file(node_dir_ + "/" + name, options_.drop_text) != 0) return -1;
    } else if (write_drop_file(node_dir_, drop, options_.caller) != 0) {
        return -1;
    }
    for (const auto &file : options_.node_files)
        if (write_file(node_dir_ + "/" + file.first, file.second) != 0)
            return -1;

    // --- the command line and environment, made before fork
    std::string program = options_.program;
    // A preloaded library takes effect only in a dynamically linked program, so a faked clock
    // needs that build of the game.
    if (!options_.faketime.empty() && program == market_program()) program = market_dynamic_program();
    std::vector<std::string> args = {program};
    // For node 5 on socket 7 this gives PROGRAM 5 DIR/ 7 and then the options. LOCAL matches
    // neither branch and leaves the program's name alone.
    if (options_.command_line == CommandLine::BOARD) {
        args.push_back(std::to_string(options_.caller.node));
        args.push_back(drop_dir_argument());
        if (!options_.handle_arg.empty()) args.push_back(options_.handle_arg);
        else if (options_.transport == Transport::TELNET) args.push_back(std::to_string(server_fd));
        for (const std::string &a : options_.args) args.push_back(a);
    } else if (options_.command_line == CommandLine::CUSTOM) {
        // Away from TELNET server_fd is still -1, so {handle} becomes "-1" there.
        const std::pair<std::string, std::string> fields[] = {
            {"{node}", std::to_string(options_.caller.node)},
            {"{dropdir}", drop_dir_argument()},
            {"{handle}", std::to_string(server_fd)},
        };
        // Works on a copy, leaving options_ unchanged. Every occurrence is replaced, inside longer
        // words too: with socket 7, "-s{handle}" becomes "-s7".
        for (std::string a : options_.args) {
            for (const auto &f : fields)
                for (size_t at; (at = a.find(f.first)) != std::string::npos;)
                    a.replace(at, f.first.size(), f.second);
            args.push_back(a);
        }
    }
    std::vector<std::string> env = program_environment(options_);
    // These pointers lead into the strings of args and env, so neither vector may be changed
    // between here and execve().
    std::vector<char *> argv, envp;
    for (std::string &a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    for (std::string &e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);

    // The child gets the same descriptor numbers as the parent, which is why the handle already
    // written to the drop file and the command line stays right.
    pid_ = fork();
    if (pid_ < 0) {
        if (server_fd >= 0) ::close(server_fd);
        return -3;
    }
    if (pid_ == 0) {
        // The child: only async-signal-safe calls from here to exec.
        setsid();
        int in_fd, out_fd;
        if (options_.transport == Transport::PTY) {
            // Opened after setsid(), so the slave can become the controlling terminal of the new
            // session; hanging up the master then raises SIGHUP.
            int slave = open(pty_name.c_str(), O_RDWR);
            if (slave < 0) _exit(126);
            ioctl(slave, TIOCSCTTY, 0);
            // Done before exec, so the program finds the terminal raw from its start.
            if (options_.pty_raw) {
                termios t;
                if (tcgetattr(slave, &t) == 0) {
                    cfmakeraw(&t);
                    tcsetattr(slave, TCSANOW, &t);
                }
            }
            in_fd = out_fd = slave;
        } else if (options_.transport == Transport::TELNET) {
            in_fd = open("/dev/null", O_RDONLY);
            out_fd = child_out;
        } else {
            in_fd = child_in;
            out_fd = child_out;
        }
        // dup2() leaves close-on-exec off on the copies, so 0, 1 and 2 survive the exec while the
        // originals above them are closed.
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        dup2(options_.stderr_on_terminal && options_.transport != Transport::TELNET ? out_fd
                                                                                    : child_err,
             2);
        // The program inherits its standard streams and the socket, nothing else. With the socket
        // on 7, descriptors 3 to 6 and 8 upwards are closed; on 3 there is nothing below to close
        // and the first range is skipped.
        if (server_fd >= 0) {
            int flags = fcntl(server_fd, F_GETFD);
            fcntl(server_fd, F_SETFD, flags & ~FD_CLOEXEC);
            if (server_fd > 3) close_range(3, server_fd - 1, 0);
            close_range(server_fd + 1, ~0U, 0);
        } else {
            close_range(3, ~0U, 0);
        }
        // Comes before execve(), so a relative program path is looked up from the game directory.
        // Status 126 stands for a failed preparation, 127 for a failed exec.
        if (chdir(game_dir_.c_str()) != 0) _exit(126);
        // A signal set to ignored stays ignored across exec, and the constructor has done that to
        // SIGPIPE in this process.
        reset_signals_for_exec();
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }

    // The parent keeps only the caller's ends.
    if (server_fd >= 0) ::close(server_fd);
    // A write end left open here would keep take() from seeing end of file after the program has
    // gone.
    if (child_in >= 0) ::close(child_in);
    if (child_out >= 0) ::close(child_out);
    ::close(child_err);
    // The pidfd becomes readable when the process ends, so pump() can wait for output and exit in
    // one poll. If the call fails it is -1 and pump() asks waitpid instead.
    pidfd_ = (int)syscall(SYS_pidfd_open, pid_, 0);
    // take() reads until EAGAIN, which needs non-blocking descriptors. Over TELNET and PTY this
    // covers the caller's end as well, so write_all() can get EAGAIN there.
    set_nonblocking(screen_fd_);
    if (stdout_fd_ >= 0) set_nonblocking(stdout_fd_);
    set_nonblocking(stderr_fd_);
    return 0;
}

// Writes all bytes, going on after partial writes. While the other end is full it pumps the
// program's output, since a program blocked on its own writing would never get round to reading.
// It gives up with -1 once it is held up more than 5 seconds after the start.
int BbsSession::write_all(int fd, const std::string &bytes) {
    if (fd < 0) return -1;
    size_t done = 0;
    Clock::time_point begun = Clock::now();
    while (done < bytes.size()) {
        ssize_t n;
        if (kit_telnet())
            n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        else
            n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += (size_t)n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // The program does not read: keep taking its output so it cannot block on us.
            if (elapsed_ms(begun) > 5000) return -1;
            pump(5);
        } else {
            return -1;
        }
    }
    return 0;
}

int BbsSession::send(const std::string &text) {
    // The system's telnet client doubles 0xFF itself, so escaping applies to the kit's own telnet
    // alone.
    return send_raw(kit_telnet() ? telnet_escape(text) : text);
}

int BbsSession::send_raw(const std::string &bytes) {
    return write_all(caller_fd_, bytes);
}

// The Screen changes first, so output drawn for the new size meets a Screen of that size. TELNET
// without the kit's NAWS returns -1; PIPES and SOCKETS have no window to tell about and return 0.
int BbsSession::resize(int columns, int rows) {
    screen_.resize(columns, rows);
    if (options_.transport == Transport::PTY)
        return pty_window(caller_fd_, columns, rows);
    if (kit_telnet() && options_.naws) {
        telnet_.set_window(columns, rows);
        return send_raw(telnet_window_size(columns, rows));
    }
    return options_.transport == Transport::TELNET ? -1 : 0;
}

int BbsSession::send_enter() {
    switch (options_.enter) {
    case Enter::CR:    return send(std::string("\r"));
    case Enter::CRLF:  return send(std::string("\r\n"));
    // The length is given because a plain C string would end at the NUL and send just the CR.
    case Enter::CRNUL: return send(std::string("\r\0", 2));
    }
    return -1;
}

int BbsSession::send_line(const std::string &text) {
    return send(text) == 0 ? send_enter() : -1;
}

int BbsSession::send_key(Key key) {
    return send(key_bytes(key));
}

// The time is taken before closing, so the measured delay includes the close. stderr_fd_ and
// pidfd_ stay open: last error messages and the exit can still be seen.
void BbsSession::hang_up() {
    hung_up_ = true;
    hangup_at_ = Clock::now();
    close_fd(caller_fd_);
    close_fd(screen_fd_);
    close_fd(stdout_fd_);   // a board stops reading a socket door's stdout along with the socket
}

void BbsSession::break_off() {
    if (kit_telnet() && caller_fd_ >= 0) {
        // Lingering switched on with a time of zero makes close() send a reset instead of the
        // normal end of the connection. It has to be set before hang_up() closes the socket.
        struct linger reset = {1, 0};
        setsockopt(caller_fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    hang_up();
}

// The negative pid addresses the whole process group, which setsid() in the child made equal to
// pid_. Refused after the program was reaped, when the number may belong to another process.
int BbsSession::signal(int sig) {
    if (pid_ <= 0 || exited_) return -1;
    hung_up_ = true;
    hangup_at_ = Clock::now();
    return ::kill(-pid_, sig) == 0 ? 0 : -1;
}

// Records the end of the program once; later calls return at the top. With flags 0 it blocks until
// the process ends, with WNOHANG it just looks.
void BbsSession::reap(int flags) {
    if (pid_ <= 0 || exited_) return;
    int status = 0;
    pid_t r = waitpid(pid_, &status, flags);
    if (r != pid_) return;
    exited_ = true;
    exit_at_ = Clock::now();
    if (WIFEXITED(status)) {
        status_ = WEXITSTATUS(status);
        signaled_ = false;
    } else if (WIFSIGNALED(status)) {
        // SIGKILL (9) gives 137. A program can also exit with 137 by itself, and signaled_ tells
        // the two apart.
        status_ = 128 + WTERMSIG(status);
        signaled_ = true;
    }
    close_fd(pidfd_);
}

// Sends the terminal's answers back as the caller's end would, or drops them.
void BbsSession::answer_terminal_requests() {
    std::string replies = screen_.take_replies();
    if (replies.empty() || options_.replies == Replies::NONE) return;
    if (options_.replies == Replies::WHOLE) {
        send(replies);
        return;
    }
    // SPLIT tests how the program copes with an answer arriving in pieces: six bytes take five
    // gaps, about 150 ms in all.
    for (size_t i = 0; i < replies.size(); i++) {
        if (i > 0) {
            struct timespec gap = {0, 30 * 1000 * 1000};
            nanosleep(&gap, nullptr);
        }
        send(replies.substr(i, 1));
    }
}

// Reads everything waiting on fd; which: 0 screen bytes, 1 stdout, 2 stderr.
void BbsSession::take(int &fd, int which, char *buffer, size_t size, int *total) {
    // fd refers to the member itself, so setting it to -1 at end of file takes it out of the next
    // poll.
    for (;;) {
        ssize_t n = ::read(fd, buffer, size);
        if (n > 0) {
            *total += (int)n;
            std::string bytes(buffer, (size_t)n);
            if (which == 0) {
                std::string data = bytes;
                if (kit_telnet()) {
                    std::string replies;
                    // The decoder removes telnet commands and undoubles 0xFF. Its answers go out
                    // through send_raw(), since escaping would spoil their IAC bytes.
                    data = telnet_.feed(bytes, &replies);
                    if (!replies.empty()) send_raw(replies);
                }
                // Stored before any board conversion, so the transcript holds the program's own
                // data bytes whatever the Screen is shown.
                transcript_ += data;
                if (options_.board_converts)
                    screen_.feed(cp437_to_terminal(data));
                else if (options_.board_decodes_utf8)
                    screen_.feed(utf8_to_cp437(data, &board_pending_));
                else
                    screen_.feed(data);
                // Follows the feed because the Screen forms its answers while it works through the
                // requests in the data.
                answer_terminal_requests();
            } else if (which == 1) {
                stdout_ += bytes;
            } else {
                stderr_ += bytes;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        // End of file, or EIO from a pty whose other side is closed.
        if (which == 0 && fd == caller_fd_) caller_fd_ = -1;
        ::close(fd);
        fd = -1;
        return;
    }
}

int BbsSession::pump(int timeout_ms) {
    pollfd fds[4];
    int *owners[4];
    int n = 0;
    // The pidfd comes last, so output found ready in the same poll is read before the exit is
    // recorded.
    int *candidates[4] = {&screen_fd_, &stdout_fd_, &stderr_fd_, &pidfd_};
    for (int *c : candidates) {
        if (*c < 0) continue;
        fds[n].fd = *c;
        fds[n].events = POLLIN;
        fds[n].revents = 0;
        owners[n] = c;
        n++;
    }
    // Can also happen with the program still running, when it has closed its output and there is
    // no pidfd; callers that need the exit must check exited_.
    if (n == 0) {
        reap(WNOHANG);
        return -1;
    }
    bool only_pid = n == 1 && owners[0] == &pidfd_;
    if (only_pid && exited_) return -1;
    int ready = poll(fds, (nfds_t)n, timeout_ms < 0 ? 0 : timeout_ms);
    int total = 0;
    char buffer[8192];
    if (ready > 0) {
        for (int i = 0; i < n; i++) {
            if (fds[i].revents == 0) continue;
            if (owners[i] == &pidfd_) {
                // The pidfd is ready because the process has ended, so this wait does not block.
                reap(0);
                continue;
            }
            int which = owners[i] == &screen_fd_ ? 0 : owners[i] == &stdout_fd_ ? 1 : 2;
            take(*owners[i], which, buffer, sizeof buffer, &total);
        }
    }
    if (pidfd_ < 0) reap(WNOHANG);   // no pidfd on this kernel: look now and then
    // Counts raw bytes from all streams, telnet commands and stderr included, so a positive result
    // need not mean that the Screen changed.
    if (total > 0) return total;
    bool open_data = screen_fd_ >= 0 || stdout_fd_ >= 0 || stderr_fd_ >= 0;
    if (!open_data && exited_) return -1;
    return 0;
}

// The condition is tested before the time, so one that already holds succeeds even with a time-out
// of 0. Slices of at most 50 ms bound how long a change without output goes unnoticed.
bool BbsSession::wait_until(const std::function<bool()> &done, int timeout_ms) {
    Clock::time_point begun = Clock::now();
    for (;;) {
        if (done()) return true;
        long left = timeout_ms - elapsed_ms(begun);
        if (left <= 0) return false;
        int r = pump((int)(left < 50 ? left : 50));
        if (r < 0) return done();
        // The program is gone and its screen stream is closed, so waiting longer cannot help, even
        // if another process still holds stderr open.
        if (r == 0 && exited_ && screen_fd_ < 0) return done();
    }
}

bool BbsSession::wait_for_text(const std::string &text, int timeout_ms) {
    // Looks at what the Screen shows now; text already cleared or scrolled away is found with
    // wait_for_output() instead.
    return wait_until([&] { return screen_.contains(text); }, timeout_ms);
}

bool BbsSession::wait_for_row(int row, const std::string &text, int timeout_ms) {
    return wait_until([&] { return screen_.row(row, true).find(text) != std::string::npos; }, timeout_ms);
}

// Taking transcript().size() before an action and passing it as since keeps earlier output from
// matching.
bool BbsSession::wait_for_output(const std::string &text, size_t since, int timeout_ms) {
    return wait_until([&] {
        return transcript_.size() >= since && transcript_.find(text, since) != std::string::npos;
    }, timeout_ms);
}

void BbsSession::pause(int ms) {
    Clock::time_point begun = Clock::now();
    for (;;) {
        long left = ms - elapsed_ms(begun);
        if (left <= 0) return;
        // With nothing left to poll, pump() returns at once; the short sleep keeps the loop from
        // spinning until the time is up.
        if (pump((int)(left < 50 ? left : 50)) < 0) {
            struct timespec rest = {0, 5 * 1000 * 1000};
            nanosleep(&rest, nullptr);
        }
    }
}

void BbsSession::settle(int quiet_ms, int max_ms) {
    Clock::time_point begun = Clock::now();
    // Silence counts from the call, so a program that sends nothing at all settles after quiet_ms.
    // With 150, output last seen at 400 ms ends the wait at about 550 ms.
    Clock::time_point last = begun;
    while (elapsed_ms(begun) < max_ms) {
        int r = pump(20);
        if (r < 0) return;
        if (r > 0) last = Clock::now();
        else if (elapsed_ms(last) >= quiet_ms) return;
    }
}

// Keeps pumping while it waits, because a program stuck on a full pipe would never reach its exit.
int BbsSession::wait_for_exit(int timeout_ms) {
    if (pid_ <= 0) return -1;
    Clock::time_point begun = Clock::now();
    while (!exited_) {
        long left = timeout_ms - elapsed_ms(begun);
        if (left <= 0) break;
        if (pump((int)(left < 20 ? left : 20)) < 0 && !exited_) {
            // Nothing to poll on any more: the process may still run without output.
            struct timespec pause = {0, 2 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
        // Needed where pump() cannot notice the end, as when it returned early for lack of
        // descriptors.
        reap(WNOHANG);
    }
    if (!exited_) return -1;
    // Take what is still in the pipes.
    while (pump(0) > 0) {
    }
    return status_;
}

bool BbsSession::running() {
    // Looks without blocking, so the answer is current even if nothing has been pumped lately.
    reap(WNOHANG);
    return pid_ > 0 && !exited_;
}

long BbsSession::hangup_to_exit_us() const {
    if (!hung_up_ || !exited_) return -1;
    // exit_at_ is set when the process is reaped, so the figure includes any time the test spent
    // without pumping or checking.
    return (long)std::chrono::duration_cast<std::chrono::microseconds>(exit_at_ - hangup_at_).count();
}

void BbsSession::kill() {
    // Handled before the check of pid_, so the telnet client is ended even when start() failed
    // before the program was forked.
    if (client_pid_ > 0) {
        ::kill(client_pid_, SIGKILL);
        waitpid(client_pid_, nullptr, 0);
        client_pid_ = -1;
    }
    if (pid_ <= 0) return;
    if (!exited_) {
        // The group is the program's own (it leads a new session) while it is not reaped.
        ::kill(-pid_, SIGKILL);
        // Blocks until the process is gone, which SIGKILL brings about since it cannot be caught;
        // no zombie is left.
        reap(0);
    }
}

}  // namespace kit
