// The editor's player profile page and its holdings lines.
#include "market/screens/player_profile.h"
#include "market/screens/screen_test_support.h"

namespace {

using PlayerScreens = ScreenTest;

// Gives every company a distinct symbol of three characters, such as C07 for company 7, so a
// symbol on the wrong row is noticed.
void set_symbols() {
    for (int i = 0; i < COMPANY_COUNT; i++) std::snprintf(market.companies[i].symbol, SYMBOL_SIZE, "C%02d", i);
}

TEST_F(PlayerScreens, ProfilePageShowsTheEditBuffer) {
    set_symbols();
    // Only common stock is issued, so one page shows both a line with numbers and the not-traded
    // text.
    set_company(0, "C00", {0, 100, 0, 0}, {0, 45, 0, 0});
    std::strcpy(edit_player.name, "JOHN DOE");
    std::strcpy(edit_player.last_played, "Dec 01 2023");
    std::strcpy(edit_player.last_traded, "Jan 01 1900");
    edit_player.cash = 1234;
    // Differs from the caller's mode, which begin sets to 0. The page must print 1 while the bar
    // is still drawn in plain characters.
    edit_player.graphics_mode = 1;
    edit_player.holdings[0].held[COMMON] = 20;
    edit_player.holdings[0].short_shares = 5;
    edit_player.holdings[0].short_price = 50;
    // The caller's record gets another name and cash amount, so a page drawn from it instead of
    // the edit buffer fails.
    std::strcpy(player.name, "THE CALLER");
    player.cash = 99;
    begin();
    // Fills rows 0 to 13 with marks first; any row the page does not clear shows them and fails
    // below.
    for (int row = 0; row <= 13; row++) {
        set_cursor(0, row);
        put_text("%s", repeat("#", 79).c_str());
    }
    show_player_profile(0);
    const kit::Screen &s = screen();
    // The runs of 29 and 31 are the table entry for this title in the section bars, not an even
    // split.
    EXPECT_EQ("  " + repeat("=", 29) + " PLAYER PROFILE " + repeat("=", 31), s.row(0));
    const char *const rows[] = {
        "",
        "    Player name     : JOHN DOE",
        "    Last date played: Dec 01 2023",
        "    Last date traded: Jan 01 1900",
        "                     Current    Price    Short     Price",
        "    Options        : Not traded",
        "    Common         :      20  $  45.00        5  $  50.00",
        "    Preferred      : Not traded",
        "    Bonds          : Not traded",
        "",
        "    Total in cash  : $1234.00",
        "    Graphics mode  : 1",
        "",
    };
    for (int row = 1; row <= 13; row++) {
        std::string expected = rows[row - 1];
        // Columns 0 to 64 hold the text, 65 to 67 the symbol and 68 to 79 must be blank, so the
        // checks together span all 80 columns.
        expected.resize(65, ' ');
        EXPECT_EQ(expected, s.text_at(0, row, 65)) << row;
        EXPECT_EQ(std::string(12, ' '), s.text_at(68, row, 12)) << row;
    }
    for (int i = 0; i < COMPANY_COUNT; i++) {
        char symbol[8];
        std::snprintf(symbol, sizeof symbol, "C%02d", i);
        EXPECT_EQ(symbol, s.text_at(65, i + 2, 3)) << i;
    }
    EXPECT_EQ("", s.row(1));
}

TEST_F(PlayerScreens, HoldingsLinesCoverThePreviousCompany) {
    set_symbols();
    // Three companies cover three cases: wide numbers, nothing issued, and small numbers drawn
    // over the not-traded text.
    set_company(1, "C01", {10, 20, 30, 40}, {1111, 2222, 3333, 4444});
    set_company(2, "C02", {0, 0, 0, 0}, {0, 0, 0, 0});
    set_company(3, "C03", {1, 1, 1, 1}, {5, 6, 7, 8});
    Holding &h = edit_player.holdings[1];
    // Counts of seven digits and prices of four fill their fields exactly, giving the not-traded
    // text the widest aligned line to cover.
    h.held[OPTIONS] = 1234567;
    h.held[COMMON] = 2345678;
    h.held[PREFERRED] = 3456789;
    h.held[BONDS] = 4567890;
    h.short_shares = 5678901;
    h.short_price = 9999;
    edit_player.holdings[3].held[COMMON] = 12;
    begin();
    show_player_profile(1);
    {
        // Each call to screen replays all output so far into the same object, so an earlier
        // reference would show the new state too. The blocks keep each one short-lived.
        const kit::Screen &s = screen();
        EXPECT_EQ("1234567  $1111.00", s.text_at(21, 6, 17));
        EXPECT_EQ("2345678  $2222.00  5678901  $9999.00", s.text_at(21, 7, 36));
    }
    show_player_holdings(2);
    {
        const kit::Screen &s = screen();
        for (int row = 6; row <= 9; row++) {
            // Reads 37 columns, one more than the widest line, so a leftover digit or dollar sign
            // at its end is caught.
            std::string text = s.text_at(21, row, 37);
            EXPECT_EQ(std::string::npos, text.find_first_of("0123456789$")) << row << ": " << text;
            EXPECT_EQ(0u, text.find("Not traded")) << row;
        }
        EXPECT_EQ("    Options        : Not traded", s.text_at(0, 6, 31));   // labels kept, rows not cleared
    }
    show_player_holdings(3);
    const kit::Screen &s = screen();
    // The options holding was never set and is zero from SetUp, yet the line shows a number:
    // issued units decide, not the amount held.
    EXPECT_EQ("      0  $   5.00", s.text_at(21, 6, 17));
    EXPECT_EQ("     12  $   6.00        0  $   0.00", s.text_at(21, 7, 36));
    EXPECT_EQ("      0  $   7.00", s.text_at(21, 8, 17));
    EXPECT_EQ("      0  $   8.00", s.text_at(21, 9, 17));
}

}  // namespace
