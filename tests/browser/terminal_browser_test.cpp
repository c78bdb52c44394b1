// A session seen through a browser terminal: xterm.js in headless Chromium, on a WebSocket
// that Debian's websockify joins to a loopback port where, as a board does, the door is
// started for the connection with the socket as its inherited handle. The caller's
// terminal is UTF-8; at each checkpoint its screen must equal, cell for cell (glyph, bold,
// colours), the screen of the same session played through the kit's code page 437 telnet
// terminal. Needs Chromium, websockify, node and the npm packages that `make browser-test`
// installs (VTX_BROWSER_NPM names their node_modules folder).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/fixtures/game_fixture.h"
#include "tests/kit/bbs_session.h"
#include "tests/kit/drop_file.h"
#include "tests/kit/paths.h"

namespace {

// One step of the session: wait until `wait` has come since the last keys and the door is
// quiet, take the screen as checkpoint `check` (when named), then type `send`.
struct Step {
    const char *wait;
    const char *send;
    const char *check;
};

// A new caller in graphics mode 2 (line characters and colour): the sign-on, the new-player
// text, the title menu, the price changes and the main screen.
const Step STEPS[] = {
    {"Press [ENTER] to continue...", "\r", "sign-on"},
    {"Please select graphics mode (0-2): ", "2", nullptr},
    {"Press [ENTER] to continue...", "\r", "new player"},
    {"Enter desired function (1-3): ", "3\r", "title menu"},
    {"Press [ENTER] to continue...", "\r", nullptr},
    {"PRICE CHANGES SINCE YOU WERE LAST ON", "\r", "price changes"},
    {"Current cash: ", nullptr, "main screen"},
};
constexpr int QUIET_MS = 700;   // as in drive.js: the door has finished a screen

std::string json_string(const std::string &text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

std::string steps_json() {
    std::string out = "[";
    for (const Step &s : STEPS) {
        out += out.size() > 1 ? "," : "";
        out += "{\"wait\":" + json_string(s.wait);
        if (s.send)
            out += ",\"send\":" + json_string(s.send);
        if (s.check)
            out += ",\"check\":" + json_string(s.check);
        out += "}";
    }
    return out + "]";
}

// A process of the test's own in a process group of its own, killed with the group when
// the object goes; stdout and stderr into `log`.
struct Child {
    pid_t pid = -1;
    Child(std::vector<std::string> args, const std::string &log, const std::string &dir = "") {
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int in = open("/dev/null", O_RDONLY);
            if (out < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 ||
                (!dir.empty() && chdir(dir.c_str()) != 0))
                _exit(126);
            execvp(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Child() {
        if (pid > 0) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // Its exit status, or -1 when it still runs after timeout_ms.
    int wait(int timeout_ms) {
        for (int waited = 0; waited <= timeout_ms; waited += 50) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(50 * 1000);
        }
        return -1;
    }
};

// A loopback listener on a port of the system's choosing.
int listen_loopback(int *port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, (sockaddr *)&address, sizeof address) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, (sockaddr *)&address, &length) != 0)
        return -1;
    *port = ntohs(address.sin_port);
    return fd;
}

bool port_answers(int port, int timeout_ms) {
    for (int waited = 0; waited <= timeout_ms; waited += 100) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons((uint16_t)port);
        bool up = connect(fd, (sockaddr *)&address, sizeof address) == 0;
        close(fd);
        if (up)
            return true;
        usleep(100 * 1000);
    }
    return false;
}

// The door for the connection, as a board that serves web terminals starts it: DOOR32.SYS
// naming the socket, the socket inherited as that handle, node 1, the game directory as
// working directory, and --charset auto so that a UTF-8 terminal gets UTF-8.
pid_t start_door(int socket_fd, const std::string &game_dir, const std::string &node_dir,
                 const kit::Caller &caller) {
    kit::DropFileForm drop;
    drop.handle = socket_fd;
    if (kit::write_drop_file(node_dir, drop, caller) != 0)
        return -1;
    std::string program = kit::market_program(), node = "1", dir = node_dir + "/",
                handle = std::to_string(socket_fd), option = "--charset", value = "auto";
    char *argv[] = {&program[0], &node[0], &dir[0], &handle[0], &option[0], &value[0], nullptr};
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int none = open("/dev/null", O_RDWR);
        dup2(none, 0);
        dup2(none, 1);
        dup2(none, 2);
        fcntl(socket_fd, F_SETFD, fcntl(socket_fd, F_GETFD) & ~FD_CLOEXEC);
        if (chdir(game_dir.c_str()) != 0)
            _exit(126);
        unsetenv("LANG");
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        execv(argv[0], argv);
        _exit(127);
    }
    return pid;
}

// One cell as drive.js writes it: its glyph, 0x1F, "bold,fg,bg", 0x1E. A blank shows only
// its background: its foreground and boldness are left out (an erased cell takes the pen's
// foreground in libvterm and the default one in xterm.js, which nobody can see).
std::string cell_text(const std::string &glyph, int bold, int fg, int bg) {
    if (glyph == " ")
        bold = 0, fg = -1;
    return glyph + "\x1f" + std::to_string(bold) + "," + std::to_string(fg) + "," +
           std::to_string(bg) + "\x1e";
}

std::string row_cells(kit::Screen &screen, int r) {
    std::string out;
    for (int c = 0; c < kit::Screen::COLUMNS; c++) {
        kit::Cell cell = screen.cell(c, r);
        out += cell_text(cell.glyph, cell.bold ? 1 : 0, cell.fg, cell.bg);
    }
    return out;
}

// A row as drive.js wrote it, its blanks as cell_text gives them.
std::string browser_row(const std::string &line) {
    std::string out;
    for (size_t at = 0; at < line.size();) {
        size_t unit = line.find('\x1f', at), end = line.find('\x1e', at);
        if (unit == std::string::npos || end == std::string::npos)
            return out + line.substr(at);   // not a row of cells: kept, so it shows
        int bold = 0, fg = 0, bg = 0;
        sscanf(line.c_str() + unit + 1, "%d,%d,%d", &bold, &fg, &bg);
        out += cell_text(line.substr(at, unit - at), bold, fg, bg);
        at = end + 1;
    }
    return out;
}

// The glyphs of a row as drive.js wrote it, for a failure message.
std::string glyphs_of(const std::string &cells) {
    std::string out;
    for (size_t at = 0; at < cells.size();) {
        size_t unit = cells.find('\x1f', at);
        if (unit == std::string::npos)
            break;
        out += cells.substr(at, unit - at);
        at = cells.find('\x1e', unit) + 1;
    }
    return out;
}

// Where two rows as drive.js writes them first differ: "column C: kit G b,fg,bg, browser ...".
std::string first_difference(const std::string &want, const std::string &seen) {
    size_t a = 0, b = 0;
    for (int column = 0; a < want.size() && b < seen.size(); column++) {
        size_t a_end = want.find('\x1e', a), b_end = seen.find('\x1e', b);
        std::string x = want.substr(a, a_end - a), y = seen.substr(b, b_end - b);
        if (x != y) {
            for (std::string *cell : {&x, &y})
                (*cell)[cell->find('\x1f')] = ' ';
            return "column " + std::to_string(column) + ": kit '" + x + "', browser '" + y + "'";
        }
        a = a_end + 1;
        b = b_end + 1;
    }
    return "the same cells";
}

// The same steps through the kit's code page 437 telnet terminal.
std::map<std::string, std::vector<std::string>> kit_screens(const game::GameDir &dir) {
    std::map<std::string, std::vector<std::string>> checks;
    kit::SessionOptions o = game::remote_options(dir, "Web Caller");
    o.replies = kit::Replies::WHOLE;   // a terminal that answers ESC [ 6 n, as xterm.js does
    o.args = {"--charset", "auto"};
    kit::BbsSession s(o);
    EXPECT_EQ(0, s.start());
    size_t since = 0;
    for (const Step &step : STEPS) {
        if (!s.wait_for_output(step.wait, since, 30000)) {
            ADD_FAILURE() << "kit: no '" << step.wait << "'\n" << s.screen().dump();
            return checks;
        }
        s.settle(QUIET_MS, 10000);
        if (step.check)
            for (int r = 0; r < kit::Screen::ROWS; r++)
                checks[step.check].push_back(row_cells(s.screen(), r));
        since = s.transcript().size();
        if (step.send)
            s.send(step.send);
    }
    s.hang_up();
    s.wait_for_exit(10000);
    return checks;
}

TEST(BrowserTerminal, UTF8ScreensEqualTheCodePage437Terminal) {
    const char *npm = getenv("VTX_BROWSER_NPM");
    ASSERT_NE(nullptr, npm) << "VTX_BROWSER_NPM names the node_modules of xterm.js and "
                               "puppeteer-core (make browser-test sets it)";
    std::string source = kit::source_dir() + "/tests/browser/terminal";
    kit::TempDir work("vtx-browser-term");
    std::string web = work.file("web");
    ASSERT_EQ(0, mkdir(web.c_str(), 0755));
    const std::pair<std::string, std::string> files[] = {
        {source + "/term.html", "term.html"},
        {std::string(npm) + "/@xterm/xterm/lib/xterm.js", "xterm.js"},
        {std::string(npm) + "/@xterm/xterm/css/xterm.css", "xterm.css"},
    };
    for (const auto &f : files) {
        bool ok = false;
        std::string text = kit::read_file(f.first, &ok);
        ASSERT_TRUE(ok) << f.first;
        ASSERT_EQ(0, kit::write_file(web + "/" + f.second, text));
    }
    ASSERT_EQ(0, kit::write_file(work.file("steps.json"), steps_json()));

    // Two game directories made alike: the browser's session plays in one, the kit's in the
    // other.
    game::GameDir browser_game, kit_game;
    kit::TempDir node("vtx-browser-node");
    int door_port = 0, web_port = 0;
    int listener = listen_loopback(&door_port);
    ASSERT_GE(listener, 0);
    int probe = listen_loopback(&web_port);   // a free port for websockify
    close(probe);
    Child proxy({"websockify", "--web", web, "127.0.0.1:" + std::to_string(web_port),
                 "127.0.0.1:" + std::to_string(door_port)},
                work.file("websockify.log"));
    ASSERT_TRUE(port_answers(web_port, 20000)) << kit::read_file(work.file("websockify.log"));
    setenv("NODE_PATH", npm, 1);   // drive.js finds puppeteer-core there
    std::string out = work.file("screens.txt");
    Child driver({"node", source + "/drive.js",
                  "http://127.0.0.1:" + std::to_string(web_port) + "/term.html",
                  work.file("steps.json"), out},
                 work.file("node.log"));
    pollfd waiting = {listener, POLLIN, 0};
    ASSERT_EQ(1, poll(&waiting, 1, 60000)) << "the browser terminal never connected\n"
                                           << kit::read_file(work.file("node.log"));
    int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(connection, 0);
    kit::Caller caller;
    caller.name = "Web Caller";
    pid_t door = start_door(connection, browser_game.path(), node.path(), caller);
    close(connection);
    ASSERT_GT(door, 0);
    int driven = driver.wait(180000);
    kill(-door, SIGKILL);
    waitpid(door, nullptr, 0);
    close(listener);
    ASSERT_EQ(0, driven) << kit::read_file(work.file("node.log"));

    std::string text = kit::read_file(out);
    std::map<std::string, std::vector<std::string>> browser;
    std::string current, log_line, error;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (line.rfind("check ", 0) == 0)
            current = line.substr(6);
        else if (line.rfind("log ", 0) == 0)
            log_line = line;
        else if (line.rfind("error ", 0) == 0)
            error = line;
        else
            browser[current].push_back(browser_row(line));
    }
    EXPECT_EQ("", error) << log_line;
    printf("browser terminal: %s\n", log_line.c_str());   // telnet and cursor answers, kept

    std::map<std::string, std::vector<std::string>> expected = kit_screens(kit_game);
    for (const Step &step : STEPS) {
        if (!step.check)
            continue;
        SCOPED_TRACE(step.check);
        const std::vector<std::string> &seen = browser[step.check], &want = expected[step.check];
        ASSERT_EQ((size_t)kit::Screen::ROWS, seen.size());
        ASSERT_EQ((size_t)kit::Screen::ROWS, want.size());
        for (int r = 0; r < kit::Screen::ROWS; r++)
            EXPECT_EQ(want[r], seen[r])
                << "row " << r << ", " << first_difference(want[r], seen[r])
                << "\nkit:     " << glyphs_of(want[r]) << "\nbrowser: " << glyphs_of(seen[r]);
    }
}

}   // namespace
