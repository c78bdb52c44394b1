// Whole sessions of the game, started as a board or the sysop starts it and played as a
// caller plays it, read off an 80x24 terminal.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "tests/kit/bbs_session.h"

namespace {

using kit::BbsSession;
using kit::CommandLine;
using kit::Transport;

std::string diagnosis(BbsSession &s) {
    return "screen:\n" + s.screen().dump() + "stderr: " + s.stderr_text();
}

// Today as the game writes dates ("Mar 05 2005"), English whatever the locale.
std::string today_text() {
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char text[16];
    snprintf(text, sizeof text, "%s %02d %04d", months[local.tm_mon], local.tm_mday,
             local.tm_year + 1900);
    return text;
}

void put16(std::string &out, int value) {
    out.push_back((char)(value & 0xff));
    out.push_back((char)((value >> 8) & 0xff));
}

void put32(std::string &out, long value) {
    for (int i = 0; i < 4; i++)
        out.push_back((char)((value >> (8 * i)) & 0xff));
}

// One stored player record (556 bytes): a name, the day of the last session and of the last
// trade, cash, nothing held.
std::string player_record(const std::string &name, const std::string &last_traded, long cash) {
    std::string r;
    std::string field = name;
    field.resize(32, '\0');
    r += field;
    std::string played = last_traded;
    played.resize(12, '\0');
    r += played;                      // last_played
    put32(r, 0);                      // reserved
    put32(r, 0);                      // time_used
    put16(r, 0);                      // calls_today
    std::string traded = last_traded;
    traded.resize(12, '\0');
    r += traded;
    put16(r, 0);                      // graphics_mode
    put32(r, 5000);                   // net_worth
    put32(r, cash);
    r += std::string(12 * 40, '\0');  // holdings
    return r;
}

// A market.tim whose lowest class needs access level 50.
std::string time_controls_needing_level_50() {
    std::string t;
    put32(t, 8 * 3600);
    put32(t, 22 * 3600);
    for (int c = 0; c < 8; c++) put16(t, 50 + c);    // level
    for (int c = 0; c < 8; c++) put16(t, 60);        // day_time
    for (int c = 0; c < 8; c++) put16(t, 0);         // day_calls
    for (int c = 0; c < 8; c++) put16(t, 0);         // wait
    for (int p = 0; p < 8; p++) {
        put32(t, 0);
        for (int c = 0; c < 8; c++) put16(t, 30);
    }
    return t;
}

bool file_there(const std::string &path) {
    bool ok = false;
    kit::read_file(path, &ok);
    return ok;
}

class GameSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(game_.path().empty());
        ASSERT_EQ(0, kit::write_file(game_.file("market.cfg"),
                                     "Kit Test BBS\nmarket.doc\nmarket.bul\nSysop\nsecret\n"));
    }
    kit::SessionOptions options(Transport transport, CommandLine line) {
        kit::SessionOptions o;
        o.program = kit::market_program();
        o.transport = transport;
        o.command_line = line;
        o.game_dir = game_.path();
        o.caller.name = "Jane Trader";
        return o;
    }
    kit::TempDir game_{"vtx-game"};
};

TEST_F(GameSession, ANewLocalPlayerFromSignOnToQuit) {
    BbsSession s(options(Transport::PTY, CommandLine::LOCAL));
    ASSERT_EQ(0, s.start());
    ASSERT_TRUE(s.wait_for_text("The Vantrelium Stock Exchange", 5000)) << diagnosis(s);
    ASSERT_TRUE(s.wait_for_text("Press [ENTER] to continue...")) << diagnosis(s);
    s.send_enter();

    // first run: the market is made, then the new player picks a graphics mode
    ASSERT_TRUE(s.wait_for_text("Please select graphics mode (0-2):", 5000)) << diagnosis(s);
    s.send("0");
    ASSERT_TRUE(s.wait_for_text("Enter desired function (1-3):")) << diagnosis(s);
    s.send_line("3");
    ASSERT_TRUE(s.wait_for_text("Editor access granted...")) << diagnosis(s);
    s.send_enter();
    ASSERT_TRUE(s.wait_for_text("PRICE CHANGES SINCE YOU WERE LAST ON")) << diagnosis(s);
    s.send_enter();

    ASSERT_TRUE(s.wait_for_text("MAIN COMMAND MENU")) << diagnosis(s);
    ASSERT_TRUE(s.wait_for_row(23, "Current cash: $2000")) << diagnosis(s);
    s.send_key(kit::Key::END);
    s.send_enter();
    ASSERT_TRUE(s.wait_for_text("Sure you want to quit (Y/[N]):")) << diagnosis(s);
    s.send_line("y");
    ASSERT_TRUE(s.wait_for_text("SCORING SUMMARY")) << diagnosis(s);
    ASSERT_TRUE(s.wait_for_text("Press [ENTER] to exit...")) << diagnosis(s);
    s.send_enter();
    EXPECT_EQ(0, s.wait_for_exit(5000)) << diagnosis(s);
    EXPECT_FALSE(s.screen().contains("Returning to"));

    EXPECT_EQ(7958u, kit::read_file(game_.file("market.dat")).size());
    std::string players = kit::read_file(game_.file("market.plr"));
    EXPECT_EQ(556u, players.size());
    EXPECT_FALSE(file_there(game_.file("market.bul")));   // local sessions write no bulletin
    // a missing new-player text is only logged
    EXPECT_NE(std::string::npos, kit::read_file(game_.file("market.err")).find("Error [39]"));
}

TEST_F(GameSession, ACallerWhoTradedTodayIsRefusedAndNothingIsSaved) {
    std::string record = player_record("JANE TRADER", today_text(), 1234);
    ASSERT_EQ(0, kit::write_file(game_.file("market.plr"), record));
    BbsSession s(options(Transport::TELNET, CommandLine::BOARD));
    ASSERT_EQ(0, s.start());
    ASSERT_TRUE(s.wait_for_text("Press [ENTER] to continue...", 5000)) << diagnosis(s);
    s.send_enter();
    ASSERT_TRUE(s.wait_for_text("You have already traded stocks today.", 8000)) << diagnosis(s);
    ASSERT_TRUE(s.wait_for_text("Press [ENTER] to continue...")) << diagnosis(s);
    s.send_enter();
    ASSERT_TRUE(s.wait_for_text("Returning to Kit Test BBS....", 5000)) << diagnosis(s);
    EXPECT_EQ(1, s.wait_for_exit(5000)) << diagnosis(s);
    EXPECT_EQ(record, kit::read_file(game_.file("market.plr")));
}

TEST_F(GameSession, ARefusalByTheTimeControlsStaysReadable) {
    ASSERT_EQ(0, kit::write_file(game_.file("market.tim"), time_controls_needing_level_50()));
    kit::SessionOptions o = options(Transport::TELNET, CommandLine::BOARD);
    o.caller.access_level = 10;
    BbsSession s(o);
    ASSERT_EQ(0, s.start());
    ASSERT_TRUE(s.wait_for_text("Press [ENTER] to continue...", 5000)) << diagnosis(s);
    s.send_enter();
    const std::string reason = "        You do not have the access level to play this game.\r\n";
    ASSERT_TRUE(s.wait_for_output(reason, 0, 8000)) << diagnosis(s);
    size_t shown = s.transcript().find(reason);
    // the reason stays on the screen for a while before the goodbye clears it
    s.pause(3000);
    EXPECT_EQ(std::string::npos, s.transcript().find("Returning to", shown)) << diagnosis(s);
    EXPECT_EQ(1, s.wait_for_exit(8000)) << diagnosis(s);
}

TEST_F(GameSession, AHangUpInTheMainMenuSavesThePlayer) {
    ASSERT_EQ(0, kit::write_file(game_.file("market.new"), "Welcome!\r\n"));
    BbsSession s(options(Transport::TELNET, CommandLine::BOARD));
    ASSERT_EQ(0, s.start());
    ASSERT_TRUE(s.wait_for_text("Press [ENTER] to continue...", 5000)) << diagnosis(s);
    s.send_enter();
    ASSERT_TRUE(s.wait_for_text("Please select graphics mode (0-2):", 8000)) << diagnosis(s);
    s.send("1");
    ASSERT_TRUE(s.wait_for_text("Welcome!")) << diagnosis(s);
    s.send_enter();
    ASSERT_TRUE(s.wait_for_text("Enter desired function (1-3):")) << diagnosis(s);
    s.send_line("3");
    ASSERT_TRUE(s.wait_for_text("Press [ENTER] to continue...")) << diagnosis(s);
    s.send_enter();
    ASSERT_TRUE(s.wait_for_text("PRICE CHANGES SINCE YOU WERE LAST ON")) << diagnosis(s);
    s.send_enter();
    ASSERT_TRUE(s.wait_for_text("MAIN COMMAND MENU")) << diagnosis(s);
    s.hang_up();
    EXPECT_EQ(0, s.wait_for_exit(10000));
    // the carrier-loss message stays 3 seconds; the saves after it are quick
    EXPECT_LT(s.hangup_to_exit_us(), 4500000L);
    std::string players = kit::read_file(game_.file("market.plr"));
    ASSERT_EQ(556u, players.size());
    EXPECT_EQ(0, players.compare(0, 11, "Jane Trader"));
    EXPECT_EQ(1, players[66]);   // the graphics mode chosen
    EXPECT_TRUE(file_there(game_.file("market.bul")));
}

}  // namespace
