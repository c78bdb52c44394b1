/*
 * Drives the trading menu with prepared input and checks the screen left once it returns.
 */
#include "market/session/trading_menu.h"

#include "market/screens/screen_test_support.h"

namespace {

using TradingMenu = ScreenTest;

// Cash is set first because trading_menu draws the cash line before it runs the menu.
TEST_F(TradingMenu, ReturnsOnQuit) {
    player.cash = 150;
    begin("1\r");
    trading_menu();
    const kit::Screen &s = screen();
    EXPECT_NE(-1, s.find_column(14, "STOCK TRADING MENU"));
    EXPECT_EQ("[+]", s.text_at(30, 21, 3));
    EXPECT_EQ("  Current cash: $150", s.row(23));
}

}   // namespace
