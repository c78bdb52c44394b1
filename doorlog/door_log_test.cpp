#include "doorlog/door_log.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/game_files.h"
#include "common/test_support.h"

namespace {

std::string whole_file(const char *path) {
    std::vector<unsigned char> bytes = file_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// A child's line: "... node N pid P child C line L " and the filler after it.
const std::regex CHILD_LINE(
    "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d node (\\d+) pid (\\d+) child (\\d+) line (\\d+) (x+)");

// Runs `children` processes at once, each logging `lines` lines of about 120 bytes as node
// 1 + its number. Returns once all have ended.
void log_from_children(int children, int lines) {
    std::vector<pid_t> pids;
    for (int c = 0; c < children; c++) {
        pid_t pid = fork();
        if (pid == 0) {
            door_log_open(nullptr, c + 1, game_file_refused_for_log);
            for (int l = 0; l < lines; l++)
                door_log("child %d line %d %s", c, l, std::string(80, 'x').c_str());
            _exit(0);
        }
        ASSERT_GT(pid, 0);
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// Every line whole: the head, the child's own node and text, all 80 bytes of filler.
void expect_whole_lines(const std::string &text, std::map<int, int> *per_child) {
    ASSERT_TRUE(text.empty() || text.back() == '\n');
    for (const std::string &line : lines_of(text)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, CHILD_LINE)) << "torn line: " << line;
        EXPECT_EQ(std::stoi(m[1]), std::stoi(m[3]) + 1) << line;
        EXPECT_EQ(80u, m[5].length()) << line;
        (*per_child)[std::stoi(m[3])]++;
    }
}

TEST(DoorLog, ALineCarriesTheLocalTimeTheNodeAndTheProcess) {
    ScopedWorkDir dir;
    time_t before = time(nullptr);
    door_log_open(nullptr, 3, game_file_refused_for_log);
    door_log("start: %s, %d", "market", 7);
    std::string text = whole_file("market.log");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m,
                                 std::regex("(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) node 3 "
                                            "pid (\\d+) start: market, 7\n")))
        << text;
    EXPECT_EQ(std::to_string(getpid()), m[2].str());
    struct tm local;
    localtime_r(&before, &local);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y-%m-%d %H", &local);
    EXPECT_EQ(std::string(stamp), m[1].str().substr(0, 13));   // local time, not UTC
    struct stat st;
    ASSERT_EQ(0, stat("market.log", &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST(DoorLog, EachCallIsOneLineWhateverTheTextHolds) {
    ScopedWorkDir dir;
    door_log_open("door.log", 0, game_file_refused_for_log);
    struct Case {
        const char *text;
        const char *logged;   // after the head
    } cases[] = {
        {"Error [41] - Can't read market info file (market.dat)\n\n",
         "Error [41] - Can't read market info file (market.dat)"},
        {"two\nlines", "two lines"},
        {"a\rb\x1b[2Jc\x7f", "a b [2Jc"},
        {"", ""},
    };
    for (const Case &c : cases)
        door_log("%s", c.text);
    std::vector<std::string> lines = lines_of(whole_file("door.log"));
    ASSERT_EQ(sizeof cases / sizeof cases[0], lines.size());
    for (size_t i = 0; i < lines.size(); i++) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, std::regex(".* node 0 pid \\d+ ?(.*)")))
            << lines[i];
        EXPECT_EQ(cases[i].logged, m[1].str()) << "case " << i;
    }
}

TEST(DoorLog, ALongTextIsCutToOneLine) {
    ScopedWorkDir dir;
    door_log_open(nullptr, 1, game_file_refused_for_log);
    door_log("%s", std::string(5000, 'y').c_str());
    std::string text = whole_file("market.log");
    EXPECT_EQ((size_t)DOOR_LOG_LINE_MAX - 1, text.size());
    EXPECT_EQ('\n', text.back());
    EXPECT_EQ(1u, lines_of(text).size());
}

TEST(DoorLog, PastTheLimitTheLogMovesToDotOneOnce) {
    ScopedWorkDir dir;
    door_log_open(nullptr, 1, game_file_refused_for_log);
    door_log_set_size_limit(1000);
    for (int i = 0; i < 30; i++)
        door_log("line %02d %s", i, std::string(60, 'z').c_str());
    door_log_set_size_limit(DOOR_LOG_SIZE_LIMIT);
    std::string current = whole_file("market.log");
    std::string older = whole_file("market.log.1");
    EXPECT_LE(current.size(), 1000u);
    EXPECT_LE(older.size(), 1000u);
    EXPECT_GT(older.size(), 900u);   // filled to the limit before it moved
    EXPECT_FALSE(file_exists("market.log.2"));
    // the lines of market.log.1, then those of market.log: in order, the last one 29
    std::vector<std::string> lines = lines_of(older + current);
    ASSERT_GT(lines.size(), 10u);
    int expected = 30 - (int)lines.size();
    for (const std::string &line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(line, m, std::regex(" line (\\d+) z{60}$"))) << line;
        EXPECT_EQ(expected++, std::stoi(m[1])) << line;
    }
}

// The rotation renames over the name market.log.1 and never writes through it.
TEST(DoorLog, PastTheLimitALinkAtDotOneIsReplacedNotFollowed) {
    ScopedWorkDir dir;
    put_file("market.dat", std::vector<unsigned char>(7958, 'm'));
    ASSERT_EQ(0, symlink("market.dat", "market.log.1"));
    door_log_open(nullptr, 1, game_file_refused_for_log);
    door_log_set_size_limit(1000);
    for (int i = 0; i < 30; i++)
        door_log("line %02d %s", i, std::string(60, 'z').c_str());
    door_log_set_size_limit(DOOR_LOG_SIZE_LIMIT);
    EXPECT_TRUE(std::vector<unsigned char>(7958, 'm') == file_bytes("market.dat"));
    struct stat older;
    ASSERT_EQ(0, lstat("market.log.1", &older));
    EXPECT_TRUE(S_ISREG(older.st_mode));
    EXPECT_GT(older.st_size, 900);
}

TEST(DoorLog, LinesOfManyNodesNeverMix) {
    ScopedWorkDir dir;
    log_from_children(8, 400);
    std::map<int, int> per_child;
    expect_whole_lines(whole_file("market.log"), &per_child);
    for (int c = 0; c < 8; c++)
        EXPECT_EQ(400, per_child[c]) << "child " << c;
}

TEST(DoorLog, NodesRotatingAtOnceMoveTheLogOnlyOnceEach) {
    ScopedWorkDir dir;
    door_log_set_size_limit(16 * 1024);   // inherited by the children
    log_from_children(8, 400);
    door_log_set_size_limit(DOOR_LOG_SIZE_LIMIT);
    std::map<int, int> per_child;
    std::string current = whole_file("market.log");
    std::string older = whole_file("market.log.1");
    expect_whole_lines(current, &per_child);
    expect_whole_lines(older, &per_child);
    // a node checks the size and then appends: the others may add a line each in between
    EXPECT_LE(current.size(), 16u * 1024 + 8 * 140);
    EXPECT_LE(older.size(), 16u * 1024 + 8 * 140);
    // a second rename of a fresh file by a node that lost the race would leave
    // market.log.1 nearly empty
    EXPECT_GT(older.size(), 12u * 1024);
    EXPECT_FALSE(file_exists("market.log.2"));
}

// --- texts as UTF-8

TEST(DoorLog, TextsAreCodePage437WrittenAsUtf8WithEveryControlBlanked) {
    ScopedWorkDir dir;
    door_log_open(nullptr, 2, game_file_refused_for_log);
    const struct {
        const char *text;
        const char *logged;   // after the head
    } cases[] = {
        // 0x9B is the 8-bit escape introducer
        {"name: \"B\x9b" "2J\x9b" "0m\"", "name: \"B\u00a2" "2J\u00a2" "0m\""},
        {"J\x94rg M\x81ller \x80\x9f", "J\u00f6rg M\u00fcller \u00c7\u0192"},
        {"\xc9\xcd\xbb \xb0\xdb \xff.", "\u2554\u2550\u2557 \u2591\u2588 \u00a0."},
        {"a\x04" "b\x10" "c\x1b" "d\x07" "e\x7f" "f\x01", "a b c d e f"},
        {"Error [41] - Can't read market info file (market.dat)",
         "Error [41] - Can't read market info file (market.dat)"},
    };
    for (const auto &c : cases)
        door_log("%s", c.text);
    std::vector<std::string> lines = lines_of(whole_file("market.log"));
    ASSERT_EQ(sizeof cases / sizeof cases[0], lines.size());
    for (size_t i = 0; i < lines.size(); i++)
        EXPECT_EQ(std::string(" node 2 pid ") + std::to_string(getpid()) + " " + cases[i].logged,
                  lines[i].substr(19))
            << "case " << i;
}

// Every byte from 1 to 255 at once: what reaches the file is UTF-8 with no control character
// of either kind, neither below 32 nor 127 nor from U+0080 to U+009F (a raw 0x9B is the
// 8-bit escape introducer to a sysop's terminal, and no UTF-8 at all).
TEST(DoorLog, NoByteOfAnyTextIsAControlInTheFile) {
    ScopedWorkDir dir;
    door_log_open(nullptr, 1, game_file_refused_for_log);
    std::string all;
    for (int c = 1; c < 256; c++)
        all += (char)c;
    door_log("%s", all.c_str());
    std::string text = whole_file("market.log");
    ASSERT_FALSE(text.empty());
    ASSERT_EQ('\n', text.back());
    text.pop_back();
    for (size_t i = 0; i < text.size();) {
        unsigned char b = (unsigned char)text[i];
        size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : 0;
        ASSERT_NE(0u, n) << "no UTF-8 at byte " << i << ": " << (int)b;
        ASSERT_LE(i + n, text.size()) << "cut at byte " << i;
        uint32_t code = n == 1 ? b : b & (n == 2 ? 0x1F : 0x0F);
        for (size_t k = 1; k < n; k++) {
            unsigned char next = (unsigned char)text[i + k];
            ASSERT_EQ(0x80, next & 0xC0) << "no UTF-8 at byte " << i + k;
            code = code << 6 | (next & 0x3F);
        }
        EXPECT_FALSE(code < 32 || (code >= 127 && code <= 0x9F))
            << "control " << code << " at " << i;
        i += n;
    }
}

TEST(DoorLog, ALongTextIsCutBetweenCharacters) {
    ScopedWorkDir dir;
    door_log_open(nullptr, 1, game_file_refused_for_log);
    door_log("%s", std::string(900, '\xc4').c_str());   // 3 bytes each in UTF-8
    std::string text = whole_file("market.log");
    ASSERT_LE(text.size(), (size_t)DOOR_LOG_LINE_MAX - 1);
    EXPECT_EQ('\n', text.back());
    size_t head = text.find("\xe2\x94\x80");
    ASSERT_NE(std::string::npos, head);
    size_t body = text.size() - 1 - head;
    EXPECT_EQ(0u, body % 3) << "a character cut in two";
    EXPECT_GE(body + 2, (size_t)DOOR_LOG_LINE_MAX - 2 - head);   // filled up to the last character
}

// --- a log that is no plain file of its own

// Runs body in a child whose standard error is a pipe (standard output /dev/null, or the
// same pipe when stderr_on_stdout); returns what the child wrote there. The child ends by
// SIGALRM if anything waits for more than 5 seconds.
std::string stderr_of_child(const std::function<void()> &body, bool stderr_on_stdout = false) {
    int err[2];
    if (pipe(err) != 0)
        return "no pipe";
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        alarm(5);
        int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, 0);
        dup2(stderr_on_stdout ? err[1] : quiet, 1);
        dup2(err[1], 2);
        close(err[0]);
        close(err[1]);
        body();
        _exit(0);
    }
    close(err[1]);
    std::string said;
    char buffer[512];
    ssize_t n;
    while ((n = read(err[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, (size_t)n);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        said += "[the child did not end by itself: " + std::to_string(status) + "]";
    return said;
}

// Unprivileged from here on, so that permissions hold (root passes them all).
void become_nobody() {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        _exit(3);
}

struct RefusedLog {
    const char *name;
    const char *path;                   // given to door_log_open
    std::function<void()> make;         // in the working directory, before the child runs
    std::function<void()> in_child;     // before the log is opened (nullptr: nothing)
    const char *why;                    // said on standard error
};

// Three lines into a log that cannot take them: no line anywhere, the game's files as they
// were, one line on standard error that names the log and why, and the child goes on.
TEST(DoorLog, ALogThatIsNoPlainFileOfItsOwnIsSaidOnceAndLeftAlone) {
    const std::string market(7958, 'm'), players(556, 'p'), config = "BBS\nmarket.doc\n";
    auto game_files = [&] {
        put_file("market.dat", std::vector<unsigned char>(market.begin(), market.end()));
        put_file("market.plr", std::vector<unsigned char>(players.begin(), players.end()));
        put_file("market.cfg", std::vector<unsigned char>(config.begin(), config.end()));
    };
    const RefusedLog cases[] = {
        {"a named pipe", "market.log", [] { ASSERT_EQ(0, mkfifo("market.log", 0600)); }, nullptr,
         "it is a named pipe"},
        {"a link to market.dat", "market.log",
         [] { ASSERT_EQ(0, symlink("market.dat", "market.log")); }, nullptr,
         "it is a symbolic link"},
        {"a link elsewhere", "market.log", [] { ASSERT_EQ(0, symlink("other.txt", "market.log")); },
         nullptr, "it is a symbolic link"},
        {"market.plr", "market.plr", [] {}, nullptr, "it is one of the game's files"},
        {"market.dat", "./market.dat", [] {}, nullptr, "it is one of the game's files"},
        {"market.cfg", "market.cfg", [] {}, nullptr, "it is one of the game's files"},
        {"market.dat by another name", "linked.log",
         [] { ASSERT_EQ(0, link("market.dat", "linked.log")); }, nullptr,
         "it is one of the game's files"},
        {"market.lck, not there yet", "sub/../market.lck",
         [] { ASSERT_EQ(0, mkdir("sub", 0700)); }, nullptr, "it is one of the game's files"},
        {"a directory", "market.log", [] { ASSERT_EQ(0, mkdir("market.log", 0700)); }, nullptr,
         "it is a directory"},
        {"/dev/full", "/dev/full", [] {}, nullptr, "it is a device"},
        {"in a read-only directory", "ro/market.log",
         [] { ASSERT_EQ(0, mkdir("ro", 0555)); }, become_nobody, "Permission denied"},
        {"another user's file", "market.log",
         [] { put_file("market.log", {}); ASSERT_EQ(0, chmod("market.log", 0444)); },
         become_nobody, "Permission denied"},
        {"a full disk", "market.log",
         [] { put_file("market.log", std::vector<unsigned char>(2000, 'x')); },
         [] {
             signal(SIGXFSZ, SIG_IGN);
             struct rlimit limit = {2000, 2000};
             setrlimit(RLIMIT_FSIZE, &limit);
         },
         "File too large"},
    };
    for (const RefusedLog &c : cases) {
        ScopedWorkDir dir;
        ASSERT_EQ(0, chmod(".", 0755));   // reachable once unprivileged
        game_files();
        c.make();
        struct stat before, after;
        bool existed = lstat(c.path, &before) == 0;
        std::string said = stderr_of_child([&] {
            if (c.in_child)
                c.in_child();
            door_log_open(c.path, 1, game_file_refused_for_log);
            door_log("one");
            door_log("two");
            door_log("three");
            std::fputs("still here\n", stderr);
        });
        EXPECT_EQ(std::string("doorlog_tests: cannot write the door log ") + c.path + ": " + c.why +
                      "; the game goes on without it\nstill here\n",
                  said)
            << c.name;
        EXPECT_TRUE(market == whole_file("market.dat")) << c.name << ": market.dat changed";
        EXPECT_TRUE(players == whole_file("market.plr")) << c.name << ": market.plr changed";
        EXPECT_TRUE(config == whole_file("market.cfg")) << c.name << ": market.cfg changed";
        EXPECT_FALSE(file_exists("other.txt")) << c.name;
        EXPECT_FALSE(file_exists("market.lck")) << c.name;
        ASSERT_EQ(existed, lstat(c.path, &after) == 0) << c.name;
        if (!existed)
            continue;
        EXPECT_EQ(before.st_mode, after.st_mode) << c.name;
        if (S_ISREG(before.st_mode)) {
            EXPECT_EQ(before.st_size, after.st_size) << c.name;
        }
    }
}

TEST(DoorLog, AWritableLogSaysNothingAndNothingReachesTheCallersLine) {
    ScopedWorkDir dir;
    auto three_lines = [](const char *path) {
        return [path] {
            door_log_open(path, 1, game_file_refused_for_log);
            door_log("one");
            door_log("two");
            door_log("three");
        };
    };
    EXPECT_EQ("", stderr_of_child(three_lines("market.log")));
    EXPECT_EQ(3u, lines_of(whole_file("market.log")).size());
    // standard error on the caller's line (as the console's and a board's pty are): silent
    ASSERT_EQ(0, mkdir("sub", 0700));
    EXPECT_EQ("", stderr_of_child(three_lines("sub"), true));
}

// A board that no longer reads standard error: the line is lost, the session is not.
TEST(DoorLog, AStandardErrorNobodyReadsDoesNotEndTheProcess) {
    ScopedWorkDir dir;
    ASSERT_EQ(0, mkdir("sub", 0700));
    int err[2];
    ASSERT_EQ(0, pipe(err));
    close(err[0]);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        dup2(err[1], 2);
        door_log_open("sub", 1, game_file_refused_for_log);
        door_log("one");
        _exit(0);
    }
    close(err[1]);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Plays a game file put at the log's path between the look before the open and the open:
// the look finds nothing of the game's there, every later question the truth.
int looks_made;
int refused_only_once_opened(const struct stat *status, const char *path) {
    return looks_made++ == 0 ? 0 : game_file_refused_for_log(status, path);
}

// A save holds fcntl locks on market.dat and market.lck; closing any descriptor of those
// files would drop them. A log that is one of them is refused before it is opened; one put
// there just as it is opened is refused then, and its descriptor kept open.
TEST(DoorLog, ALogThatIsAGameFileLeavesTheProcesssLocksOnIt) {
    for (DoorLogRefusal refusal : {game_file_refused_for_log, refused_only_once_opened}) {
        SCOPED_TRACE(refusal == game_file_refused_for_log ? "seen before the open" : "once opened");
        looks_made = 0;
        ScopedWorkDir dir;
        put_file("market.lck", {});
        ASSERT_EQ(0, link("market.lck", "alias.log"));
        int ready[2], done[2];
        ASSERT_EQ(0, pipe(ready));
        ASSERT_EQ(0, pipe(done));
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            int fd = open("market.lck", O_RDWR);
            struct flock lock;
            std::memset(&lock, 0, sizeof lock);
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0)
                _exit(2);
            int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 2);
            door_log_open("alias.log", 1, refusal);
            door_log("during a save");
            door_log("and after it");
            char c = 'y';
            if (write(ready[1], &c, 1) != 1 || read(done[0], &c, 1) != 1)
                _exit(3);
            _exit(0);
        }
        char c = 0;
        ASSERT_EQ(1, read(ready[0], &c, 1));
        int fd = open("market.lck", O_RDWR);
        struct flock probe;
        std::memset(&probe, 0, sizeof probe);
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        ASSERT_EQ(0, fcntl(fd, F_GETLK, &probe));
        EXPECT_EQ(F_WRLCK, probe.l_type) << "the lock went with the log's descriptor";
        EXPECT_EQ(pid, probe.l_pid);
        close(fd);
        ASSERT_EQ(1, write(done[1], &c, 1));
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(0u, whole_file("market.lck").size());
    }
}

}  // namespace
