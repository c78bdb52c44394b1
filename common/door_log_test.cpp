#include "common/door_log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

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
            door_log_open(nullptr, c + 1);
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
    door_log_open(nullptr, 3);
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
    door_log_open("door.log", 0);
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
    door_log_open(nullptr, 1);
    door_log("%s", std::string(5000, 'y').c_str());
    std::string text = whole_file("market.log");
    EXPECT_EQ((size_t)DOOR_LOG_LINE_MAX - 1, text.size());
    EXPECT_EQ('\n', text.back());
    EXPECT_EQ(1u, lines_of(text).size());
}

TEST(DoorLog, PastTheLimitTheLogMovesToDotOneOnce) {
    ScopedWorkDir dir;
    door_log_open(nullptr, 1);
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

}  // namespace
