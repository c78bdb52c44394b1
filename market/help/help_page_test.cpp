// Help pages as the caller sees them: screens, pauses, rows, headings and the page texts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "common/test_temp_dir.h"
#include "door/opendoor.h"
#include "market/help/help_test_support.h"
#include "market/screens/menus.h"
#include "market/terminal/terminal.h"

namespace {

using HelpPageTest = HelpTest;

const std::string INDENT = "     ";

bool starts_with(const std::string &text, const std::string &prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A text row as shown: the five-blank indent, then the text (blank rows are empty).
bool is_text_row(const kit::Screen &s, int row) {
    return starts_with(s.row(row), INDENT) && !s.cell(5, row).bold;
}

struct PageShape {
    const HelpPage *page;
    const char *title;
    int screens;
    int text_lines;            // non-blank text rows, title and headings not counted
    const char *first_line;
    const char *last_line;
    std::vector<std::string> headings;   // topic headings of the later screens, in order
};

std::vector<PageShape> all_pages() {
    return {
        {main_help_pages[0], "General Help...", 5, 19,
         "Welcome to the world of 'The Vantrelium Stock Exchange'.  'The",
         "Vantrelium Stock Exchange'.", {}},
        {main_help_pages[1], "Brokers Reports...", 3, 8,
         "The broker command is used to get a prediction of stock trends for",
         "will be false.", {}},
        {main_help_pages[2], "Company Profile...", 9, 29,
         "This command will show the profile of the company you specify.  The",
         "will represent the last 10 days of trading.", {}},
        {main_help_pages[3], "Trade Stocks...", 1, 4,
         "The trade stocks command is used to enter the trading menu.  You",
         "Note that you may only trade stocks once per day.", {}},
        {main_help_pages[4], "Page SysOp...", 1, 4,
         "The page sysop command will allow you to attempt to page the",
         "the sysops assistance.", {}},
        {main_help_pages[5], "Change Graphics...", 1, 5,
         "The change graphics command will allow you to switch between",
         "mode the IBM extended character set is used as well as ANSI color.", {}},
        {trading_help_pages[0], "Trading Stocks...", 12, 52,
         "The trade stocks menu provides you with a variety of commands to",
         "fees of any type in the game.", {}},
        {trading_help_pages[1], "Buy Stocks...", 1, 4,
         "The buy command is the normal way to purchase stock.  You may",
         "selecting the company and stock type.", {}},
        {trading_help_pages[2], "Sell Stocks...", 1, 3,
         "This command is the standard way of selling all of the stock types",
         "the company and the stock type you wish to sell.", {}},
        {trading_help_pages[3], "Buy Back Short Stocks...", 1, 5,
         "This command is used to buy back shares that you have previously",
         "select which companies shares you wish to buy back.", {}},
        {trading_help_pages[4], "Sell Stocks Short...", 3, 14,
         "'Selling short' is a way to make money in a bad, or bear, market.",
         "a time.  All shares must be bought back prior to another short sale.", {}},
        {trading_help_pages[5], "Option Stocks...", 1, 5,
         "The option stocks command allows you to purchase stock using your",
         "purchased using this method.", {}},
        {editor_help_pages[EDITOR_HELP_GENERAL], "General Editing...", 2, 9,
         "The main edit menu provides you with the ability to edit both",
         "or company.", {}},
        {editor_help_pages[EDITOR_HELP_PLAYER], "Player Information Editor...", 7, 30,
         "The player editor will allow you to view and edit all pertinent",
         "Detailed help on those fields are provided within that menu.",
         {"Player Name...", "Last Date Played...", "Last Date Traded...", "Graphics Mode...",
          "Stock Holdings..."}},
        {editor_help_pages[EDITOR_HELP_HOLDINGS], "Player Holdings Editor...", 6, 24,
         "The player holdings edit menu will allow you to examine and",
         "if the currently selected company does not trade bonds.",
         {"Player Money...", "Options...", "Common Stock...", "Preferred...", "Bonds..."}},
        {editor_help_pages[EDITOR_HELP_COMPANY], "Company Editor...", 4, 18,
         "The company editor provides you with the ability to view and",
         "Detailed help is available within that menu.",
         {"General Trend...", "Company Profile...", "Company Stock..."}},
        {editor_help_pages[EDITOR_HELP_COMPANY_PROFILE], "Company Profile Editor...", 4, 17,
         "The company profile edit menu provides you the ability to view",
         "chip stock.",
         {"Company Name...", "Exchange Symbol...", "Company Type..."}},
        {editor_help_pages[EDITOR_HELP_COMPANY_STOCKS], "Company Stocks Editor...", 5, 22,
         "The company stocks editor menu provides you access to view and",
         "maturity price.",
         {"Options...", "Common Stock...", "Preferred...", "Bonds..."}},
    };
}

// Every page, shown to a caller who presses Enter at every pause: one pause per screen, the
// title bold on row 15 of the first screen, the counts of text rows and the first and last of
// them, the topic headings in order, and no row wider than 76 columns.
TEST_F(HelpPageTest, EveryPageShowsItsScreensAndTextLines) {
    for (const PageShape &shape : all_pages()) {
        SCOPED_TRACE(shape.title);
        ASSERT_NE(nullptr, shape.page);
        begin(repeat("\r", shape.screens + 1));   // one Enter to spare: no pause too many
        show_help_page(shape.page);
        EXPECT_EQ(shape.screens, shape.page->screen_count);
        std::vector<std::string> pauses = output_at_pauses();
        ASSERT_EQ((size_t)shape.screens, pauses.size());

        int text_lines = 0;
        std::string first, last;
        std::vector<std::string> headings;
        for (int k = 0; k < shape.screens; k++) {
            const kit::Screen &s = screen_after(pauses[k]);
            SCOPED_TRACE("screen " + std::to_string(k + 1) + "\n" + s.dump());
            if (k == 0) {
                EXPECT_EQ(shape.title, s.row(15));
                EXPECT_TRUE(s.cell(0, 15).bold);
                EXPECT_EQ("", s.row(16));
            } else if (shape.page->layout != HELP_KEEPS_TITLE && s.cell(0, 15).bold) {
                headings.push_back(s.row(15));
                EXPECT_EQ("", s.row(16));
            }
            EXPECT_EQ(PAUSE_PROMPT, s.row(23).substr(2));
            for (int row = 15; row <= 21; row++) {
                EXPECT_LE(s.row(row).size(), 76u) << "row " << row;
                if (!is_text_row(s, row)) continue;
                text_lines++;
                std::string text = s.row(row).substr(INDENT.size());
                if (first.empty()) first = text;
                last = text;
            }
        }
        EXPECT_EQ(shape.text_lines, text_lines);
        EXPECT_EQ(shape.first_line, first);
        EXPECT_EQ(shape.last_line, last);
        EXPECT_EQ(shape.headings, headings);
        door_test_end();
    }
}

// The stored texts themselves: every row fits in 76 columns with its indent, no stored row
// carries a line break, and only the first screen of a kept-title page goes without rows.
TEST_F(HelpPageTest, StoredTextsFitTheHelpArea) {
    for (const PageShape &shape : all_pages()) {
        SCOPED_TRACE(shape.title);
        EXPECT_STREQ(shape.title, shape.page->title);
        for (int k = 0; k < shape.page->screen_count; k++) {
            const HelpScreen &screen = shape.page->screens[k];
            if (k == 0 || shape.page->layout == HELP_KEEPS_TITLE) {
                EXPECT_EQ(nullptr, screen.heading) << "screen " << k + 1;
            }
            for (const char *line : screen.lines) {
                if (!line) continue;
                EXPECT_LE(INDENT.size() + std::strlen(line), 76u) << line;
                EXPECT_EQ(nullptr, std::strpbrk(line, "\r\n")) << line;
            }
        }
    }
}

// A main-help page keeps its title and the blank row under it; its later screens replace
// rows 17-21 only.
TEST_F(HelpPageTest, MainHelpTitleStaysWhileLaterScreensChangeBelow) {
    begin(repeat("\r", 5));
    show_help_page(main_help_pages[0]);
    std::vector<std::string> pauses = output_at_pauses();
    ASSERT_EQ(5u, pauses.size());
    const char *first_rows[] = {
        "Welcome to the world of 'The Vantrelium Stock Exchange'.  'The",
        "You will be given the opportunity here to make a fortune and",
        "In this simulation, a day will represent the equivalent of a",
        "Each player will compete against others who are playing the exact",
        "You should be able to download the file market.doc from this BBS.",
    };
    for (int k = 0; k < 5; k++) {
        const kit::Screen &s = screen_after(pauses[k]);
        SCOPED_TRACE(s.dump());
        EXPECT_EQ("General Help...", s.row(15));
        EXPECT_TRUE(s.cell(0, 15).bold);
        EXPECT_EQ("", s.row(16));
        EXPECT_EQ(INDENT + first_rows[k], s.row(17));
    }
    // Screen 2 has four text rows: the fifth row of screen 1 is gone, not left behind.
    const kit::Screen &second = screen_after(pauses[1]);
    EXPECT_EQ(INDENT + "a bad market.", second.row(20));
    EXPECT_EQ("", second.row(21));
}

// The later screens of the other pages write row 15 again: a blank row where the screen goes
// on with its topic, a bold heading where it opens a new one.
TEST_F(HelpPageTest, OtherPagesRedrawRowFifteen) {
    begin(repeat("\r", 3));
    show_help_page(trading_help_pages[4]);
    std::vector<std::string> pauses = output_at_pauses();
    ASSERT_EQ(3u, pauses.size());
    const kit::Screen &second = screen_after(pauses[1]);
    SCOPED_TRACE(second.dump());
    EXPECT_EQ("", second.row(15));
    EXPECT_EQ(INDENT + "Only common stock may be sold short.  If the stock climbs after", second.row(16));
    EXPECT_EQ(INDENT + "the debt.", second.row(20));
    EXPECT_EQ("", second.row(21));
    door_test_end();

    begin(repeat("\r", 7));
    show_help_page(editor_help_pages[EDITOR_HELP_PLAYER]);
    pauses = output_at_pauses();
    ASSERT_EQ(7u, pauses.size());
    // The first screen's five rows reach row 21; the second screen, two rows of text under a
    // blank row, leaves nothing of them.
    EXPECT_EQ(INDENT + "enter a sub-menu to edit the current players holdings.",
              screen_after(pauses[0]).row(21));
    const kit::Screen &two = screen_after(pauses[1]);
    EXPECT_EQ("", two.row(15));
    EXPECT_EQ(INDENT + "The following screens describe the player fields that may be edited", two.row(16));
    EXPECT_EQ(INDENT + "from this menu.  Pressing the ENTER key will leave a field unchanged.", two.row(17));
    for (int row = 18; row <= 21; row++) EXPECT_EQ("", two.row(row)) << row;
    const kit::Screen &third = screen_after(pauses[2]);
    EXPECT_EQ("Player Name...", third.row(15));
    EXPECT_TRUE(third.cell(0, 15).bold);
    EXPECT_EQ("", third.row(16));
    EXPECT_EQ(INDENT + "The player name field identifies the BBS user whose record you", third.row(17));
}

// Nothing of the menu that opened the page stays in the help area; the menu's bar stays.
TEST_F(HelpPageTest, MenuIsClearedFromTheHelpArea) {
    begin("\r");
    show_trading_help_menu();
    show_help_page(trading_help_pages[1]);
    const kit::Screen &s = screen();
    SCOPED_TRACE(s.dump());
    EXPECT_NE(std::string::npos, s.row(14).find("TRADING HELP MENU"));
    for (int row = 15; row <= 21; row++) EXPECT_EQ(std::string::npos, s.row(row).find("[ ]")) << row;
    EXPECT_EQ(INDENT + "selecting the company and stock type.", s.row(20));
    EXPECT_EQ("", s.row(21));
}

// The numbered list of the company profile page: eight blanks before each row of two items,
// the seventh item alone on its row, 29 blanks in.
TEST_F(HelpPageTest, CompanyProfileListIsInTwoColumns) {
    begin(repeat("\r", 9));
    show_help_page(main_help_pages[2]);
    std::vector<std::string> pauses = output_at_pauses();
    ASSERT_EQ(9u, pauses.size());
    const kit::Screen &s = screen_after(pauses[1]);
    SCOPED_TRACE(s.dump());
    EXPECT_EQ("        1. Full company name              4. Total shares information", s.row(17));
    EXPECT_EQ("        2. Company exchange symbol        5. Current shares available", s.row(18));
    EXPECT_EQ("        3. The class of company           6. Option conversion price", s.row(19));
    EXPECT_EQ(std::string(29, ' ') + "7. Guaranteed bond value", s.row(20));
}

// Headings are bold, white on black in colour mode, and the attributes are reset after them.
TEST_F(HelpPageTest, HeadingIsBoldInEveryMode) {
    const struct { int mode; const char *bold; } cases[] = {
        {0, ESC "[1m"}, {1, ESC "[1m"}, {2, ESC "[1;37;40m"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        begin("\r", c.mode);
        show_help_page(trading_help_pages[5]);
        std::string out = door_test_output();
        EXPECT_NE(std::string::npos, out.find(std::string(c.bold) + "Option Stocks..." ESC "[0m"));
        const kit::Screen &s = screen();
        EXPECT_TRUE(s.cell(0, 15).bold);
        EXPECT_FALSE(s.cell(5, 17).bold);
        EXPECT_FALSE(s.cell(0, 23).bold);
        if (c.mode == 2) {
            EXPECT_EQ(7, s.cell(0, 15).fg);
            EXPECT_EQ(0, s.cell(0, 15).bg);
        }
        door_test_end();
    }
}

// Page text is shown as it is: a percent sign appears once.
TEST_F(HelpPageTest, PercentSignShowsOnce) {
    begin(repeat("\r", 3));
    show_help_page(main_help_pages[1]);
    const kit::Screen &s = screen();
    EXPECT_EQ(INDENT + "infallible.  There is about a 3% chance the information you receive", s.row(18));
    EXPECT_EQ(std::string::npos, door_test_output().find("3%%"));
}

// A five-minute warning during a pause is shown and counts as the caller's Enter.
TEST_F(HelpPageTest, TimeWarningCountsAsEnter) {
    begin("\r\rX");
    od_control.time_left = 4;                 // the warning comes at the next key read
    show_help_page(main_help_pages[1]);       // three pauses: the warning and two Enters
    EXPECT_EQ(3u, output_at_pauses().size());
    EXPECT_EQ('X', get_key());                // the page took no key of the caller's beyond
    EXPECT_NE(std::string::npos, door_test_output().find("WARNING - LESS THAN 5 MINUTES OF GAME TIME LEFT!!!"));
}

// --- a hang-up during a pause ends the session there

void dump_output_at_exit() {
    std::string out = door_test_output();
    std::fwrite(out.data(), 1, out.size(), stderr);
}

class HelpPageDeath : public HelpTest {
protected:
    void SetUp() override {
        HelpTest::SetUp();
        std::string pattern = make_test_dir("vtx_help_");
        ASSERT_FALSE(pattern.empty());
        dir_ = pattern;
        ASSERT_TRUE(getcwd(old_dir_, sizeof old_dir_) != nullptr);
        ASSERT_EQ(0, chdir(dir_.c_str()));
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    void TearDown() override {
        HelpTest::TearDown();
        EXPECT_EQ(0, chdir(old_dir_));
        std::string command = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(0, std::system(command.c_str()));
    }

private:
    std::string dir_;
    char old_dir_[4096] = {};
};

TEST_F(HelpPageDeath, HangUpDuringAPauseEndsTheSession) {
    begin("\r");                              // then the caller hangs up at the second pause
    EXPECT_EXIT(
        {
            allow_session_end();
            std::atexit(dump_output_at_exit);
            show_help_page(main_help_pages[1]);
            std::fputs("returned to the caller", stderr);
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "ERROR - NO CARRIER, TERMINATING GAME!!!");
}

}  // namespace
