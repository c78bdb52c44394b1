// What the caller sees after a trade or a broker report, rendered on an 80x24 terminal.
#include "market/trading/trading_test_support.h"

#include "market/screens/market_table.h"
#include "market/screens/menus.h"
#include "market/screens/prompt_line.h"
#include "market/screens/section_bar.h"
#include "market/terminal/terminal.h"
#include "market/trading/trading.h"
#include "tests/kit/screen.h"

namespace {

using namespace trading_test;
using TradingScreen = TradingSession;

// The main screen as the game draws it before a command.
void draw_main_screen() {
    // The tests call this after door_test_begin, so the captured output holds the full first
    // drawing as well as what the trade or report sends later. A count left behind or a menu line
    // not erased then shows up in the rendered screen.
    clear_screen();
    show_market_table();
    show_main_menu();
    show_messages_bar();
    show_cash_line();
}

// The answers are the company (Enter takes current_company), the stock type, the quantity, and
// Enter after the completion message. Buying 37 at $25 takes 925 of the 1000 cash, and 3 + 37
// gives the 40 expected. Company i is drawn on row i + 2, so company 1 is on row 3.
TEST_F(TradingScreen, NewCountReplacesTheOldOneInItsCell) {
    Company *c = list_company(1, "ABC");
    c->price[PREFERRED][0] = 25;
    player.holdings[1].held[PREFERRED] = 3;
    player.cash = 1000;
    current_company = 1;
    door_test_begin("\r" "22\r" "37\r" "\r");
    draw_main_screen();
    trade(TRADE_BUY);
    kit::Screen screen;
    screen.feed(door_test_output());
    EXPECT_EQ("       40/$ 25", screen.text_at(46, 3, 14)) << screen.dump();
    EXPECT_EQ("      0/$ 10", screen.text_at(32, 3, 12)) << screen.dump();   // common untouched
    EXPECT_EQ("   ", screen.text_at(4, 3, 3)) << screen.dump();              // arrow gone
    EXPECT_EQ(0, screen.scrolled_lines());
}

// An option trade asks for no stock type, so the quantity follows the company directly. Exercising
// 6 of the 9 options leaves 3 and raises common from 1 to 7, so two cells must change.
TEST_F(TradingScreen, ExerciseUpdatesOptionsAndCommonCells) {
    Company *c = list_company(0, "OPT");
    c->conversion_price = 4;
    player.holdings[0].held[OPTIONS] = 9;
    player.holdings[0].held[COMMON] = 1;
    player.cash = 100;
    door_test_begin("\r" "6\r" "\r");
    draw_main_screen();
    trade(TRADE_OPTION);
    kit::Screen screen;
    screen.feed(door_test_output());
    EXPECT_EQ("      3/$ 10", screen.text_at(16, 2, 12)) << screen.dump();
    EXPECT_EQ("      7/$ 10", screen.text_at(32, 2, 12)) << screen.dump();
}

// The short column replaces the common one only during the trade. Afterwards the cell must read
// the 2 shares held, not the 3 sold short.
TEST_F(TradingScreen, ShortSaleLeavesTheCommonColumnShowingAfterwards) {
    Company *c = list_company(0, "SHO");
    c->price[COMMON][0] = 20;
    player.holdings[0].held[COMMON] = 2;
    player.cash = 100;
    player.graphics_mode = 2;
    door_test_begin("\r" "3\r" "\r");
    draw_main_screen();
    trade(TRADE_SELL_SHORT);
    kit::Screen screen;
    screen.feed(door_test_output());
    EXPECT_NE(std::string::npos, screen.row(1).find("Common")) << screen.dump();
    EXPECT_EQ(std::string::npos, screen.row(1).find("Shares Short")) << screen.dump();
    EXPECT_EQ("      2/$ 20", screen.text_at(32, 2, 12)) << screen.dump();
    EXPECT_EQ(3, player.holdings[0].short_shares);
}

TEST_F(TradingScreen, BrokerReportFillsTheMenuAreaAndClearsTheRest) {
    unsigned seed = 1;
    // The rand() sequence differs between C libraries, so a fitting seed is searched for rather
    // than fixed.
    for (;; seed++) {
        std::srand(seed);
        const int draw = std::rand() & 127;
        if (draw >= 32 && draw <= 39) break;   // the exact vocabulary
    }
    Company *c = list_company(2, "CMN");
    std::strcpy(c->name, "Common Only Corp");
    // With only common issued the report has a single line, and the rows below it must be blanked.
    c->total[OPTIONS] = c->total[PREFERRED] = c->total[BONDS] = 0;
    c->trend[COMMON] = 6;
    current_company = 2;
    player.cash = 100;
    // Seeding again restarts the sequence, so the report's one draw is the value found above;
    // nothing in between may call rand().
    std::srand(seed);
    door_test_begin("\r\r\r");
    draw_main_screen();
    ASSERT_EQ(1, broker_report());
    kit::Screen screen;
    screen.feed(door_test_output());
    EXPECT_EQ("  Brokers Report on Common Only Corp...", screen.row(15)) << screen.dump();
    EXPECT_TRUE(screen.cell(2, 15).bold);
    EXPECT_EQ("", screen.row(16));
    EXPECT_EQ("  Common shares are expected to be moderately bought", screen.row(17));
    EXPECT_FALSE(screen.cell(2, 17).bold);
    for (int row = 18; row <= 21; row++) EXPECT_EQ("", screen.row(row)) << row << screen.dump();
    EXPECT_EQ(0, screen.scrolled_lines());
    EXPECT_EQ("   ", screen.text_at(4, 4, 3)) << screen.dump();   // arrow gone
    EXPECT_EQ(70, player.cash);
}

}  // namespace
