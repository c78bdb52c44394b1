// The main help menu and the trading help menu.
#include "market/help/help.h"
#include "market/screens/menu_loop.h"
#include "market/screens/menus.h"

namespace {

constexpr int EXIT_HELP = 6;

// Both menus keep the marker on the entry last chosen while they run.
void run_help_menu(const MenuSpec *menu, void (*draw)(), const HelpPage *const *pages) {
    draw();
    show_help_prompt();
    int item = 0;
    for (;;) {
        run_menu_at(menu, &item, nullptr);
        if (item == EXIT_HELP) return;
        show_help_page(pages[item]);
        draw();
        show_help_prompt();
    }
}

}  // namespace

void help_menu() {
    run_help_menu(&HELP_MENU_SPEC, show_help_menu, main_help_pages);
}

void trading_help_menu() {
    run_help_menu(&TRADING_HELP_MENU_SPEC, show_trading_help_menu, trading_help_pages);
}
