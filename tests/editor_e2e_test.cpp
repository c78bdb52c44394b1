// The sysop editor in whole sessions at the sysop's console: the password, paging through the
// players, the holdings and company editors, the general trend and the company history, and
// what reaches market.dat and market.plr.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "tests/fixtures/game_fixture.h"
#include "tests/kit/bbs_session.h"

namespace {

using kit::BbsSession;
using kit::CommandLine;
using kit::Transport;

// The fifth line is the editor's password. WithoutAConfiguredPasswordTheEditorStaysClosed writes
// the same file without that line.
const char CONFIG[] = "Kit Test BBS\nmarket.doc\nmarket.bul\nSysop\nsecret\n";

// Every pause of the game (5 seconds for each refusal) runs ten times faster, dates staying
// as they are: the game's clocks, the one its pauses are measured on included, run faster
// under libfaketime. Without the library the sessions run at their own pace.
const char FAKETIME_LIBRARY[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// Returns the environment entries for the sped-up clock, or an empty list when the library cannot
// be read. options() uses that emptiness to choose the game's build, so the list must stay empty
// whenever nothing is preloaded.
std::vector<std::string> fast_clock() {
    if (access(FAKETIME_LIBRARY, R_OK) != 0) return {};
    const char *asan = std::getenv("ASAN_OPTIONS");
    // Options already set for AddressSanitizer are kept and joined with a colon: "detect_leaks=0"
    // becomes "detect_leaks=0:verify_asan_link_order=0". The added option is needed because a
    // preloaded library comes ahead of the sanitizer's runtime, which would otherwise stop the
    // program at its start.
    std::string asan_options = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
    return {std::string("LD_PRELOAD=") + FAKETIME_LIBRARY, "FAKETIME=+0 x10",
            "FAKETIME_NO_CACHE=1", "FAKETIME_DONT_FAKE_MONOTONIC=0",
            "ASAN_OPTIONS=" + asan_options + "verify_asan_link_order=0"};
}

// Appended to failed checks: what the caller saw last and what the game wrote to stderr.
std::string diagnosis(BbsSession &s) {
    return "screen:\n" + s.screen().dump() + "stderr: " + s.stderr_text();
}

// Low byte first, whatever the host's byte order: 556 is 0x022C and is stored as 2C 02.
void put16(std::string &out, int value) {
    out.push_back((char)(value & 0xff));
    out.push_back((char)((value >> 8) & 0xff));
}

// The same order over four bytes: 300 is 0x012C and becomes 2C 01 00 00.
void put32(std::string &out, long value) {
    for (int i = 0; i < 4; i++) out.push_back((char)((value >> (8 * i)) & 0xff));
}

// Reads back what put32 writes, starting with the highest byte. The cast to unsigned char matters:
// 400 is stored as 90 01 00 00, and a signed 0x90 would be extended with ones and spoil the upper
// bytes. The range is not checked here, so callers assert the size of the file first.
int32_t get32(const std::string &bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--) v = (v << 8) | (unsigned char)bytes[at + (size_t)i];
    return (int32_t)v;
}

// The 16-bit counterpart. The final cast makes values from 0x8000 upwards negative, as in a signed
// field. Here too the caller has to know that both bytes exist.
int16_t get16(const std::string &bytes, size_t at) {
    return (int16_t)((unsigned char)bytes[at] | ((unsigned char)bytes[at + 1] << 8));
}

// A stored player (556 bytes) who played yesterday and never traded, holding nothing.
std::string player_record(const std::string &name, long cash) {
    // The fields are appended in file order, so their widths decide the offsets: 32 + 12 + 4 + 4 +
    // 2 + 12 + 2 + 4 + 4 = 76 bytes come before the holdings, and 12 blocks of 40 bytes bring the
    // record to 556. Changing a width here also moves the offset used in the holdings test.
    std::string r;
    std::string field = name;
    // resize pads a short name with zero bytes and would cut a longer one, so the field takes 32
    // bytes in either case.
    field.resize(32, '\0');
    r += field;
    std::string played = game::today_text(1);
    played.resize(12, '\0');
    r += played;
    put32(r, 0);                      // reserved
    put32(r, 0);                      // time_used
    put16(r, 0);                      // calls_today
    std::string traded = "Jan 01 1900";
    traded.resize(12, '\0');
    r += traded;
    put16(r, 0);                      // graphics_mode
    // Net worth and cash get the same amount because the player holds no shares that could make
    // them differ.
    put32(r, cash);                   // net_worth
    put32(r, cash);
    // All holdings are zero: one 40-byte block for each of the 12 companies.
    r += std::string(12 * 40, '\0');
    return r;
}

// Offsets in market.dat.
constexpr size_t TREND_AT = 12;
// A 14-byte header is followed by the company records of 662 bytes, so company 0 starts at 14 and
// company 1 at 676. Twelve of them end at 14 + 12 * 662 = 7958, the file size the tests expect.
constexpr size_t company_at(int c) { return 14 + 662 * (size_t)c; }
// This offset and the next count from the start of a company's record, unlike TREND_AT, which
// counts from the start of the file.
constexpr size_t HISTORY_AT = 36;
constexpr size_t TOTAL_AT = 528;

// Gives each test a game directory with a configuration and three stored players, and helpers that
// drive the screens. The helpers wait for a known text before they type, since keys sent too early
// could reach the wrong prompt. A test usually goes through into_editor, choose and
// back_at_select, leaves with quit and then looks at the files.
class EditorSession : public ::testing::Test {
protected:
    // No market.dat is written here, so a test that reads it afterwards sees what the game itself
    // made and edited. A failed assertion in SetUp keeps the test body from running.
    void SetUp() override {
        ASSERT_FALSE(game_.path().empty());
        ASSERT_EQ(0, kit::write_file(game_.file("market.cfg"), CONFIG));
        ASSERT_EQ(0, kit::write_file(game_.file("market.plr"),
                                     player_record("ALICE", 100) + player_record("BOB", 200) +
                                         player_record("CAROL", 300)));
    }
    kit::SessionOptions options() {
        kit::SessionOptions o;
        // fast_clock is called once and its result decides both the environment and the program,
        // so the two cannot disagree.
        o.env = fast_clock();
        // The preloaded library needs the game's dynamically linked build.
        o.program = o.env.empty() ? kit::market_program() : kit::market_dynamic_program();
        // The sysop's console is a local session on a terminal, hence the PTY together with the
        // LOCAL command line.
        o.transport = Transport::PTY;
        o.command_line = CommandLine::LOCAL;
        o.game_dir = game_.path();
        return o;
    }
    // The console's sysop, new to the game, from the sign-on to the main menu.
    ::testing::AssertionResult to_main_menu(BbsSession &s) {
        if (s.start() != 0) return ::testing::AssertionFailure() << "not started";
        // Pairs of an expected text and its answer, in the order the game shows them. The graphics
        // mode is taken from a single key, while the function number needs ENTER after it.
        const char *steps[][2] = {
            {"Press [ENTER] to continue...", "\r"},
            {"Please select graphics mode (0-2):", "0"},
            {"Enter desired function (1-3):", "3\r"},
            {"Editor access granted...", "\r"},
            {"PRICE CHANGES SINCE YOU WERE LAST ON", "\r"},
        };
        for (auto &step : steps) {
            // The answer goes out after its text has shown. A missing step is reported by name,
            // which tells how far the sign-on got.
            if (!s.wait_for_text(step[0], 8000))
                return ::testing::AssertionFailure() << "no \"" << step[0] << "\"\n" << diagnosis(s);
            s.send(step[1]);
        }
        if (!s.wait_for_text("MAIN COMMAND MENU"))
            return ::testing::AssertionFailure() << "no main menu\n" << diagnosis(s);
        return ::testing::AssertionSuccess();
    }
    // Ctrl-E and a password; waits for the answer to show.
    ::testing::AssertionResult try_password(BbsSession &s, const std::string &password,
                                            const char *answer) {
        // Byte 5 is Ctrl-E, and it has to be sent from the main command menu.
        s.send("\x05");
        if (!s.wait_for_row(23, "Enter password:"))
            return ::testing::AssertionFailure() << "no password prompt\n" << diagnosis(s);
        s.send_line(password);
        // The expected answer is the caller's choice: a refusal, the abort message or the editor's
        // menu. One helper thus serves right and wrong passwords alike.
        if (!s.wait_for_text(answer, 5000))
            return ::testing::AssertionFailure() << "no \"" << answer << "\"\n" << diagnosis(s);
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult into_editor(BbsSession &s) {
        if (!to_main_menu(s)) return ::testing::AssertionFailure() << "no main menu";
        return try_password(s, "secret", "MAIN EDITOR MENU");
    }
    // Chooses the menu item on `row` (the marker starts on `from`): moves with the keypad keys.
    void choose(BbsSession &s, int from, int row) {
        // "2" moves the marker down and "8" moves it up, one row per key: from 16 to 19 sends
        // "222" and ENTER, from 19 to 17 sends "88" and ENTER, and equal rows send ENTER alone.
        // The screen is not consulted, so `from` must be the row the marker is really on. The
        // menus keep the marker on the item chosen last, which is why later calls start from that
        // row.
        std::string keys;
        for (int r = from; r < row; r++) keys += "2";
        for (int r = from; r > row; r--) keys += "8";
        s.send(keys + "\r");
    }
    // Waits for the prompt line to read text (after a refusal, for the menu's prompt again).
    bool prompt_is(BbsSession &s, const std::string &text, int timeout_ms = 5000) {
        // Screen rows start with two blanks and lose their trailing ones, so "Enter new options
        // count: " is compared as "  Enter new options count:". An empty text leaves an empty
        // line, which matches a blank row.
        std::string line = "  " + text;
        line.erase(line.find_last_not_of(' ') + 1);   // rows come without trailing blanks
        // The whole row is compared, so a prompt with an answer already typed behind it, or a
        // longer message, does not match.
        return s.wait_until([&] { return s.screen().row(23) == line; }, timeout_ms);
    }
    // A refusal takes the place of this prompt for the length of its pause. Waiting for it before
    // the next choice keeps keys from being sent during the pause.
    bool back_at_select(BbsSession &s) { return prompt_is(s, "Select edit function..."); }
    // From the main command menu: quit, through the summary, to the end of the process.
    int quit(BbsSession &s) {
        // Works from the main command menu alone. The negative results are the test's own and tell
        // where it stuck: -2 for no confirmation question, -3 for no closing prompt after the
        // summary. Otherwise the result is that of wait_for_exit, and 0 is what the tests expect.
        s.send_key(kit::Key::END);
        s.send_enter();
        if (!s.wait_for_text("Sure you want to quit (Y/[N]):")) return -2;
        s.send_line("y");
        if (!s.wait_for_text("Press [ENTER] to exit...", 8000)) return -3;
        s.send_enter();
        return s.wait_for_exit(8000);
    }
    // Reads the file as it is at the moment of the call, so the tests call it after quit, when the
    // session has ended.
    std::string market_file() { return kit::read_file(game_.file("market.dat")); }

    // googletest builds a new fixture object for each test, so no test sees the files of another.
    kit::TempDir game_{"vtx-editor"};
};

// --- the password

TEST_F(EditorSession, TheRightPasswordClearsTheCountOfWrongOnes) {
    BbsSession s(options());
    ASSERT_TRUE(to_main_menu(s));
    ASSERT_TRUE(try_password(s, "wrong", "Wrong password.  Access Denied!"));
    // The menu's own prompt must be back on row 23 before the next Ctrl-E.
    ASSERT_TRUE(s.wait_for_row(23, "Current cash:")) << diagnosis(s);
    ASSERT_TRUE(try_password(s, "Secret", "Wrong password.  Access Denied!"));   // case counts
    ASSERT_TRUE(s.wait_for_row(23, "Current cash:")) << diagnosis(s);
    // This is the third attempt. Two wrong ones do not lock the editor yet, and a right one is
    // still accepted.
    ASSERT_TRUE(try_password(s, "secret", "MAIN EDITOR MENU"));
    // The typed password must not be echoed.
    EXPECT_FALSE(s.screen().contains("secret")) << diagnosis(s);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    choose(s, 16, 19);                                        // Exit Editor
    ASSERT_TRUE(s.wait_for_text("MAIN COMMAND MENU")) << diagnosis(s);
    // two more wrong ones: with the count cleared the session goes on
    for (int i = 0; i < 2; i++) {
        // If the right password had not cleared the count, the first of these would be the third
        // wrong one and would end the game, as in ThreeWrongPasswordsEndThePlayedSession.
        ASSERT_TRUE(s.wait_for_row(23, "Current cash:")) << diagnosis(s);
        ASSERT_TRUE(try_password(s, "guess", "Wrong password.  Access Denied!"));
    }
    // The prompt comes back after the second refusal too, which shows that the session was not
    // aborted.
    ASSERT_TRUE(s.wait_for_row(23, "Current cash:", 5000)) << diagnosis(s);
    EXPECT_FALSE(s.screen().contains("Too many attempts"));
    EXPECT_EQ(0, quit(s)) << diagnosis(s);
    std::string log = kit::read_file(game_.file("market.err"));
    size_t count = 0;
    // The search resumes one character after the last hit, so each log entry is counted once.
    for (size_t at = log.find("->Unauthorized attempt to enter editor!"); at != std::string::npos;
         at = log.find("->Unauthorized attempt to enter editor!", at + 1))
        count++;
    // Two refusals before the right password and two after it: clearing the count leaves the log
    // entries in place.
    EXPECT_EQ(4u, count) << log;
    EXPECT_EQ(std::string::npos, log.find("secret"));
}

TEST_F(EditorSession, ThreeWrongPasswordsEndThePlayedSession) {
    BbsSession s(options());
    ASSERT_TRUE(to_main_menu(s));
    for (int i = 0; i < 2; i++) {
        ASSERT_TRUE(try_password(s, "wrong", "Wrong password.  Access Denied!"));
        ASSERT_TRUE(s.wait_for_row(23, "Current cash:", 5000)) << diagnosis(s);
    }
    // The third wrong password in a row gives another message than the first two, so the helper
    // waits for that one.
    ASSERT_TRUE(try_password(s, "wrong", "Too many attempts, aborting game!"));
    ASSERT_TRUE(s.wait_for_text("Press [ENTER] to exit...", 8000)) << diagnosis(s);
    s.send_enter();
    // The abort still goes through the closing prompt and ends with exit code 0, like an ordinary
    // quit.
    EXPECT_EQ(0, s.wait_for_exit(8000)) << diagnosis(s);
    // a played session: the new player was saved
    EXPECT_EQ(4u * 556, kit::read_file(game_.file("market.plr")).size());
}

TEST_F(EditorSession, WithoutAConfiguredPasswordTheEditorStaysClosed) {
    // Replaces the file from SetUp before the session starts, leaving out the fifth line.
    ASSERT_EQ(0, kit::write_file(game_.file("market.cfg"), "Kit Test BBS\nmarket.doc\nmarket.bul\nSysop\n"));
    BbsSession s(options());
    ASSERT_TRUE(to_main_menu(s));
    ASSERT_TRUE(try_password(s, "secret", "Wrong password.  Access Denied!"));
    ASSERT_TRUE(s.wait_for_row(23, "Current cash:", 5000)) << diagnosis(s);
    // An empty entry is the case that matters most here: a plain comparison would find it equal to
    // a password that was never set.
    ASSERT_TRUE(try_password(s, "", "Wrong password.  Access Denied!"));
    ASSERT_TRUE(s.wait_for_row(23, "Current cash:", 5000)) << diagnosis(s);
    EXPECT_FALSE(s.screen().contains("MAIN EDITOR MENU"));
    EXPECT_EQ(0, quit(s)) << diagnosis(s);
}

// --- players

TEST_F(EditorSession, PagingThroughThePlayersAndPastBothEnds) {
    BbsSession s(options());
    ASSERT_TRUE(into_editor(s));
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    s.send_enter();                                           // Edit Players
    // The marker starts on Edit Players, so ENTER alone opened the editor, and it shows the first
    // stored player.
    ASSERT_TRUE(s.wait_for_row(2, "    Player name     : ALICE")) << diagnosis(s);
    EXPECT_EQ(14, s.screen().find_row("PLAYER EDIT MENU"));
    EXPECT_EQ("==>", s.screen().text_at(60, 2, 3));
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);

    s.send_key(kit::Key::PGUP);
    // Paging back from the first player is refused with a message on the prompt line.
    ASSERT_TRUE(prompt_is(s, "Beginning of file encountered!")) << diagnosis(s);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    // The refusal leaves the first player on the screen.
    EXPECT_TRUE(s.screen().row(2).find("ALICE") != std::string::npos);

    const char *names[] = {"BOB", "CAROL"};
    const char *cash[] = {"$200.00", "$300.00"};
    for (int i = 0; i < 2; i++) {
        s.send_key(kit::Key::PGDN);
        ASSERT_TRUE(s.wait_for_row(2, std::string("    Player name     : ") + names[i])) << diagnosis(s);
        // Row 11 shows the cash, so the name and the amount are checked to come from the same
        // record: 200 for BOB and 300 for CAROL.
        EXPECT_NE(std::string::npos, s.screen().row(11).find(cash[i])) << diagnosis(s);
    }
    // the caller, new this session, after the stored players: the session's own record
    s.send("3");
    // "3" is the keypad's key for paging down, as "9" further on is for paging up. The test waits
    // for CAROL to go instead of for a certain name, and then knows the new player by the starting
    // cash of $2000.00.
    ASSERT_TRUE(s.wait_until([&] { return s.screen().row(2).find("CAROL") == std::string::npos; }))
        << diagnosis(s);
    EXPECT_NE(std::string::npos, s.screen().row(11).find("$2000.00")) << diagnosis(s);
    s.send_key(kit::Key::PGDN);
    ASSERT_TRUE(prompt_is(s, "End of file encountered!")) << diagnosis(s);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    // Paging past the last record leaves the caller's own record in view.
    EXPECT_NE(std::string::npos, s.screen().row(11).find("$2000.00")) << diagnosis(s);
    // From the caller's record, paging back returns to the last player in the file.
    s.send("9");
    ASSERT_TRUE(s.wait_for_row(2, "    Player name     : CAROL")) << diagnosis(s);

    // From row 15 to row 21 this sends "2" six times and then ENTER.
    choose(s, 15, 21);                                        // Exit editor
    ASSERT_TRUE(s.wait_for_text("MAIN EDITOR MENU")) << diagnosis(s);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    choose(s, 16, 19);                                        // Exit Editor
    ASSERT_TRUE(s.wait_for_text("MAIN COMMAND MENU")) << diagnosis(s);
    EXPECT_EQ(0, quit(s)) << diagnosis(s);
}

TEST_F(EditorSession, TheHoldingsEditorRefusesKindsTheCompanyDoesNotTrade) {
    BbsSession s(options());
    ASSERT_TRUE(into_editor(s));
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    s.send_enter();                                           // Edit Players: ALICE
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    choose(s, 15, 19);                                        // Stocks holdings, company IGM
    ASSERT_TRUE(s.wait_for_text("Player money")) << diagnosis(s);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    choose(s, 15, 16);                                        // Options
    ASSERT_TRUE(prompt_is(s, "Error - That company does not offer options!")) << diagnosis(s);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    // The refused choice left the marker on row 16, so the next move starts there and not at the
    // top of the menu.
    choose(s, 16, 19);                                        // Bonds
    ASSERT_TRUE(prompt_is(s, "Error - That company does not offer bonds!")) << diagnosis(s);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    // The transcript holds the output of the whole session, so this also rules out a count prompt
    // that was shown for a moment and then replaced by the refusal.
    EXPECT_EQ(std::string::npos, s.transcript().find("Enter new options count"));
    // Bonds was chosen last, so the marker has to go up two rows, from 19 to 17.
    choose(s, 19, 17);                                        // Common stock: it is traded
    ASSERT_TRUE(prompt_is(s, "Enter new common shares count: ")) << diagnosis(s);
    s.send_line("55");
    ASSERT_TRUE(prompt_is(s, "Enter new short shares count: ")) << diagnosis(s);
    // Empty answers step past the two questions about short shares.
    s.send_enter();
    ASSERT_TRUE(prompt_is(s, "Enter new short shares price: ")) << diagnosis(s);
    s.send_enter();
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    // The new count stands right-aligned in a field of seven columns.
    EXPECT_EQ("     55", s.screen().text_at(21, 7, 7));
    choose(s, 17, 21);                                        // Exit editor (holdings)
    ASSERT_TRUE(s.wait_for_text("[ ] Player name")) << diagnosis(s);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    // The player menu still has its marker on row 19, where the holdings editor was opened.
    choose(s, 19, 21);                                        // Exit editor: ALICE is written
    ASSERT_TRUE(s.wait_for_text("MAIN EDITOR MENU")) << diagnosis(s);
    std::string players = kit::read_file(game_.file("market.plr"));
    // Read while the session is still running: the edited player is already in the file, but the
    // caller's own record is not, so there are still three records.
    ASSERT_EQ(3u * 556, players.size());
    // ALICE is the first record, so this is byte 98 of the file: 76 bytes before the holdings and
    // 22 into the block of the first company.
    EXPECT_EQ(55, get32(players, 76 + 18 + 4));               // ALICE's common shares of IGM
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    choose(s, 16, 19);
    ASSERT_TRUE(s.wait_for_text("MAIN COMMAND MENU")) << diagnosis(s);
    EXPECT_EQ(0, quit(s)) << diagnosis(s);
}

// --- companies

TEST_F(EditorSession, AStocksEditGivesAKindATotalThatReachesTheMarketFile) {
    BbsSession s(options());
    ASSERT_TRUE(into_editor(s));
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    choose(s, 16, 17);                                        // Edit Companies: IGM
    ASSERT_TRUE(s.wait_for_text("COMPANY EDIT MENU")) << diagnosis(s);
    // Before the edit the company has no options, the state in which the holdings test gets its
    // refusal.
    EXPECT_EQ("    Options        : Not traded", s.screen().text_at(0, 6, 31));
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    choose(s, 16, 18);                                        // Company Stock
    ASSERT_TRUE(s.wait_for_text("COMPANY STOCKS MENU")) << diagnosis(s);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    s.send_enter();                                           // Options
    // Answers and prompts are paired by index and must stay in the order the editor asks. The six
    // values differ, so a value that lands in the wrong field shows up in the checks.
    const char *answers[] = {"500", "400", "12", "10", "150", "3"};
    const char *prompts[] = {"Enter new options total: ", "Enter new available options count: ",
                             "Enter new options current price: ", "Enter new options initial price: ",
                             "Enter new option conversion price: ",
                             "Enter new options trend (0=bear - 9=bull): "};
    for (int i = 0; i < 6; i++) {
        // The next prompt has to appear before its answer is sent, which also proves that the
        // previous answer was accepted.
        ASSERT_TRUE(prompt_is(s, prompts[i])) << diagnosis(s);
        s.send_line(answers[i]);
    }
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    // One row holds the total, the available count, the current and the initial price and the
    // trend. The conversion price is shown apart, on row 11.
    EXPECT_EQ("    500      400  $  12.00  $  10.00            3 - Mixed",
              s.screen().text_at(21, 6, 57)) << diagnosis(s);
    EXPECT_EQ("$ 150.00", s.screen().text_at(30, 11, 8));
    choose(s, 15, 20);                                        // Exit editor (stocks)
    ASSERT_TRUE(s.wait_for_text("COMPANY EDIT MENU")) << diagnosis(s);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    choose(s, 18, 20);                                        // Exit editor (companies)
    ASSERT_TRUE(s.wait_for_text("MAIN EDITOR MENU")) << diagnosis(s);

    // the holdings editor now takes options of the company
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    // The marker is still on Edit Companies, row 17, so Edit Players is one row up.
    choose(s, 17, 16);                                        // Edit Players
    ASSERT_TRUE(s.wait_for_row(2, "    Player name     : ALICE")) << diagnosis(s);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    choose(s, 15, 19);
    ASSERT_TRUE(s.wait_for_text("Player money")) << diagnosis(s);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    choose(s, 15, 16);                                        // Options
    // The same choice was refused in the holdings test. The total of 500 entered above is what
    // makes the company offer options now.
    ASSERT_TRUE(prompt_is(s, "Enter new options count: ")) << diagnosis(s);
    s.send_enter();
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    // Leaves the holdings editor. The next choice starts from row 19 again, because it belongs to
    // the player menu one level up.
    choose(s, 16, 21);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    choose(s, 19, 21);
    ASSERT_TRUE(s.wait_for_text("MAIN EDITOR MENU")) << diagnosis(s);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    choose(s, 16, 19);
    ASSERT_TRUE(s.wait_for_text("MAIN COMMAND MENU")) << diagnosis(s);
    EXPECT_EQ(0, quit(s)) << diagnosis(s);

    std::string market = market_file();
    // The size is checked first because the reads below do not check their offsets.
    ASSERT_EQ(7958u, market.size());
    const size_t igm = company_at(0);
    // The first company starts at byte 14, so its options total is at 14 + 528 = 542 and the
    // available count 16 bytes further, at 558.
    EXPECT_EQ(500, get32(market, igm + TOTAL_AT));            // options total
    EXPECT_EQ(400, get32(market, igm + TOTAL_AT + 16));       // options available
    // The file keeps the initial price ahead of today's, while the editor asks for the current
    // price first. With 10 and 12 a mix-up of the two would be seen.
    EXPECT_EQ(10, get16(market, igm + 560));                  // options initial price
    EXPECT_EQ(12, get16(market, igm + 568));                  // options price today
    EXPECT_EQ(3, get16(market, igm + 648));                   // options trend
    EXPECT_EQ(150, get16(market, igm + 656));                 // conversion price
}

TEST_F(EditorSession, TheGeneralTrendEditReachesTheMarketFile) {
    BbsSession s(options());
    ASSERT_TRUE(into_editor(s));
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    choose(s, 16, 17);                                        // Edit Companies
    ASSERT_TRUE(s.wait_for_text("COMPANY EDIT MENU")) << diagnosis(s);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    // General Trend is the item the marker starts on.
    s.send_enter();                                           // General Trend
    // The trend of a newly made market is not known to the test, so it looks for the fixed
    // beginning of the line, at column 2 behind the two blanks, and then for the text after the
    // number.
    ASSERT_TRUE(s.wait_until([&] { return s.screen().row(23).find("Current trend is ") == 2; }))
        << diagnosis(s);
    EXPECT_NE(std::string::npos,
              s.screen().row(23).find(", Enter new general trend (0=bear - 9=bull):"));
    // 10 is the first value above the allowed range of 0 to 9.
    s.send_line("10");
    ASSERT_TRUE(prompt_is(s, "Error - Trend must be between 0 and 9!")) << diagnosis(s);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    s.send_enter();
    ASSERT_TRUE(s.wait_until([&] { return s.screen().row(23).find("Current trend is ") == 2; }))
        << diagnosis(s);
    s.send_line("8");
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    s.send_enter();
    // Opening the question once more shows the stored value, so 8 is known to have been taken
    // before the file is looked at.
    ASSERT_TRUE(prompt_is(s, "Current trend is 8, Enter new general trend (0=bear - 9=bull): "))
        << diagnosis(s);
    // An empty answer keeps the trend: the file still has 8 at the end.
    s.send_enter();
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    choose(s, 16, 20);
    ASSERT_TRUE(s.wait_for_text("MAIN EDITOR MENU")) << diagnosis(s);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    choose(s, 17, 19);
    ASSERT_TRUE(s.wait_for_text("MAIN COMMAND MENU")) << diagnosis(s);
    EXPECT_EQ(0, quit(s)) << diagnosis(s);
    std::string market = market_file();
    ASSERT_EQ(7958u, market.size());
    // The trend belongs to the whole market, so its offset is used without company_at.
    EXPECT_EQ(8, get16(market, TREND_AT));
}

TEST_F(EditorSession, AHistoryEditSavedAndAnotherAborted) {
    BbsSession s(options());
    ASSERT_TRUE(into_editor(s));
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    choose(s, 16, 17);                                        // Edit Companies: IGM
    ASSERT_TRUE(s.wait_for_text("COMPANY EDIT MENU")) << diagnosis(s);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    choose(s, 16, 17);                                        // Company Profile
    ASSERT_TRUE(s.wait_for_text("COMPANY PROFILE MENU")) << diagnosis(s);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    choose(s, 15, 18);                                        // Company History
    ASSERT_TRUE(s.wait_for_text("COMPANY PROFILE EDIT")) << diagnosis(s);
    ASSERT_TRUE(s.wait_for_row(23, "  REPLACE MODE")) << diagnosis(s);
    EXPECT_EQ("  International Gumball Machines", s.screen().row(15));
    EXPECT_EQ("  This is one of our countries oldest and most respected companies.",
              s.screen().row(16));
    // "Ours" over "This"; an arrow key is dropped; line 2 deleted; typed in front of line 2
    s.send("Ours" + kit::key_bytes(kit::Key::RIGHT) + "\x0a\x0a\x02" + "\x19" + "\x06" + "New: ");
    // INSERT MODE shows that the keys up to byte 6 have been handled. In replace mode "New: "
    // would overwrite the start of the line instead of pushing it to the right.
    ASSERT_TRUE(s.wait_for_row(23, "  INSERT MODE")) << diagnosis(s);
    // Byte 0x1a, Ctrl-Z, asks whether to save. Input is handled in order, so "New: " is in the
    // text by then.
    s.send("\x1a");
    ASSERT_TRUE(s.wait_for_row(23, "  Save edit (Y/[N]):")) << diagnosis(s);
    // The default is N, so the answer has to be given. It is a small letter here and a capital in
    // the abort below, and both are accepted.
    s.send_line("y");
    ASSERT_TRUE(s.wait_for_text("COMPANY PROFILE MENU")) << diagnosis(s);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    choose(s, 18, 20);                                        // Exit editor (profile)
    ASSERT_TRUE(s.wait_for_text("COMPANY EDIT MENU")) << diagnosis(s);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);

    // LST: edited, then aborted
    s.send_key(kit::Key::PGDN);
    ASSERT_TRUE(s.wait_for_text("Lunar Shuttle Technologies")) << diagnosis(s);
    // The marker is already on Company Profile from the first visit, so equal rows send ENTER
    // alone.
    choose(s, 17, 17);                                        // Company Profile
    ASSERT_TRUE(s.wait_for_text("COMPANY PROFILE MENU")) << diagnosis(s);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    choose(s, 15, 18);
    ASSERT_TRUE(s.wait_for_row(23, "  REPLACE MODE")) << diagnosis(s);
    // Typed text and two deleted lines make sure there is something to lose when the edit is
    // aborted.
    s.send("XXXX\x19\x19");
    // Byte 0x11, Ctrl-Q, leaves the editor without saving, after a question of its own.
    s.send("\x11");
    ASSERT_TRUE(s.wait_for_row(23, "  Abort edit (Y/[N]):")) << diagnosis(s);
    s.send_line("Y");
    ASSERT_TRUE(s.wait_for_text("COMPANY PROFILE MENU")) << diagnosis(s);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    choose(s, 18, 20);
    ASSERT_TRUE(s.wait_for_text("COMPANY EDIT MENU")) << diagnosis(s);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    choose(s, 17, 20);
    ASSERT_TRUE(s.wait_for_text("MAIN EDITOR MENU")) << diagnosis(s);
    ASSERT_TRUE(back_at_select(s)) << diagnosis(s);
    choose(s, 17, 19);
    ASSERT_TRUE(s.wait_for_text("MAIN COMMAND MENU")) << diagnosis(s);
    EXPECT_EQ(0, quit(s)) << diagnosis(s);

    std::string market = market_file();
    ASSERT_EQ(7958u, market.size());
    auto line = [&](int company, int i) {
        return std::string(market.c_str() + company_at(company) + HISTORY_AT + 80 * (size_t)i);
    };
    // "Ours" is as long as "This", so replacing it leaves the rest of the line where it was.
    EXPECT_EQ("Ours is one of our countries oldest and most respected companies.", line(0, 0));
    EXPECT_EQ("New: is known for it's stablity and it long term growth potential. The",
              line(0, 2));
    EXPECT_EQ("company offers both common and preferred shares.  Shares in this", line(0, 3));
    EXPECT_EQ("", line(0, 5));
    // The first and the sixth line of the second company are unchanged: neither the typed X's nor
    // the deletions reached the file.
    EXPECT_EQ("This company is a relative new commer to the exchange, but has", line(1, 0));
    EXPECT_EQ("common and preferred shares.", line(1, 5));
}

}  // namespace
