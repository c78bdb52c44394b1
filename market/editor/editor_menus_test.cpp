// The editor's six menus on the caller's screen: entries and rows, paging, redraws and help.
#include "market/editor/editor.h"
#include "market/editor/editor_test_support.h"

namespace {

using EditorMenus = EditorTest;

// A string of blanks gives npos and is erased from position 0, leaving it empty.
std::string trimmed(std::string s) {
    size_t end = s.find_last_not_of(' ');
    s.erase(end == std::string::npos ? 0 : end + 1);
    return s;
}

// Checks the drawn rows and the MenuSpec numbers against the same expected list, so a row or count
// changed in just one of the two tables fails here.
TEST_F(EditorMenus, EachMenuHasItsBarEntriesAndRows) {
    const struct {
        const MenuSpec *menu;
        const char *bar;
        int first_row;
        std::vector<std::string> items;
    } cases[] = {
        {&EDITOR_MAIN_MENU, "MAIN EDITOR MENU", 16,
         {"Edit Players", "Edit Companies", "Editor Help", "Exit Editor"}},
        {&PLAYER_EDIT_MENU, "PLAYER EDIT MENU", 15,
         {"Player name", "Last date played", "Last date traded", "Graphics mode",
          "Stocks holdings", "Help edit", "Exit editor"}},
        {&HOLDINGS_EDIT_MENU, "PLAYER EDIT MENU", 15,
         {"Player money", "Options", "Common stock", "Preferred stock", "Bonds", "Help edit",
          "Exit editor"}},
        {&COMPANY_EDIT_MENU, "COMPANY EDIT MENU", 16,
         {"General Trend", "Company Profile", "Company Stock", "Help edit", "Exit editor"}},
        {&COMPANY_PROFILE_MENU, "COMPANY PROFILE MENU", 15,
         {"Company Name", "Exchange Symbol", "Company Type", "Company History", "Help edit",
          "Exit editor"}},
        {&COMPANY_STOCKS_MENU, "COMPANY STOCKS MENU", 15,
         {"Options", "Common stock", "Preferred stock", "Bonds", "Help edit", "Exit editor"}},
    };
    for (const auto &c : cases) {
        begin("");
        // Rows 14-23 are first filled with marks, so any row the menu forgets to clear shows up in
        // the comparison. 79 columns stay clear of the last one, where a terminal may wrap.
        for (int row = 14; row <= 23; row++) {
            set_cursor(0, row);
            put_text("%s", std::string(79, '#').c_str());
        }
        show_editor_menu(c.menu);
        const kit::Screen &s = screen();
        EXPECT_EQ(14, s.find_row(c.bar)) << c.bar;
        // Rows outside the items must be empty: the main menu starts at 16, so row 15 gives -1 and
        // expects "".
        for (int row = 15; row <= 21; row++) {
            int i = row - c.first_row;
            std::string expected = i >= 0 && i < (int)c.items.size()
                                       ? std::string(30, ' ') + "[ ] " + c.items[(size_t)i]
                                       : "";
            EXPECT_EQ(expected, s.row(row)) << c.bar << " row " << row;
        }
        EXPECT_EQ("  Select edit function...", s.row(23)) << c.bar;
        EXPECT_EQ(c.first_row, c.menu->first_row) << c.bar;
        EXPECT_EQ((int)c.items.size(), c.menu->item_count) << c.bar;
        door_test_end();
    }
}

TEST_F(EditorMenus, TheEditorMainMenuRunsItsEntriesAndComesBack) {
    // Editor Help (two screens), Edit Companies and straight out again, Exit Editor.
    begin("22\r" "\r\r" "8\r" "1\r" "1\r");
    // The keys 22 move down from Edit Players to Editor Help, and two Enters pass its screens. The
    // 8 then moves up one to Edit Companies, which works only because the menu keeps its last
    // item. Each 1 jumps to the exit entry, first in the company editor, then here.
    editor_main();
    std::string out = door_test_output();
    EXPECT_NE(std::string::npos, out.find("General Editing..."));
    EXPECT_NE(std::string::npos, out.find("COMPANY EDIT MENU"));
    const kit::Screen &s = screen();
    EXPECT_EQ(14, s.find_row("MAIN EDITOR MENU"));
    EXPECT_EQ("  Select edit function...", s.row(23));
}

// The search is case-sensitive: the main menu's own "Edit Players" and "Edit Companies" do not
// match, while the bar of either editor would.
TEST_F(EditorMenus, PagingKeysMeanNothingInTheMainMenu) {
    begin(KEY_PGDN "3" "9" KEY_PGUP "1\r");
    editor_main();
    EXPECT_EQ(std::string::npos, door_test_output().find("PLAYER"));
    EXPECT_EQ(std::string::npos, door_test_output().find("COMPANY"));
}

TEST_F(EditorMenus, TheCompanyEditorPagesWithoutWrapping) {
    // From company 0, 33I goes 1, 2, 1. Eleven 3s reach company 11, three more change nothing, and
    // a 9 after them gives 10 at once, so the presses past the end are not counted up.
    const struct { std::string keys; const char *name; } cases[] = {
        {"", "International Gumball Machines"},
        {"9", "International Gumball Machines"},
        {KEY_PGUP, "International Gumball Machines"},
        {"3", "Lunar Shuttle Technologies"},
        {KEY_PGDN "Q", "World Wide Insurance Corp."},
        {"33I", "Lunar Shuttle Technologies"},
        {repeat_text("3", 11), "The WarHouse Sporting Goods"},
        {repeat_text("3", 14), "The WarHouse Sporting Goods"},
        {repeat_text("3", 14) + "9", "Software Exchange Corp."},
    };
    for (const auto &c : cases) {
        begin(c.keys + "1\r");
        company_edit();
        const kit::Screen &s = screen();
        EXPECT_EQ(std::string("    Company name   : ") + c.name, trimmed(s.text_at(0, 2, 60))) << c.keys;
        EXPECT_EQ("Start     Split     Trend", s.text_at(51, 5, 25)) << c.keys;
        door_test_end();
    }
}

// The 3 pages to company 1 and the 2 moves the selection before the redraw is asked for.
TEST_F(EditorMenus, StarRedrawsTheCompanyScreenOfTheCurrentCompany) {
    begin("3" "2" "*" "1\r");
    company_edit();
    std::string out = door_test_output();
    kit::Screen s;
    // Only the output from the last screen clear on is fed to a new screen, so what is checked was
    // drawn after the "*" and not left from earlier. The menu bar must be there too, although
    // paging does not draw it.
    s.feed(out.substr(out.rfind(ESC "[2J")));
    EXPECT_EQ("    Company name   : Lunar Shuttle Technologies", trimmed(s.text_at(0, 2, 60)));
    EXPECT_EQ(14, s.find_row("COMPANY EDIT MENU"));
    EXPECT_EQ(22, s.find_row("MESSAGES & PROMPTS"));
    EXPECT_EQ("  Select edit function...", s.row(23));
}

// The keys 2222 and Enter open the holdings. PgUp at company 0 does nothing, 33 gives 2, twelve
// more 3s stop at 11, and 9 steps back to 10. The two End and Enter pairs leave the holdings
// editor and then the player editor.
TEST_F(EditorMenus, TheHoldingsEditorMovesTheArrowBetweenCompanies) {
    write_players(three_players());
    // into the holdings editor; PgUp at 0; to company 2; past 11 and back one
    begin(std::string("2222\r") + "9" + "33" + repeat_text("3", 12) + "9" + KEY_END + "\r" +
          KEY_END + "\r");
    player_edit();
    std::string out = door_test_output();
    kit::Screen s;
    s.feed(out);
    EXPECT_EQ(10, editor_selected_company);
    // Company 10 stands on row 2 + 10 = 12.
    EXPECT_EQ("==>", s.text_at(60, 12, 3));
    EXPECT_FALSE(s.cell(60, 12).bold);
    // The other company rows must be blank, which shows that each move took the old arrow away.
    for (int row = 2; row <= 13; row++)
        if (row != 12) {
            EXPECT_EQ("   ", s.text_at(60, row, 3)) << row;
        }
    // SXC trades options and common only
    EXPECT_EQ("      0  $  12.00", s.text_at(21, 6, 17));
    EXPECT_EQ("Not traded", s.text_at(21, 8, 10));
}

// PgDn moves to the second record before the holdings are opened; 33 then selects company 2, whose
// arrow belongs on row 4.
TEST_F(EditorMenus, StarRedrawsThePlayerScreenWithTheArrow) {
    write_players(three_players());
    begin(std::string(KEY_PGDN) + "2222\r" + "33" + "*" + KEY_END + "\r" + KEY_END + "\r");
    player_edit();
    std::string out = door_test_output();
    size_t clear = out.rfind(ESC "[2J");
    const std::string prompt = "Select edit function...";
    kit::Screen redrawn;
    // The slice ends at the first prompt after the last clear. Without that end, the player menu
    // drawn on leaving the holdings editor would replace the rows under test.
    redrawn.feed(out.substr(clear, out.find(prompt, clear) + prompt.size() - clear));
    EXPECT_EQ("    Player name     : BOB", trimmed(redrawn.text_at(0, 2, 58)));
    EXPECT_EQ("==>", redrawn.text_at(60, 4, 3));
    EXPECT_EQ(14, redrawn.find_row("PLAYER EDIT MENU"));
    // Both player menus carry the same bar title, so the first item is what tells the holdings
    // menu from the player menu.
    EXPECT_EQ("[ ] Player money", redrawn.text_at(30, 15, 16));
    EXPECT_EQ(22, redrawn.find_row("MESSAGES & PROMPTS"));
}

TEST_F(EditorMenus, AfterHelpTheCompanyStocksMenuIsBack) {
    // Four moves down from Options reach Help edit, five Enters go through the help, and the 1
    // selects the exit.
    begin("2222\r" "\r\r\r\r\r" "1\r");
    company_stocks_edit(0);
    std::string out = door_test_output();
    size_t help = out.find("Company Stocks Editor...");
    // This must stop the test on failure, since the position is the starting point of the next
    // search.
    ASSERT_NE(std::string::npos, help);
    // The menu was already drawn once on entry, so the search begins at the help text to find the
    // second drawing.
    EXPECT_NE(std::string::npos, out.find("COMPANY STOCKS MENU", help));
    const kit::Screen &s = screen();
    EXPECT_EQ("[ ] Options", s.text_at(30, 15, 11));
    // The sixth item stands on row 15 + 5 = 20, and its words start at column 34, after the four
    // characters of "[ ] ".
    EXPECT_EQ("Exit editor", s.text_at(34, 20, 11));
}

}  // namespace
