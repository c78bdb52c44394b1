// Plays the board and the caller for one run of a door program.
//
// A BbsSession prepares a node directory with a drop file, starts the program the way a
// board does and holds the caller's end of the connection. Everything the program sends
// goes into an 80x24 Screen. Nothing is left behind: the destructor kills the program's
// whole process group if it still runs and removes the directories the session made.
//
//   kit::SessionOptions o;                  // the probe, over telnet, DOOR32.SYS, node 1
//   o.program = kit::market_program();
//   o.game_dir = game.path();               // prepared by the test (market.cfg, ...)
//   o.caller.name = "Jane Trader";
//   kit::BbsSession s(o);
//   ASSERT_EQ(0, s.start());
//   ASSERT_TRUE(s.wait_for_text("Press [ENTER]", 5000)) << s.screen().dump();
//   s.send_enter();
//   s.send_key(kit::Key::DOWN);
//   s.hang_up();
//   EXPECT_EQ(0, s.wait_for_exit(3000));
//
// Transports (what the program's end is):
//   TELNET  the server end of a loopback TCP connection, inherited by the program as the
//           HANDLE argument; stdin is /dev/null, stdout and stderr are captured apart. The
//           kit speaks telnet: answers negotiation (unless answer_telnet is false), doubles
//           0xFF in what it sends, un-doubles it in what it receives, records commands.
//   PTY     stdin and stdout on a pseudo-terminal of 80x24 (or columns x rows), left in the cooked state a
//           board leaves it in (pty_raw makes it raw); stderr is captured apart. The pty is
//           the program's controlling terminal, so closing it (hang_up) sends it SIGHUP.
//   PIPES   stdin and stdout on pipes; stderr captured apart.
//   SOCKETS stdin and stdout each on a stream socket pair of its own, as a board that runs
//           its doors' standard input and output through sockets; stderr captured apart.
//           DOOR32.SYS (door32_from_transport) then says socket 0.
//   (PTY and PIPES with stderr_on_terminal: stderr goes where stdout goes, to the screen.)
// Command lines:
//   BOARD   PROGRAM NODE DIR [HANDLE] [args...]: HANDLE is the socket's number over TELNET
//           and left out otherwise, unless handle_arg gives a text to pass instead; args
//           (options) follow.
//   LOCAL   PROGRAM alone (the sysop's console): use PTY or PIPES.
//   CUSTOM  PROGRAM followed by args, in which "{node}", "{dropdir}" and "{handle}" stand for
//           the node number, the drop-file directory argument and the socket's number, as a
//           board's command-line fields do.
// The program runs in game_dir, in a session and process group of its own, with the test
// process's environment minus LANG, LC_ALL and LC_CTYPE, plus LANG=lang when given, plus env.
//
// Waiting: every wait_* routine reads the program's output while it waits and gives up
// after its time-out (milliseconds), or early once no more output can come.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/kit/drop_file.h"
#include "tests/kit/paths.h"
#include "tests/kit/screen.h"
#include "tests/kit/telnet.h"

namespace kit {

enum class Transport { TELNET, PTY, PIPES, SOCKETS };
enum class CommandLine { BOARD, LOCAL, CUSTOM };
enum class DirArg {
    SLASH,       // "/tmp/vtxkit-node-XXXXXX/"
    NO_SLASH,    // "/tmp/vtxkit-node-XXXXXX"
    FILE_PATH,   // "/tmp/vtxkit-node-XXXXXX/DOOR32.SYS"
};
enum class Enter {
    CR,          // 0x0D alone (a BBS terminal, or a telnet client in binary mode)
    CRLF,        // 0x0D 0x0A (telnet NVT)
    CRNUL,       // 0x0D 0x00 (telnet NVT, e.g. PuTTY)
};
enum class Replies {
    NONE,        // the terminal never answers a request (a cursor-position request, say)
    WHOLE,       // each answer goes back in one write
    SPLIT,       // each answer goes back a byte at a time, 30 ms apart
};
enum class Key { UP, DOWN, RIGHT, LEFT, HOME, END, PGUP, PGDN, INSERT, DEL };

// The bytes a BBS terminal sends for a key: ESC [ A..D for the arrows, ESC [ H Home,
// ESC [ K End, ESC [ V Page Up, ESC [ U Page Down (SyncTERM's codes), ESC [ 2 ~ Insert,
// 0x7F Delete.
std::string key_bytes(Key key);

// The three bytes IAC verb option (verb TELNET_WILL .. TELNET_DONT), or two bytes IAC
// command for a command without option (option < 0).
std::string telnet_command(int verb, int option = -1);

struct SessionOptions {
    std::string program;                  // path; empty = the door probe
    Transport transport = Transport::TELNET;
    CommandLine command_line = CommandLine::BOARD;
    std::vector<std::string> args;        // CUSTOM: the arguments; BOARD: options after HANDLE
    std::string handle_arg;               // BOARD: the HANDLE text to pass instead (see above)
    DirArg dir_arg = DirArg::SLASH;
    std::string game_dir;                 // working directory; "" = a fresh one, removed after
    Caller caller;                        // name, level, minutes, node (also NODE on the line)
    DropFileForm drop;                    // which drop file; NONE writes none
    bool door32_from_transport = true;    // DOOR32.SYS lines 1-2: 2 + socket (SOCKETS: 2 + 0),
                                          // or 0 + -1
    std::string drop_text;                // non-empty: written as the drop file's whole text
    std::vector<std::pair<std::string, std::string>> node_files;   // name, text: written
        // beside the drop file (BBSDEV.DRP, say)
    std::vector<std::string> env;         // "NAME=value", added or replacing
    std::string faketime;                 // e.g. "@2026-12-01 23:59:00": run under libfaketime
                                          // (the game: its dynamically linked build)
    std::string lang;                     // LANG for the program, e.g. "C.UTF-8"; "" none
    Encoding screen = Encoding::CP437;    // how the Screen decodes the program's bytes
    bool board_converts = false;          // a board between turns the program's CP437 into
                                          // UTF-8 before the terminal (use a UTF8 screen)
    bool board_decodes_utf8 = false;      // a board between decodes the program's output as
                                          // UTF-8 and sends a CP437 terminal each character's
                                          // code page byte, '?' when it has none (utf8_to_cp437)
    bool telnet_client = false;           // TELNET: the caller runs the system's telnet client
                                          // (/usr/bin/telnet, on a pty that is the Screen's
                                          // terminal) instead of the kit's own telnet; send()
                                          // types into that client, hang_up() closes its pty
    Replies replies = Replies::NONE;      // how the terminal's answers reach the program
    bool answer_telnet = true;            // answer the program's telnet negotiation
    Enter enter = Enter::CR;              // what send_enter sends
    bool pty_raw = false;                 // PTY: start the terminal raw instead of cooked
    bool stderr_on_terminal = false;      // PTY, PIPES: stderr is the program's stdout too, as
                                          // a board's forkpty leaves all three on the pty
    int columns = 80;                     // the caller's terminal: the Screen's size and the
    int rows = 24;                        // PTY's window size
    bool naws = false;                    // TELNET: the kit's telnet answers DO NAWS with WILL
                                          // NAWS and the window size (else WONT)
};

class BbsSession {
public:
    explicit BbsSession(SessionOptions options = SessionOptions());
    ~BbsSession();
    BbsSession(const BbsSession &) = delete;
    BbsSession &operator=(const BbsSession &) = delete;

    // Makes the directories and the drop file, connects and starts the program.
    // 0 started; -1 a directory or the drop file could not be made; -2 no connection or
    // terminal; -3 no process. (A program that cannot be executed exits with status 127.)
    int start();

    pid_t pid() const { return pid_; }
    const std::string &game_dir() const { return game_dir_; }
    const std::string &node_dir() const { return node_dir_; }
    const SessionOptions &options() const { return options_; }

    // --- the caller types. Each returns 0, or -1 when the connection is gone.
    int send(const std::string &text);    // data bytes (0xFF doubled over TELNET)
    int send_enter();                     // Enter as options().enter
    int send_line(const std::string &text);   // text, then Enter
    int send_key(Key key);
    int send_raw(const std::string &bytes);   // exactly these bytes, e.g. telnet_command(...)

    // The caller resizes the terminal: the Screen takes the new size, a PTY's window too
    // (the kernel sends the program SIGWINCH), and over TELNET with naws the size goes to
    // the program as NAWS. 0, or -1 when the size could not be passed on.
    int resize(int columns, int rows);

    // The caller hangs up: closes the connection (TELNET), the pty master (PTY) or both
    // pipes or socket pairs (PIPES, SOCKETS). Output after that is lost, as it is for a board.
    void hang_up();
    // The line breaks off: over TELNET the connection is reset (RST) rather than closed,
    // whatever the program has not read yet is lost; otherwise the same as hang_up().
    void break_off();
    // Sends sig to the program's process group, as a board's SIGHUP/SIGTERM. 0 or -1.
    int signal(int sig);

    // --- what the program sent
    // Waits at most timeout_ms for output and reads all that is there into the screen.
    // Returns the bytes read (0 none yet), or -1 when no more can come (everything closed).
    int pump(int timeout_ms);
    bool wait_for_text(const std::string &text, int timeout_ms = 3000);    // anywhere on screen
    bool wait_for_row(int row, const std::string &text, int timeout_ms = 3000);
    // text anywhere in transcript() from byte offset since on
    bool wait_for_output(const std::string &text, size_t since = 0, int timeout_ms = 3000);
    bool wait_until(const std::function<bool()> &done, int timeout_ms = 3000);
    // Lets ms milliseconds pass, reading the program's output all the while.
    void pause(int ms);
    // Reads until the program has sent nothing for quiet_ms (at most max_ms in all).
    void settle(int quiet_ms = 150, int max_ms = 3000);

    Screen &screen() { return screen_; }
    const std::string &transcript() const { return transcript_; }  // data bytes, in order
    const std::string &stdout_text() const { return stdout_; }     // TELNET only
    const std::string &stderr_text() const { return stderr_; }
    const TelnetDecoder &telnet() const { return telnet_; }

    // --- the program's end
    // Waits for the program to end. Its exit status (0-255), 128 + signal when a signal
    // killed it, or -1 when it still runs after timeout_ms.
    int wait_for_exit(int timeout_ms = 3000);
    bool running();
    bool exited_by_signal() const { return exited_ && signaled_; }
    // Microseconds from the last hang_up() or signal() to the moment the kit saw the
    // program end; -1 unknown.
    long hangup_to_exit_us() const;
    void kill();                          // SIGKILL to the process group, then reaps it

private:
    void reap(int flags);
    void close_fd(int &fd);
    int write_all(int fd, const std::string &bytes);
    void answer_terminal_requests();
    void take(int &fd, int which, char *buffer, size_t size, int *total);
    std::string drop_dir_argument() const;
    int prepare_dirs();
    int start_telnet_client(int *server_fd);
    bool kit_telnet() const;

    SessionOptions options_;
    Screen screen_;
    TelnetDecoder telnet_;
    std::string game_dir_;
    std::string node_dir_;
    std::unique_ptr<TempDir> own_game_;
    std::unique_ptr<TempDir> own_node_;
    pid_t pid_ = -1;
    int pidfd_ = -1;
    int caller_fd_ = -1;      // TELNET socket, PTY master, or PIPES/SOCKETS: the program's stdin
    int screen_fd_ = -1;      // where screen bytes come from (same as caller_fd_ but PIPES/SOCKETS)
    int stdout_fd_ = -1;      // TELNET: the program's stdout
    int stderr_fd_ = -1;
    bool exited_ = false;
    bool signaled_ = false;
    int status_ = -1;
    pid_t client_pid_ = -1;   // telnet_client: the telnet client's process
    std::string board_pending_;   // board_decodes_utf8: a character cut off between reads
    std::string transcript_;
    std::string stdout_;
    std::string stderr_;
    std::chrono::steady_clock::time_point hangup_at_;
    std::chrono::steady_clock::time_point exit_at_;
    bool hung_up_ = false;
};

}  // namespace kit
