// The caller's terminal size, as the caller and the sysop see it: a larger terminal, or one
// resized during the session, gets the very bytes an 80x24 one gets; a smaller one is asked
// first whether to go on, and leaving saves nothing; the board's BBSDEV.DRP and
// DOORDROP.INI give the size and the character set when the line does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/fixtures/door_log_lines.h"
#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;
using kit::Transport;

// A game directory with a known player and a market of yesterday: a session that gets as
// far as the market moves it.
struct Board {
    GameDir dir;
    Board() {
        Market image = game::built_in_market(game::today_text(1));
        EXPECT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
        Player known = game::player_record("TEST CALLER", image, 1000);
        EXPECT_EQ(0, game::write_players_file(dir.file("market.plr"), {known}));
    }
    std::string log() { return dir.read("market.log"); }
};

kit::SessionOptions caller(const Board &board, Transport transport, int columns, int rows) {
    kit::SessionOptions o = game::remote_options(board.dir, "Test Caller");
    o.transport = transport;
    o.columns = columns;
    o.rows = rows;
    o.naws = transport == Transport::TELNET;
    o.replies = kit::Replies::WHOLE;
    o.args = {"--charset", "auto"};   // the door asks for the window size with its probe
    return o;
}

std::vector<std::string> log_lines_with(const std::string &log, const std::string &part) {
    std::vector<std::string> found;
    for (const std::string &text : game::log_texts(log))
        if (text.find(part) != std::string::npos)
            found.push_back(text);
    return found;
}

struct Seen {
    std::string sent;                 // everything the game sent up to the main screen
    std::vector<std::string> cells;   // the top-left 80x24 cells of the main screen
    std::string log;
};

// A known player from the door start to the main screen, the terminal resized to resize
// (when given) while the title screen waits; then the player quits.
Seen play_to_main_screen(Transport transport, int columns, int rows,
                         std::pair<int, int> resize = {0, 0}) {
    Board board;
    Play p(caller(board, transport, columns, rows));
    Seen seen;
    EXPECT_TRUE(p.known_to_title()) << p.diagnosis();
    if (resize.first > 0) {
        EXPECT_EQ(0, p.session().resize(resize.first, resize.second));
        p.session().settle(300);
    }
    EXPECT_TRUE(p.title_to_main_menu()) << p.diagnosis();
    seen.sent = p.session().transcript();
    for (int r = 0; r < kit::Screen::ROWS; r++)
        seen.cells.push_back(p.screen().text_at(0, r, kit::Screen::COLUMNS));
    EXPECT_TRUE(p.quit()) << p.diagnosis();
    EXPECT_EQ(0, p.wait_for_exit()) << p.diagnosis();
    seen.log = board.log();
    return seen;
}

TEST(GameTerminalSize, ALargerOrResizedTerminalGetsTheBytesOfAn80x24One) {
    const struct {
        Transport transport;
        int columns, rows;
        std::pair<int, int> resize;
        std::vector<std::string> logged;
    } cases[] = {
        // clang-format off
        {Transport::TELNET, 80, 25, {0, 0}, {"terminal size 80x25 (telnet NAWS)"}},
        {Transport::TELNET, 132, 50, {100, 40},
         {"terminal size 132x50 (telnet NAWS)",
          "terminal size 100x40 (telnet NAWS), changed during the session"}},
        {Transport::PTY, 132, 50, {90, 30},
         {"terminal size 132x50 (the terminal's window size)",
          "terminal size 90x30 (the terminal's window size), changed during the session"}},
        // clang-format on
    };
    const Seen telnet = play_to_main_screen(Transport::TELNET, 80, 24);
    const Seen pty = play_to_main_screen(Transport::PTY, 80, 24);
    EXPECT_EQ(std::vector<std::string>{"terminal size 80x24 (telnet NAWS)"},
              log_lines_with(telnet.log, "terminal size"));
    ASSERT_EQ(telnet.cells, pty.cells);
    ASSERT_NE(std::string::npos, telnet.cells[22].find("MESSAGES & PROMPTS"));
    for (const auto &c : cases) {
        std::string what = std::to_string(c.columns) + "x" + std::to_string(c.rows) +
                           (c.transport == Transport::PTY ? " pty" : " telnet");
        Seen seen = play_to_main_screen(c.transport, c.columns, c.rows, c.resize);
        const Seen &reference = c.transport == Transport::PTY ? pty : telnet;
        EXPECT_EQ(reference.sent, seen.sent) << what;
        EXPECT_EQ(reference.cells, seen.cells) << what;
        EXPECT_EQ(c.logged, log_lines_with(seen.log, "terminal size")) << what;
    }
}

const std::string SMALL_QUESTION = "Continue anyway (C) or quit (Q)? ";

std::string doordrop_ini(const std::string &terminal, const std::string &charset = "CP437") {
    return "[system]\r\nSYS_NAME=Kit Test BBS\r\nSYS_NODE_NUM=1\r\n[comm]\r\nCOMM_TYPE=telnet\r\n"
           "COMM_CHARSET=" +
           charset + "\r\n[terminal]\r\n" + terminal;
}

// A smaller terminal is asked before the sign-on, in plain lines of at most 40 columns;
// leaving saves nothing (the market of yesterday is not moved, the record not touched).
TEST(GameTerminalSize, ASmallerTerminalIsAskedFirstAndLeavingSavesNothing) {
    const struct {
        Transport transport;
        int columns, rows;
        bool naws, probe;
        std::vector<std::pair<std::string, std::string>> files;
        const char *measured, *logged;
        bool hang_up;   // instead of Q
        const char *end;
    } cases[] = {
        // clang-format off
        {Transport::TELNET, 60, 20, true, true, {}, "Your terminal is 60x20.",
         "terminal size 60x20 (telnet NAWS)", false, "left: the terminal is below 80x24"},
        {Transport::PTY, 79, 24, false, false, {}, "Your terminal is 79x24.",
         "terminal size 79x24 (the terminal's window size)", false,
         "left: the terminal is below 80x24"},
        {Transport::TELNET, 80, 24, false, false,
         {{"doordrop.ini", doordrop_ini("TERM_COLS=40\r\nTERM_ROWS=20\r\n")}},
         "Your terminal is 40x20.", "terminal size 40x20 (DOORDROP.INI)", false,
         "left: the terminal is below 80x24"},
        {Transport::TELNET, 60, 20, true, true, {}, "Your terminal is 60x20.",
         "terminal size 60x20 (telnet NAWS)", true, "ended at the terminal size question"},
        // clang-format on
    };
    for (const auto &c : cases) {
        Board board;
        std::string market = board.dir.read("market.dat"), players = board.dir.read("market.plr");
        kit::SessionOptions o = caller(board, c.transport, c.columns, c.rows);
        o.naws = c.naws;
        if (!c.probe)
            o.args.clear();
        o.node_files = c.files;
        Play p(o);
        ASSERT_TRUE(p.start());
        ASSERT_TRUE(p.await(SMALL_QUESTION)) << c.logged;
        int row = p.screen().find_row("This game needs");
        ASSERT_GE(row, 0) << p.diagnosis();
        EXPECT_EQ("This game needs a screen of 80x24.", p.screen().row(row)) << c.logged;
        EXPECT_EQ(c.measured, p.screen().row(row + 1)) << c.logged;
        EXPECT_EQ("Continue anyway (C) or quit (Q)?", p.screen().row(row + 3)) << c.logged;
        // plain text: nothing but CR LF between the lines, no colour, no positioning
        const std::string &sent = p.session().transcript();
        size_t from = sent.rfind("\r\n", sent.find("This game needs"));
        std::string question = sent.substr(from, sent.find(SMALL_QUESTION) - from);
        EXPECT_EQ(std::string::npos, question.find('\x1b')) << c.logged;
        p.type("x");   // any other key is no answer
        p.session().settle(200);
        EXPECT_FALSE(p.screen().contains("Remember to set your Num Lock key...")) << c.logged;
        if (c.hang_up)
            p.session().hang_up();
        else
            p.type("q");
        EXPECT_EQ(1, p.wait_for_exit()) << p.diagnosis();
        EXPECT_EQ(market, board.dir.read("market.dat")) << c.logged;
        EXPECT_EQ(players, board.dir.read("market.plr")) << c.logged;
        std::string log = board.log();
        std::vector<std::string> texts = game::log_texts(log);
        EXPECT_EQ(1, std::count(texts.begin(), texts.end(), std::string(c.logged))) << log;
        EXPECT_EQ(1u, log_lines_with(log, c.end).size()) << log;
        EXPECT_TRUE(log_lines_with(log, "daily step").empty()) << log;
    }
}

TEST(GameTerminalSize, ACallerWhoGoesOnPlaysAsBefore) {
    Board board;
    Play p(caller(board, Transport::TELNET, 70, 30));
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.await(SMALL_QUESTION));
    p.type("c");
    ASSERT_TRUE(p.await("Remember to set your Num Lock key...")) << p.diagnosis();
    p.type("\r");
    ASSERT_TRUE(p.after_sign_on_to_main_menu(true)) << p.diagnosis();
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(0, p.wait_for_exit());
    EXPECT_FALSE(log_lines_with(board.log(), "daily step").empty()) << board.log();
}

// What the line says beats a board file's figure; the board file's character set counts as
// --charset would, an explicit --charset beats it, and a damaged file is only logged.
TEST(GameTerminalSize, TheBoardsNewerDropFiles) {
    // clang-format off
    std::string junk = "1.0\r\n" + std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10) + "\r\n";
    // clang-format on
    const struct {
        std::vector<std::string> args;
        bool naws;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> logged;
        const char *charset;
    } cases[] = {
        // clang-format off
        {{"--charset", "auto"}, true,
         {{"DOORDROP.INI", doordrop_ini("TERM_COLS=40\r\nTERM_ROWS=20\r\n")}},
         {"terminal size 80x24 (telnet NAWS)"}, "character set: code page 437 (auto:"},
        {{}, false, {{"DOORDROP.INI", doordrop_ini("TERM_COLS=100\r\nTERM_ROWS=30\r\n", "UTF-8")}},
         {"charset utf8 from DOORDROP.INI", "terminal size 100x30 (DOORDROP.INI)"},
         "character set: UTF-8 (utf8: DOORDROP.INI)"},
        {{"--charset", "cp437"}, false,
         {{"DOORDROP.INI", doordrop_ini("TERM_COLS=100\r\nTERM_ROWS=30\r\n", "UTF-8")}},
         {"charset utf8 from DOORDROP.INI not used: the setting (--charset) says cp437"},
         "character set: code page 437 (cp437: setting)"},
        {{}, false, {{"BbsDev.Drp", junk}},
         {"ignored: line 2 holds a control byte"}, "character set: code page 437 (cp437: default)"},
        // clang-format on
    };
    for (const auto &c : cases) {
        Board board;
        kit::SessionOptions o = caller(board, Transport::TELNET, 80, 24);
        o.args = c.args;
        o.naws = c.naws;
        o.node_files = c.files;
        Play p(o);
        ASSERT_TRUE(p.start());
        ASSERT_TRUE(p.await("Remember to set your Num Lock key...")) << p.diagnosis();
        EXPECT_FALSE(p.screen().contains("This game needs"));
        p.session().hang_up();
        p.wait_for_exit();
        std::string log = board.log();
        for (const std::string &line : c.logged)
            EXPECT_EQ(1u, log_lines_with(log, line).size()) << line << "\n" << log;
        EXPECT_EQ(1u, log_lines_with(log, c.charset).size()) << log;
    }
}

}   // namespace
