// The menu loop, the selections built on it, the prompt line and the session-event messages.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "common/test_temp_dir.h"
#include "door/opendoor.h"
#include "market/screens/menu_loop.h"
#include "market/screens/menus.h"
#include "market/screens/prompt_line.h"
#include "market/screens/screen_test_support.h"
#include "market/screens/section_bar.h"
#include "market/screens/selections.h"
#include "market/screens/session_events.h"
#include "market/terminal/terminal.h"

namespace {

using MenuLoop = ScreenTest;

// Death tests: the routine under test must end the session (status 0) and never come back.
// What the caller saw is written to standard error when the process exits, so the message
// can be matched.
void dump_output_at_exit() {
    std::string out = door_test_output();
    std::fwrite(out.data(), 1, out.size(), stderr);
}

// The exit handler is registered inside the child process, so only its output is dumped. If the
// statement returns, _Exit(3) skips the handler and leaves a status other than 0, which fails the
// test. The message is a regular expression, hence the escaped dots in some callers.
#define EXPECT_SESSION_ENDS(statement, message)                                     \
    EXPECT_EXIT(                                                                    \
        {                                                                           \
            std::atexit(dump_output_at_exit);                                       \
            statement;                                                              \
            std::fputs("returned to the caller", stderr);                           \
            std::_Exit(3);                                                          \
        },                                                                          \
        ::testing::ExitedWithCode(0), message)

// Each test in a fresh directory: the session end saves into the working directory.
class MenuLoopDeath : public ScreenTest {
protected:
    // The old directory is read before the change, because TearDown needs it to get back.
    void SetUp() override {
        ScreenTest::SetUp();
        std::string pattern = make_test_dir("vtx_screens_");
        ASSERT_FALSE(pattern.empty());
        dir_ = pattern;
        ASSERT_TRUE(getcwd(old_dir_, sizeof old_dir_) != nullptr);
        ASSERT_EQ(0, chdir(dir_.c_str()));
        // The threadsafe style starts the test binary again for the death statement and runs the
        // test up to it, so the set-up and the calls before the statement are repeated in the
        // child.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    void TearDown() override {
        ScreenTest::TearDown();
        // Leaves the directory before it is removed, so the following tests do not run in a
        // deleted working directory.
        EXPECT_EQ(0, chdir(old_dir_));
        std::string command = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(0, std::system(command.c_str()));
    }

private:
    std::string dir_;
    char old_dir_[4096] = {};
};

// The main menu has seven items, so the last is 6. "12\r" jumps from 0 to 6 and stays there;
// "H2x\r" goes from 3 to 2, back to 3, and ignores the x. With a null accept Ctrl-E is ignored
// too.
TEST_F(MenuLoop, KeysMoveWithoutWrappingAndEnterOrSpaceChoose) {
    const struct { int start; const char *keys; int chosen; } cases[] = {
        {0, "\r", 0},
        {0, " ", 0},
        {0, "2\r", 1},
        {0, "P\r", 1},                      // 'P' shares the Down key's code
        {0, "\x1b[B\r", 1},                 // Down
        {0, "8\r", 0},                      // no wrap at the top
        {0, "H\r", 0},
        {0, "\x1b[A\r", 0},
        {6, "2\r", 6},                      // none at the bottom
        {0, "1\r", 6},
        {0, "O\r", 6},
        {0, "12\r", 6},
        {3, "7\r", 0},
        {3, "G\r", 0},
        {3, "88\r", 1},
        {3, "H2x\r", 3},                    // other keys are ignored
        {2, "\x05q!\r", 2},
        {5, "*\r", 5},                      // a redraw keeps the item
    };
    for (const auto &c : cases) {
        begin(c.keys);
        EXPECT_EQ(c.chosen, run_menu(&MAIN_MENU_SPEC, c.start, nullptr)) << c.keys << " from " << c.start;
        door_test_end();
    }
}

// Two moves down from item 0 end on row 17. The rows passed must show empty brackets again, the
// chosen one keeps its plus without bold, and the cursor rests between the brackets.
TEST_F(MenuLoop, MarkerFollowsTheCursorAndTheChoiceIsDim) {
    begin("22\r");
    EXPECT_EQ(2, run_menu(&MAIN_MENU_SPEC, 0, nullptr));
    const kit::Screen &s = screen();
    EXPECT_EQ("[ ]", s.text_at(30, 15, 3));
    EXPECT_EQ("[ ]", s.text_at(30, 16, 3));
    EXPECT_EQ("[+]", s.text_at(30, 17, 3));
    EXPECT_FALSE(s.cell(31, 17).bold);
    EXPECT_EQ(31, s.cursor_column());
    EXPECT_EQ(17, s.cursor_row());
}

// The junk on row 10 shows that "*" clears the screen before painting. The other checks go down
// the screen in drawing order: market table, menu bar, items, messages bar and cash line. Item 1,
// reached before the redraw, must still be marked on row 16.
TEST_F(MenuLoop, RedrawRepaintsTheWholeScreenAndKeepsTheItem) {
    set_company(0, "IGM", {0, 10, 0, 0}, {0, 5, 0, 0});
    player.cash = 2000;
    begin("2*\r");
    set_cursor(0, 10);
    put_text("junk on the screen");
    EXPECT_EQ(1, run_menu(&MAIN_MENU_SPEC, 0, nullptr));
    const kit::Screen &s = screen();
    EXPECT_EQ(-1, s.find_row("junk"));
    EXPECT_NE(-1, s.find_column(0, "THE VANTRELIUM STOCK EXCHANGE"));
    EXPECT_EQ(0, s.find_column(2, "        IGM"));
    EXPECT_NE(-1, s.find_column(14, "MAIN COMMAND MENU"));
    EXPECT_EQ(std::string(30, ' ') + "[ ] Brokers Report", s.row(15));
    EXPECT_EQ("[+]", s.text_at(30, 16, 3));
    EXPECT_NE(-1, s.find_column(22, "MESSAGES & PROMPTS"));
    EXPECT_EQ("  Current cash: $2000", s.row(23));
}

// The "2" is handled by the loop and moves to item 1; then Ctrl-E (5) is taken by accept, and both
// key and item come back. The second part checks how run_menu packs an accepted key: 'Q' is 81, so
// the result is -181.
TEST_F(MenuLoop, AcceptedKeysComeBackWithTheCurrentItem) {
    begin("2\x05");
    int item = 0;
    EXPECT_EQ(5, run_menu_at(&MAIN_MENU_SPEC, &item, [](int key) { return key == 5 ? 1 : 0; }));
    EXPECT_EQ(1, item);
    door_test_end();

    begin("22Q");
    EXPECT_EQ(-(100 + 'Q'), run_menu(&MAIN_MENU_SPEC, 0, [](int key) { return key == 'Q' ? 1 : 0; }));
}

// The "2" is an ordinary move; once the typed input is used up, the next read reports the lost
// carrier.
TEST_F(MenuLoopDeath, CarrierLostEndsTheSession) {
    begin("2");                              // then the caller hangs up
    EXPECT_SESSION_ENDS(run_menu(&MAIN_MENU_SPEC, 0, nullptr), "Loss of carrier, termination game\\.\\.\\.");
}

// An Enter is waiting in the first part, yet the session must end instead of returning a choice.
// The second part sets a limit of one second and moves the test clock on by two.
TEST_F(MenuLoopDeath, TimeUsedUpAndInactivityEndTheSession) {
    begin("2\r");
    od_control.time_left = 0;
    EXPECT_SESSION_ENDS(run_menu(&MAIN_MENU_SPEC, 0, nullptr), "Time expired, termination game\\.\\.\\.");
    door_test_end();

    begin("");                               // nothing typed: keys would count as activity
    od_control.inactivity_seconds = 1;
    door_test_advance_ms(2000);
    EXPECT_SESSION_ENDS(run_menu(&MAIN_MENU_SPEC, 0, nullptr), "No keyboard activity, termination game\\.\\.\\.");
}

// The company selection has to answer a lost carrier with the message of the menu loop, not with
// that of the line prompts.
TEST_F(MenuLoopDeath, CarrierLostInTheCompanySelectionEndsTheSession) {
    begin("");
    EXPECT_SESSION_ENDS(select_company(0), "Loss of carrier, termination game");
}

// Line prompts have their own wording for a hang-up. The default answer of 1 must not be returned
// in its place, since the caller would take it for a yes.
TEST_F(MenuLoopDeath, HangUpAtALinePromptEndsTheSession) {
    begin("");
    EXPECT_SESSION_ENDS(wait_for_enter(), "ERROR - NO CARRIER, TERMINATING GAME!!!");
    EXPECT_SESSION_ENDS(ask_yes_no("Sure? ", 1), "ERROR - NO CARRIER, TERMINATING GAME!!!");
}

// Under five minutes left: the door library raises the warning at the next key read.
void raise_time_warning() { od_control.time_left = 4; }

TEST_F(MenuLoop, TimeWarningIsShownAndTheMenuGoesOn) {
    // With a null prompt nothing is written over the warning, so it can still be read from row 23
    // after the choice.
    const MenuSpec no_prompt = {15, 7, show_main_menu, nullptr, nullptr, MENU_ITEMS};
    begin("2\r");
    raise_time_warning();
    EXPECT_EQ(1, run_menu(&no_prompt, 0, nullptr));
    EXPECT_EQ("Warning...Less than 5 minutes remaining...", screen().row(23));
    // The loop's pause of three seconds, counted by the test clock.
    EXPECT_EQ(3000, door_test_slept_ms());
    door_test_end();

    player.cash = 10;
    begin("2\r");
    raise_time_warning();
    EXPECT_EQ(1, run_menu(&MAIN_MENU_SPEC, 0, nullptr));
    // Searched in the raw output, because the redrawn cash line has replaced the warning on the
    // screen by now.
    EXPECT_NE(std::string::npos, door_test_output().find("Warning...Less than 5 minutes remaining..."));
    EXPECT_EQ("  Current cash: $10", screen().row(23));   // the prompt comes back
}

// Although "y" is typed, the warning ends the prompt with the default. Both defaults are tried:
// with 0 alone a fixed "no" would pass, and with 1 alone a "y" that was read would. These prompts
// pause for five seconds, the menu loop for three.
TEST_F(MenuLoop, TimeWarningAnswersALinePromptWithItsDefault) {
    const int defaults[] = {0, 1};
    for (int default_answer : defaults) {
        begin("y\r");
        raise_time_warning();
        EXPECT_EQ(default_answer, ask_yes_no("Sure? ", default_answer));
        EXPECT_EQ(1, screen().find_column(23, "WARNING - LESS THAN 5 MINUTES OF GAME TIME LEFT!!!"));
        EXPECT_EQ(5000, door_test_slept_ms());
        door_test_end();
    }
    begin("\r");
    raise_time_warning();
    wait_for_enter();
    EXPECT_EQ(5000, door_test_slept_ms());
}

// Words count by how they begin, in either case, and anything else gives the default: "x" returns
// 1 or 0 as asked. A leading space is not skipped, so " y" with default 0 stays 0.
TEST_F(MenuLoop, AskYesNoAnswers) {
    const struct { const char *typed; int default_answer, expected; } cases[] = {
        {"\r", 0, 0},      {"\r", 1, 1},
        {"y\r", 0, 1},     {"Yes\r", 0, 1},
        {"n\r", 1, 0},     {"No\r", 1, 0},
        {"x\r", 1, 1},     {"x\r", 0, 0},
        {" y\r", 0, 0},    {"\by\r", 0, 1},   // a backspace on an empty line is ignored
    };
    for (const auto &c : cases) {
        begin(c.typed);
        EXPECT_EQ(c.expected, ask_yes_no("Sure you want to quit (Y/[N]): ", c.default_answer))
            << c.typed << " default " << c.default_answer;
        EXPECT_EQ(0, screen().find_column(23, "  Sure you want to quit (Y/[N]): ")) << c.typed;
        door_test_end();
    }
}

TEST_F(MenuLoop, PromptLineWriters) {
    player.cash = -75;
    begin("\r");
    set_cursor(0, 23);
    // Fills the row first, so the exact comparisons below also prove that the old text is cleared.
    put_text("%s", repeat("#", 79).c_str());
    show_cash_line();
    EXPECT_EQ("  Current cash: $-75", screen().row(23));
    // Column 2 is the C of the label and column 17 the minus sign after the dollar: the label is
    // bold, the amount is not.
    EXPECT_TRUE(screen().cell(2, 23).bold);
    EXPECT_FALSE(screen().cell(17, 23).bold);
    // The percent sign must come out as typed, which shows that the text is not used as a format
    // string.
    show_prompt("Enter 100%s");
    EXPECT_EQ("  Enter 100%s", screen().row(23));
    // Checked before show_error, so the five seconds counted below belong to the error alone.
    EXPECT_EQ(0, door_test_slept_ms());
    show_error("Sorry, no.");
    EXPECT_EQ("  Sorry, no.", screen().row(23));
    EXPECT_EQ(1, screen().bells());
    EXPECT_EQ(5000, door_test_slept_ms());
    wait_for_enter();
    EXPECT_EQ("  Press [ENTER] to continue...", screen().row(23));
}

// Only the exact upper-case words are events: "~TIMEOUTS" and "~no_carrier" pass as ordinary input
// without a message or a pause. A result of -1 ends the game, 0 lets it go on, as after the time
// warning.
TEST_F(MenuLoop, CheckInputEventMessagesAndResults) {
    const struct { const char *line, *message; int result; } cases[] = {
        {"~NO_CARRIER", "ERROR - NO CARRIER, TERMINATING GAME!!!", -1},
        {"~NOT_ACTIVE", "ERROR - NO TERMINAL ACTIVITY, TERMINATING GAME!!!", -1},
        {"~TIME_WARNING", "WARNING - LESS THAN 5 MINUTES OF GAME TIME LEFT!!!", 0},
        {"~TIMEOUT", "ERROR - YOU HAVE USED ALL YOUR GAME TIME!!!", -1},
        {"~TIMEOUTS", nullptr, 0},
        {"~no_carrier", nullptr, 0},
        {"", nullptr, 0},
        {"100", nullptr, 0},
    };
    for (const auto &c : cases) {
        begin();
        set_cursor(0, 23);
        // The row of 70 marks is longer than any of the messages, so the marks at columns 0 and 69
        // survive if the message is written over the row without clearing it.
        put_text("%s", repeat("#", 70).c_str());
        EXPECT_EQ(c.result, check_input_event(c.line)) << c.line;
        const kit::Screen &s = screen();
        if (c.message) {
            // At column 1, over the prompt, which is not cleared first.
            EXPECT_EQ(1, s.find_column(23, c.message)) << c.line;
            EXPECT_EQ("#", s.text_at(0, 23, 1)) << c.line;
            EXPECT_EQ("#", s.text_at(69, 23, 1)) << c.line;
            EXPECT_EQ(5000, door_test_slept_ms()) << c.line;
        } else {
            EXPECT_EQ(repeat("#", 70), s.row(23)) << c.line;
            EXPECT_EQ(0, door_test_slept_ms()) << c.line;
        }
        door_test_end();
    }
}

// Takes numeric codes instead of typed lines. Three messages are the same as those of
// check_input_event; the one for used-up time says CONNECT TIME in place of GAME TIME.
TEST_F(MenuLoop, ReportSessionEventSpeaksOfConnectTime) {
    const struct { int code; const char *message; int result; } cases[] = {
        {-1, "ERROR - NO CARRIER, TERMINATING GAME!!!", -1},
        {-2, "ERROR - NO TERMINAL ACTIVITY, TERMINATING GAME!!!", -1},
        {-3, "WARNING - LESS THAN 5 MINUTES OF GAME TIME LEFT!!!", 0},
        {-4, "ERROR - YOU HAVE USED ALL YOUR CONNECT TIME!!!", -1},
        {-5, nullptr, 0},
        {13, nullptr, 0},
    };
    for (const auto &c : cases) {
        begin();
        EXPECT_EQ(c.result, report_session_event(c.code)) << c.code;
        if (c.message) {
            EXPECT_EQ(1, screen().find_column(23, c.message)) << c.code;
            EXPECT_EQ(5000, door_test_slept_ms()) << c.code;
        } else {
            // Compares the raw output, so even a cursor move for an unknown code or an ordinary
            // key such as 13 would fail.
            EXPECT_EQ("", door_test_output()) << c.code;
        }
        door_test_end();
    }
}

// The result tells whether the mode differs from the one before. Mode 1 with "1" jumps to the last
// item, 2, and reports a change; mode 7 starts on item 0, so a bare Enter stores 0 and also counts
// as a change.
TEST_F(MenuLoop, GraphicsMenuStartsOnTheModeAndReportsAChange) {
    const struct { int mode; const char *keys; int changed, new_mode; } cases[] = {
        {0, "\r", 0, 0},
        {0, "2\r", 1, 1},
        {1, "1\r", 1, 2},
        {2, "\r", 0, 2},
        {2, "8\r", 1, 1},
        {7, "\r", 1, 0},                     // a damaged mode starts on the first item
        {-1, "1\r", 1, 2},
    };
    for (const auto &c : cases) {
        begin(c.keys, c.mode);
        EXPECT_EQ(c.changed, graphics_menu()) << c.mode << " " << c.keys;
        EXPECT_EQ(c.new_mode, player.graphics_mode) << c.mode << " " << c.keys;
        door_test_end();
    }
    begin("\r", 1);
    graphics_menu();
    EXPECT_EQ("  Select graphics mode...", screen().row(23));
    // The items start on row 16, so mode 1 is on row 17; in this mode the marker is a diamond
    // instead of the plus.
    EXPECT_EQ("[\u2666]", screen().text_at(30, 17, 3));
}

// The steps build on each other: the first selection leaves company 2 current, so the second
// starts there and one move down gives 3.
TEST_F(MenuLoop, CompanySelectionStartsOnTheCurrentCompanyAndKeepsTheChoice) {
    begin("22\r");
    EXPECT_EQ(2, select_company(0));
    EXPECT_EQ(2, current_company);
    door_test_end();

    begin("2\r");
    EXPECT_EQ(3, select_company(1));
    EXPECT_EQ(3, current_company);
    const kit::Screen &s = screen();
    EXPECT_EQ("  Select a company...", s.row(23));
    // Company 3 is on row 5, because company rows start at row 2; row 4, where the arrow began,
    // must be blank again.
    EXPECT_EQ("==>", s.text_at(4, 5, 3));   // the dim arrow stays
    EXPECT_FALSE(s.cell(4, 5).bold);
    EXPECT_EQ("   ", s.text_at(4, 4, 3));
    EXPECT_EQ("", s.row(15));               // the menu area is left alone
    door_test_end();

    // The last company: a move down stays there and does not wrap to 0.
    current_company = 11;
    begin("2\r");
    EXPECT_EQ(11, select_company(0));
    door_test_end();

    current_company = 0;
    begin("1\r");
    EXPECT_EQ(11, select_company(0));
    door_test_end();

    current_company = 40;                    // out of range: the arrow starts on the first row
    begin("\r");
    EXPECT_EQ(0, select_company(0));
    EXPECT_EQ("==>", screen().text_at(4, 2, 3));
}

// The argument decides which menu "*" paints below the table. The item moved to before the redraw,
// company 1, must keep its arrow on row 3.
TEST_F(MenuLoop, CompanySelectionRedrawShowsTheMenuItWasCalledFrom) {
    const struct { int from_trading; const char *bar; } cases[] = {
        {1, "STOCK TRADING MENU"},
        {0, "MAIN COMMAND MENU"},
    };
    for (const auto &c : cases) {
        current_company = 0;
        begin("2*\r");
        EXPECT_EQ(1, select_company(c.from_trading));
        const kit::Screen &s = screen();
        EXPECT_NE(-1, s.find_column(14, c.bar)) << c.bar;
        EXPECT_EQ("  Select a company...", s.row(23)) << c.bar;
        EXPECT_EQ("==>", s.text_at(4, 3, 3)) << c.bar;
        door_test_end();
    }
}

// Ties the order of the menu items to the kind numbers that callers use as indexes. The last item
// is BONDS, so "12\r" jumps there and stays.
TEST_F(MenuLoop, StockTypeSelection) {
    const struct { const char *keys; int kind; } cases[] = {
        {"\r", OPTIONS}, {"2\r", COMMON}, {"22\r", PREFERRED}, {"1\r", BONDS}, {"12\r", BONDS},
    };
    for (const auto &c : cases) {
        begin(c.keys);
        EXPECT_EQ(c.kind, select_stock_type()) << c.keys;
        EXPECT_EQ("  Select a stock type...", screen().row(23)) << c.keys;
        door_test_end();
    }
}

// The items of rows 15 to 21 must go while the bars on rows 14 and 22 stay.
TEST_F(MenuLoop, PageSysopClearsTheMenuArea) {
    begin();
    show_main_menu();
    show_messages_bar();
    EXPECT_EQ(1, page_sysop());
    const kit::Screen &s = screen();
    EXPECT_EQ("      ", s.text_at(0, 15, 6));   // the door library's paging text starts at column 6
    EXPECT_EQ(-1, s.find_row("[ ] Brokers Report"));
    for (int row = 16; row <= 21; row++) EXPECT_EQ("", s.row(row)) << row;
    EXPECT_NE(-1, s.find_column(14, "MAIN COMMAND MENU"));
    EXPECT_NE(-1, s.find_column(22, "MESSAGES & PROMPTS"));
}

}  // namespace
