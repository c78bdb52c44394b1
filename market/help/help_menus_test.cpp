// The two help menus: which page each entry opens, where the marker starts, the redraws.
#include "market/help/help_test_support.h"
#include "market/terminal/terminal.h"

namespace {

using HelpMenuTest = HelpTest;

struct HelpMenuCase {
    void (*run)();
    const HelpPage *const *pages;
    const char *bar;
    std::vector<std::string> items;
};

std::vector<HelpMenuCase> help_menus() {
    return {
        {help_menu, main_help_pages, "MAIN HELP MENU",
         {"[ ] General Information", "[ ] Brokers Report", "[ ] Company Profile",
          "[ ] Trade Stocks", "[ ] Page SysOp", "[ ] Change Graphics", "[ ] Exit Help"}},
        {trading_help_menu, trading_help_pages, "TRADING HELP MENU",
         {"[ ] General Trading", "[ ] Buy Stocks", "[ ] Sell Stocks", "[ ] Buy Short",
          "[ ] Sell Short", "[ ] Option Stocks", "[ ] Exit Help"}},
    };
}

// Entry n opens page n of its menu; after the page's last pause the menu and its prompt are
// complete again, and "Exit Help" returns.
TEST_F(HelpMenuTest, EachEntryOpensItsPageAndTheMenuComesBack) {
    for (const HelpMenuCase &menu : help_menus()) {
        for (int n = 0; n < 6; n++) {
            const HelpPage *page = menu.pages[n];
            SCOPED_TRACE(std::string(menu.bar) + " entry " + std::to_string(n));
            begin(repeat("2", n) + "\r" + repeat("\r", page->screen_count) + "1\r");
            menu.run();
            std::vector<std::string> pauses = output_at_pauses();
            ASSERT_EQ((size_t)page->screen_count, pauses.size());
            EXPECT_EQ(page->title, screen_after(pauses[0]).row(15));

            const kit::Screen &s = screen();
            SCOPED_TRACE(s.dump());
            EXPECT_NE(std::string::npos, s.row(14).find(menu.bar));
            for (int row = 15; row <= 21; row++) {
                std::string item = menu.items[row - 15];
                if (row == 21) item[1] = '+';             // the dim marker of the choice
                EXPECT_EQ(std::string(30, ' ') + item, s.row(row));
            }
            EXPECT_EQ("  Select help subject...", s.row(23));
            door_test_end();
        }
    }
}

// The marker starts on the first entry and then stays on the entry last chosen: Enter right
// after a page opens the same page again.
TEST_F(HelpMenuTest, MarkerStaysOnTheEntryLastChosen) {
    const int screens = main_help_pages[2]->screen_count;
    begin("22\r" + repeat("\r", screens) + "\r" + repeat("\r", screens) + "1\r");
    help_menu();
    std::vector<std::string> pauses = output_at_pauses();
    ASSERT_EQ((size_t)(2 * screens), pauses.size());
    EXPECT_EQ("Company Profile...", screen_after(pauses[0]).row(15));
    EXPECT_EQ("Company Profile...", screen_after(pauses[screens]).row(15));
}

// "Exit Help" returns at once when chosen first; nothing is shown.
TEST_F(HelpMenuTest, ExitHelpReturnsWithoutAPage) {
    for (const HelpMenuCase &menu : help_menus()) {
        SCOPED_TRACE(menu.bar);
        begin("1\r");
        menu.run();
        EXPECT_TRUE(output_at_pauses().empty());
        const kit::Screen &s = screen();
        EXPECT_NE(std::string::npos, s.row(14).find(menu.bar));
        EXPECT_EQ("  Select help subject...", s.row(23));
        door_test_end();
    }
}

// "*" repaints the whole screen with the help menu, not the menu that opened it.
TEST_F(HelpMenuTest, RedrawShowsTheHelpMenu) {
    for (const HelpMenuCase &menu : help_menus()) {
        SCOPED_TRACE(menu.bar);
        begin("*1\r");
        menu.run();
        const kit::Screen &s = screen();
        SCOPED_TRACE(s.dump());
        EXPECT_NE(std::string::npos, s.row(0).find("THE VANTRELIUM STOCK EXCHANGE"));
        EXPECT_NE(std::string::npos, s.row(14).find(menu.bar));
        EXPECT_NE(std::string::npos, s.row(22).find("MESSAGES & PROMPTS"));
        EXPECT_EQ("  Select help subject...", s.row(23));
        door_test_end();
    }
}

}  // namespace
