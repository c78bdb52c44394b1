// The frame's drawings: section bars, the market table and its column swap, menus, markers.
#include "market/screens/markers.h"
#include "market/screens/market_table.h"
#include "market/screens/menus.h"
#include "market/screens/screen_test_support.h"
#include "market/screens/section_bar.h"

namespace {

// Draws parts of the frame and compares the characters, attributes and cursor that result with
// rows written out by hand. A test sets up companies and holdings, calls begin with the graphics
// mode, draws, and then reads either screen(), the picture after the escape sequences took effect,
// or door_test_output(), the raw output. A test that needs another round calls door_test_end
// before the next begin, so that each round is judged alone. DASHES is the 16-column market cell
// of a kind that is not traded: 6 blanks, 3 dashes, 7 blanks.
const std::string DASHES = "      ---       ";

using ScreenFrame = ScreenTest;

TEST_F(ScreenFrame, SectionBarRunsAndWidthsPerMode) {
    // left and right are the lengths of the fill runs on either side of the title.
    const struct { const char *title; int left, right; } bars[] = {
        {"THE VANTRELIUM STOCK EXCHANGE", 22, 23},
        {"MAIN HELP MENU", 29, 31},
        {"TRADING HELP MENU", 28, 30},      // one column wider than every other bar
        {"MESSAGES & PROMPTS", 28, 28},
        {"COMPANY STOCKS MENU", 26, 29},
    };
    for (const auto &bar : bars) {
        const std::string title = bar.title;
        // The 2 counts the blanks around the title: the exchange's bar is 22 + 23 + 2 + 29 = 76
        // columns, the trading help bar 28 + 30 + 2 + 17 = 77.
        const int width = bar.left + bar.right + 2 + (int)title.size();
        EXPECT_EQ(std::string(bar.title) == "TRADING HELP MENU" ? 77 : 76, width) << title;

        begin("", 0);
        show_section_bar(bar.title, 14);
        EXPECT_EQ("  " + repeat("=", bar.left) + " " + title + " " + repeat("=", bar.right),
                  screen().row(14)) << title;
        EXPECT_NE(std::string::npos, door_test_output().find("\x1b[1;37;40m")) << title;
        door_test_end();

        begin("", 1);
        show_section_bar(bar.title, 14);
        EXPECT_EQ("  " + repeat("\u2550", bar.left) + " " + title + " " + repeat("\u2550", bar.right),
                  screen().row(14)) << title;
        door_test_end();

        // Mode 2: a green bar of blanks the same width, the title in bright white.
        begin("", 2);
        show_section_bar(bar.title, 14);
        const kit::Screen &s = screen();
        // row() gives the line without its trailing blanks, so the right-hand run, blank in this
        // mode, is missing from the text; the background check below covers it. The title starts
        // after 2 + left + 1 columns, 32 for the main help menu.
        EXPECT_EQ(std::string(2 + bar.left + 1, ' ') + title, s.row(14)) << title;
        for (int col = 2; col < 2 + width; col++) EXPECT_EQ(2, s.cell(col, 14).bg) << title << " " << col;
        // The first column past the bar, 78 for a 76-column bar, must not be green, or the
        // background has run on.
        EXPECT_NE(2, s.cell(2 + width, 14).bg) << title;
        EXPECT_TRUE(s.cell(2 + bar.left + 1, 14).bold) << title;
        door_test_end();
    }
}

// A mode outside 0-2 once left every bar out, the graphics menu's too, for the whole
// session: it is drawn as mode 0.
TEST_F(ScreenFrame, SectionBarClearsItsRowAndAnUnknownModeDrawsThePlainBar) {
    begin("", 0);
    show_section_bar("MAIN COMMAND MENU", 14);
    const std::string plain = screen().row(14);
    door_test_end();
    // Makes sure the reference row really holds a bar; without this, two empty rows would compare
    // equal below and the test would prove nothing.
    ASSERT_NE(std::string::npos, plain.find("= MAIN COMMAND MENU ="));
    for (int mode : {3, 7, -1}) {
        begin("", mode);
        set_cursor(0, 14);
        put_text("left over");
        show_section_bar("MAIN COMMAND MENU", 14);
        EXPECT_EQ(plain, screen().row(14)) << mode;
        // Only the drawing falls back to mode 0; the value in the player's record stays as it was.
        EXPECT_EQ(mode, player.graphics_mode);
        door_test_end();
    }
}

// A cell is 16 columns: the count in 7, "/", "$", the price in 3 and 4 blanks. Bonds differ, with
// a price field of 4 and no blanks after it. The first cell starts at column 16, so its count ends
// at column 22 and its slash is at 23. A count of 1234567 just fills its field.
TEST_F(ScreenFrame, MarketRowCellsForEveryKindAndForKindsNotTraded) {
    set_company(0, "IGM", {100, 200, 300, 400}, {12, 45, 100, 1000});
    player.holdings[0].held[OPTIONS] = 5;
    player.holdings[0].held[COMMON] = 20;
    player.holdings[0].held[BONDS] = 3;
    set_company(1, "AB", {0, 200, 0, 0}, {0, 7, 0, 0});
    player.holdings[1].held[COMMON] = 1234567;
    begin();
    show_market_table();
    const kit::Screen &s = screen();
    EXPECT_EQ("        IGM     " "      5/$ 12    " "     20/$ 45    " "      0/$100    " "      3/$1000",
              s.row(2));
    EXPECT_EQ("         AB     " + DASHES + "1234567/$  7    " + DASHES + "      ---", s.row(3));
    EXPECT_TRUE(s.cell(8, 2).bold);          // symbol
    EXPECT_FALSE(s.cell(22, 2).bold);        // count
    EXPECT_TRUE(s.cell(23, 2).bold);         // "/"
    EXPECT_FALSE(s.cell(24, 2).bold);        // price
    // The bonds cell ends the row without trailing blanks.
    const std::string out = door_test_output();
    EXPECT_NE(std::string::npos, out.find("$1000\r\n"));
    EXPECT_NE(std::string::npos, out.find("\x1b[0m      ---\r\n"));
}

TEST_F(ScreenFrame, MarketTableTitleHeaderAndRows) {
    // Each company gets its own symbol and a count equal to its index, so a row drawn in the wrong
    // place or from the wrong record shows up.
    char symbols[COMPANY_COUNT][SYMBOL_SIZE];
    for (int i = 0; i < COMPANY_COUNT; i++) {
        std::snprintf(symbols[i], SYMBOL_SIZE, "S%02d", i);
        set_company(i, symbols[i], {0, 10, 0, 0}, {0, 10, 0, 0});
        player.holdings[i].held[COMMON] = i;
    }
    begin();
    show_market_table();
    const kit::Screen &s = screen();
    EXPECT_EQ("  " + repeat("=", 22) + " THE VANTRELIUM STOCK EXCHANGE " + repeat("=", 23), s.row(0));
    EXPECT_EQ("      Company      Options         Common         Preferred        Bonds", s.row(1));
    for (int i = 0; i < COMPANY_COUNT; i++) {
        // The cell takes 7 + 1 + 1 + 3 + 4 = 16 characters, plus one for the terminating null.
        char third[17];
        std::snprintf(third, sizeof third, "%7d/$ 10    ", i);
        EXPECT_EQ("        " + std::string(symbols[i]) + "     " + DASHES + third + DASHES + "      ---",
                  s.row(i + 2)) << i;
    }
    EXPECT_EQ("", s.row(14));
}

// The price field is a minimum width: 1234 takes one column more than its 3, nothing is cut, and
// the later cells move right by one.
TEST_F(ScreenFrame, FourDigitPricePushesTheRestOfTheRow) {
    set_company(4, "BIG", {1, 1, 1, 1}, {1234, 2, 3, 4});
    begin();
    show_market_row(4);
    EXPECT_EQ("        BIG     " "      0/$1234    " "      0/$  2    " "      0/$  3    " "      0/$   4",
              screen().row(6));
}

TEST_F(ScreenFrame, RowIsClearedBeforeItIsWritten) {
    set_company(2, "X", {0, 0, 0, 0}, {0, 0, 0, 0});
    begin();
    set_cursor(0, 4);
    // Fills 79 columns first, so any character the row does not overwrite or clear stays visible
    // as "#".
    put_text("%s", repeat("#", 79).c_str());
    show_market_row(2);
    EXPECT_EQ("          X     " + DASHES + DASHES + DASHES + "      ---", screen().row(4));
}

// The third column is cell 1 and covers columns 32 to 47, with its slash at 39. A count of two
// digits sits in columns 37 and 38, which is why the colour is tested at 37. The price stays the
// common one, 45, in both views, and the neighbouring cells must not change.
TEST_F(ScreenFrame, ShortColumnSwapRewritesOnlyTheThirdCell) {
    set_company(0, "IGM", {100, 200, 300, 400}, {12, 45, 100, 10});
    player.holdings[0].held[COMMON] = 20;
    player.holdings[0].short_shares = 77;
    set_company(1, "NOC", {100, 0, 0, 0}, {12, 0, 0, 0});
    begin("", 2);
    show_market_table();
    show_short_column();
    EXPECT_EQ(1, short_column);
    {
        const kit::Screen &s = screen();
        EXPECT_EQ("      Company      Options      Shares Short      Preferred        Bonds", s.row(1));
        EXPECT_EQ("     77/$ 45    ", s.text_at(32, 2, 16));
        EXPECT_EQ(2, s.cell(37, 2).fg);      // the short count is green in colour mode
        EXPECT_TRUE(s.cell(39, 2).bold);
        EXPECT_EQ("      0/$ 12    ", s.text_at(16, 2, 16));
        EXPECT_EQ("      0/$100    ", s.text_at(48, 2, 16));
        // NOC has no common stock, so its cell keeps the dashes in the short view too.
        EXPECT_EQ(DASHES, s.text_at(32, 3, 16));
    }
    show_common_column();
    EXPECT_EQ(0, short_column);
    const kit::Screen &s = screen();
    EXPECT_EQ("      Company      Options         Common         Preferred        Bonds", s.row(1));
    EXPECT_EQ("     20/$ 45    ", s.text_at(32, 2, 16));
    EXPECT_NE(2, s.cell(37, 2).fg);
}

TEST_F(ScreenFrame, ShortColumnIsPlainOutsideColourMode) {
    set_company(0, "IGM", {0, 200, 0, 0}, {0, 45, 0, 0});
    player.holdings[0].short_shares = 9;
    begin("", 1);
    show_short_column();
    // Looks at the raw output because the point is the attribute: the count follows a plain reset,
    // with no colour code in between.
    EXPECT_NE(std::string::npos, door_test_output().find("\x1b[0m      9\x1b[1m/\x1b[0m$ 45    "));
}

TEST_F(ScreenFrame, CountUpdateRewritesTheCountAndKeepsThePrice) {
    set_company(3, "UPD", {1, 1, 1, 1}, {11, 22, 33, 44});
    begin();
    show_market_table();
    // The count is written 9 wide from column 14 + 16 * cell. For cell 1 that is columns 30 to 38:
    // the last two blanks of the cell before and the seven of the count. The slash at 39 and the
    // price after it are not touched.
    for (int cell = 0; cell < KIND_COUNT; cell++) update_count_cell(3, cell, 1000 + cell);
    const kit::Screen &s = screen();
    EXPECT_EQ("        UPD     " "   1000/$ 11    " "   1001/$ 22    " "   1002/$ 33    " "   1003/$  44",
              s.row(5));
    EXPECT_NE(std::string::npos, door_test_output().find("     1003"));
}

TEST_F(ScreenFrame, MenusDrawTheirBarAndItemsAndClearTheRestOfTheArea) {
    const struct {
        void (*draw)();
        const char *title;
        int first_row;
        std::vector<std::string> items;
    } menus[] = {
        {show_main_menu, "MAIN COMMAND MENU", 15,
         {"[ ] Brokers Report", "[ ] Company Profile", "[ ] Trade Stocks", "[ ] Page SysOp",
          "[ ] Change graphics", "[ ] Help", "[ ] Exit VTX"}},
        {show_graphics_menu, "GRAPHICS SELECTION MENU", 16,
         {"[ ] No graphics", "[ ] IBM graphics", "[ ] IBM color graphics"}},
        {show_help_menu, "MAIN HELP MENU", 15,
         {"[ ] General Information", "[ ] Brokers Report", "[ ] Company Profile", "[ ] Trade Stocks",
          "[ ] Page SysOp", "[ ] Change Graphics", "[ ] Exit Help"}},
        {show_trading_menu, "STOCK TRADING MENU", 15,
         {"[ ] Buy Stocks", "[ ] Sell Stocks", "[ ] Buy Short", "[ ] Sell Short", "[ ] Option Stocks",
          "[ ] Help Trading", "[ ] Quit Trading"}},
        {show_trading_help_menu, "TRADING HELP MENU", 15,
         {"[ ] General Trading", "[ ] Buy Stocks", "[ ] Sell Stocks", "[ ] Buy Short", "[ ] Sell Short",
          "[ ] Option Stocks", "[ ] Exit Help"}},
        {show_stock_type_menu, "STOCK TYPE SELECTION MENU", 16,
         {"[ ] Stock Options", "[ ] Common Stock", "[ ] Preferred Stock", "[ ] Bonds"}},
    };
    for (const auto &menu : menus) {
        begin();
        // Covers the whole menu area with "#", so rows a shorter menu leaves unused must have been
        // cleared.
        for (int row = 15; row <= 21; row++) {
            set_cursor(0, row);
            put_text("%s", repeat("#", 79).c_str());
        }
        menu.draw();
        const kit::Screen &s = screen();
        EXPECT_NE(-1, s.find_column(14, std::string(" ") + menu.title + " ")) << menu.title;
        for (int row = 15; row <= 21; row++) {
            // Rows above the first item or below the last give an index outside the list and must
            // be empty: the graphics menu uses rows 16 to 18, so 15 and 19 to 21 stay blank.
            int item = row - menu.first_row;
            std::string expected;
            if (item >= 0 && item < (int)menu.items.size()) expected = std::string(30, ' ') + menu.items[item];
            EXPECT_EQ(expected, s.row(row)) << menu.title << " row " << row;
        }
        door_test_end();
    }
}

TEST_F(ScreenFrame, MessagesBarOnRow22) {
    begin();
    show_messages_bar();
    EXPECT_EQ("  " + repeat("=", 28) + " MESSAGES & PROMPTS " + repeat("=", 28), screen().row(22));
    const std::string out = door_test_output();
    // The sequence is 10 bytes long, so finding it at size - 10 means it is the last thing sent
    // and sets the attribute for whatever is written next.
    EXPECT_EQ(out.size() - 10, out.rfind("\x1b[0;37;40m"));
}

TEST_F(ScreenFrame, MarkersPerModeAndTheirCursor) {
    // The markers go out as single bytes, \x04 for the item and \xCD\xCD\x10 for the arrow; the
    // strings here are the Unicode characters the test screen shows for them.
    const struct { int mode; const char *item, *arrow; } modes[] = {
        {0, "[+]", "==>"},
        {1, "[\u2666]", "\u2550\u2550\u25BA"},
        {2, "[\u2666]", "\u2550\u2550\u25BA"},
    };
    for (const auto &m : modes) {
        begin("", m.mode);
        mark_menu_item(1, 30, 16);
        mark_company(1, 4, 5);
        {
            const kit::Screen &s = screen();
            EXPECT_EQ(m.item, s.text_at(30, 16, 3)) << m.mode;
            EXPECT_TRUE(s.cell(31, 16).bold) << m.mode;
            EXPECT_EQ(m.arrow, s.text_at(4, 5, 3)) << m.mode;
            // The arrow takes columns 4 to 6 and the cursor then steps back one, from 7 to 6. The
            // item marker takes 30 to 32 and steps back two, from 33 to 31.
            EXPECT_EQ(6, s.cursor_column()) << m.mode;   // the arrow's cursor rests on its point
        }
        mark_menu_item(0, 30, 16);
        EXPECT_EQ(31, screen().cursor_column()) << m.mode;   // inside the brackets
        EXPECT_FALSE(screen().cell(31, 16).bold) << m.mode;
        clear_menu_mark(30, 16);
        current_company = 3;
        // Company 3 is on row 3 + 2 = 5, the row of the arrow drawn above; the dim arrow then goes
        // into the cleared cells.
        clear_company_arrow();
        mark_company(0, 4, 5);
        EXPECT_EQ("[ ]", screen().text_at(30, 16, 3)) << m.mode;
        EXPECT_FALSE(screen().cell(4, 5).bold) << m.mode;
        door_test_end();
    }
    begin("", 0);
    mark_company(1, 4, 5);
    current_company = 3;
    clear_company_arrow();
    // With no arrow drawn afterwards, the three blanks themselves can be seen.
    EXPECT_EQ("   ", screen().text_at(4, 5, 3));
    door_test_end();

    begin("", 5);                            // a damaged mode draws as mode 0
    mark_menu_item(1, 30, 16);
    mark_company(1, 4, 5);
    EXPECT_EQ("[+]", screen().text_at(30, 16, 3));
    EXPECT_EQ("==>", screen().text_at(4, 5, 3));
}

}  // namespace
