// dist/install-xtrn.ini, the file Synchronet's external program installer reads: its fields
// within the installer's limits, and its command line, run the way the board runs it in the
// game directory install-game.sh lays out, starting a socket session.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/door_log_lines.h"
#include "tests/kit/kit.h"

namespace {

struct Ini {
    std::map<std::string, std::string> root;
    std::map<std::string, std::map<std::string, std::string>> sections;
};

std::string trim(const std::string &s) {
    size_t a = s.find_first_not_of(" \t\r");
    size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

Ini read_ini(const std::string &text) {
    Ini ini;
    std::map<std::string, std::string> *at = &ini.root;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            at = &ini.sections[line.substr(1, line.find(']') - 1)];
            continue;
        }
        size_t eq = line.find('=');
        EXPECT_NE(std::string::npos, eq) << line;
        if (eq != std::string::npos)
            (*at)[trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
    }
    return ini;
}

std::vector<std::string> words(const std::string &text, char separator = ' ') {
    std::vector<std::string> all;
    std::istringstream in(text);
    std::string w;
    while (std::getline(in, w, separator))
        if (!trim(w).empty())
            all.push_back(trim(w));
    return all;
}

// dist/install-xtrn.ini as shipped; a file that cannot be read fails the test.
Ini shipped() {
    std::string path = kit::source_dir() + "/dist/install-xtrn.ini";
    bool ok = false;
    std::string text = kit::read_file(path, &ok);
    EXPECT_TRUE(ok) << path;
    return read_ini(text);
}

TEST(InstallXtrn, FieldsAreTheInstallersWithinItsLimits) {
    Ini ini = shipped();
    const std::set<std::string> root_keys = {"Name", "Desc", "By", "Cats", "Subs", "Inst"};
    for (const auto &kv : ini.root)
        EXPECT_TRUE(root_keys.count(kv.first)) << "root key " << kv.first;
    EXPECT_LE(ini.root["Name"].size(), 79u);
    EXPECT_LE(ini.root["Desc"].size(), 79u);
    EXPECT_EQ("Games", ini.root["Cats"]);

    ASSERT_EQ(1u, ini.sections.size());
    const std::string section = ini.sections.begin()->first;
    ASSERT_EQ(0u, section.find("prog:"));
    std::string code = section.substr(5);
    EXPECT_GE(code.size(), 1u);
    EXPECT_LE(code.size(), 8u) << code;   // an internal code is 8 characters at most
    std::map<std::string, std::string> prog = ini.sections.begin()->second;
    const std::set<std::string> keys = {"name", "cats", "cmd", "clean_cmd", "settings", "ars",
                                        "execution_ars", "type", "event", "cost", "startup_dir",
                                        "textra", "max_time", "note", "prompt", "required"};
    for (const auto &kv : prog)
        EXPECT_TRUE(keys.count(kv.first)) << "key " << kv.first;
    EXPECT_LE(prog["name"].size(), 40u);
    EXPECT_LE(prog["cmd"].size(), 63u);
    EXPECT_LE(prog["execution_ars"].size(), 40u);
    EXPECT_EQ("XTRN_DOOR32", prog["type"]);   // DOOR32.SYS
    std::vector<std::string> flags = words(prog["settings"], '|');
    std::set<std::string> set(flags.begin(), flags.end());
    EXPECT_TRUE(set.count("XTRN_NATIVE"));      // a native program, not DOS
    EXPECT_TRUE(set.count("XTRN_MULTIUSER"));   // several nodes at once share the market
    EXPECT_FALSE(set.count("XTRN_STDIO"));      // socket I/O: the socket comes as %H
    EXPECT_FALSE(set.count("XTRN_BIN"));        // the board converts code page 437 for UTF-8
    EXPECT_EQ(0u, prog.count("startup_dir"));   // the installer takes the file's directory
}

// The board's command line, from the game directory as install-game.sh lays it out:
// %# the node, %N the node directory (with its slash), %H the socket.
TEST(InstallXtrn, TheCommandStartsASocketSessionInTheGameDirectory) {
    Ini ini = shipped();
    ASSERT_EQ(1u, ini.sections.size());
    std::map<std::string, std::string> prog = ini.sections.begin()->second;
    kit::TempDir game("vtx-xtrn");
    std::string script = kit::source_dir() + "/dist/install-game.sh";
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", "\"$0\" \"$1\" \"$2\" >/dev/null", script.c_str(),
              game.path().c_str(), kit::build_dir().c_str(), (char *)nullptr);
        _exit(127);
    }
    int status = -1;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(kit::read_file(kit::source_dir() + "/dist/install-xtrn.ini"),
              kit::read_file(game.file("install-xtrn.ini")));   // the installer finds it there

    std::vector<std::string> cmd = words(prog["cmd"]);
    ASSERT_FALSE(cmd.empty());
    kit::SessionOptions o;
    o.program = cmd[0][0] == '/' ? cmd[0] : game.path() + "/" + cmd[0];
    o.command_line = kit::CommandLine::CUSTOM;
    o.transport = kit::Transport::TELNET;
    o.game_dir = game.path();
    o.caller.node = 5;
    for (size_t i = 1; i < cmd.size(); i++) {
        std::string a = cmd[i];
        if (a == "%#") a = "{node}";
        else if (a == "%N" || a == "%n") a = "{dropdir}";
        else if (a == "%H" || a == "%h") a = "{handle}";
        o.args.push_back(a);
    }
    kit::BbsSession s(o);
    ASSERT_EQ(0, s.start());
    ASSERT_TRUE(s.wait_for_text("Press [ENTER] to continue...", 8000)) << s.screen().dump();
    EXPECT_TRUE(s.screen().contains("The Vantrelium Stock Exchange"));
    s.hang_up();
    s.wait_for_exit(12000);
    std::string log = kit::read_file(game.file("market.log"));
    std::string connection = game::log_text_starting(log, "connection: ");
    EXPECT_EQ(0u, connection.find("connection: telnet on socket ")) << log;
    EXPECT_NE(std::string::npos, connection.find("(the command line's handle is a stream socket)"));
    EXPECT_NE("", game::log_text_starting(log, "drop file " + s.node_dir() + "/DOOR32.SYS"))
        << log;
}

}  // namespace
