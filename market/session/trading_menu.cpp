// The stock trading menu: each item a trade, the trading help, or back to the main menu.
#include "market/session/trading_menu.h"

#include "market/help/help.h"
#include "market/screens/menu_loop.h"
#include "market/screens/menus.h"
#include "market/screens/prompt_line.h"
#include "market/trading/trading.h"

namespace {

constexpr int QUIT_TRADING = 6;
constexpr int TRADING_HELP = 5;

const MenuSpec TRADING_MENU = {15, 7, show_trading_menu, show_cash_line, nullptr, MENU_ITEMS};

}   // namespace

void trading_menu() {
    show_trading_menu();
    show_cash_line();
    int item = 0;
    for (;;) {
        run_menu_at(&TRADING_MENU, &item, nullptr);
        if (item == QUIT_TRADING)
            return;
        if (item == TRADING_HELP)
            trading_help_menu();
        else
            trade(item);   // the items are in TradeKind order
        show_trading_menu();
        show_cash_line();
    }
}
