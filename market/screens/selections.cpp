// The menus that choose something: graphics mode, company, security kind; and paging.
#include "market/screens/selections.h"

#include "common/records.h"
#include "market/screens/menu_loop.h"
#include "market/screens/menus.h"
#include "market/screens/plain_menu.h"
#include "market/screens/prompt_line.h"
#include "market/screens/screen_state.h"
#include "market/screens/session_state.h"
#include "market/terminal/plain_output.h"
#include "market/terminal/terminal.h"

namespace {

// Runs the menus that pick a graphics mode, a company or a security kind, and pages the sysop.
// Each choice passes a start item to run_menu_at by pointer and reads the chosen item back from
// it. The mode and the company are then stored in session state, while the security kind is only
// returned.
void show_graphics_prompt() { show_prompt("Select graphics mode..."); }
void show_company_prompt() { show_prompt("Select a company..."); }
void show_stock_type_prompt() { show_prompt("Select a stock type..."); }

const MenuSpec GRAPHICS_MENU = {16, 3, show_graphics_menu, show_graphics_prompt, nullptr, MENU_ITEMS};
const MenuSpec STOCK_TYPE_MENU = {16, 4, show_stock_type_menu, show_stock_type_prompt, nullptr,
                                  MENU_ITEMS};
// The two company specs differ only in the menu they redraw, since the arrow runs over rows 2 to
// 13 above either one.
const MenuSpec COMPANY_FROM_MAIN = {2, COMPANY_COUNT, show_main_menu, show_company_prompt, nullptr,
                                    MENU_ARROW};
const MenuSpec COMPANY_FROM_TRADING = {2, COMPANY_COUNT, show_trading_menu, show_company_prompt,
                                       nullptr, MENU_ARROW};

}  // namespace

// A mode outside 0-2 (a damaged record) starts the menu on its first item.
int graphics_menu() {
    // Kept as found, not corrected: a record holding 7 starts on item 0, and choosing 0 still
    // counts as a change.
    int mode_on_entry = player.graphics_mode;
    show_graphics_menu();
    show_graphics_prompt();
    int item = (mode_on_entry >= 0 && mode_on_entry <= 2) ? mode_on_entry : 0;
    run_menu_at(&GRAPHICS_MENU, &item, nullptr);
    player.graphics_mode = (int16_t)item;
    return item != mode_on_entry;
}

int select_company(int from_trading) {
    // Other output has the arrow move over a table already on screen; plain output needs the
    // companies listed with their keys first.
    if (plain_output()) {
        set_cursor(0, 2);
        show_plain_companies();
    }
    show_company_prompt();
    int item = current_company;
    run_menu_at(from_trading ? &COMPANY_FROM_TRADING : &COMPANY_FROM_MAIN, &item, nullptr);
    current_company = item;
    return item;
}

int select_stock_type() {
    show_stock_type_menu();
    show_stock_type_prompt();
    // Starts on the first kind each time. The result counts from 0, whereas show_price_graph takes
    // kinds from 1.
    int item = 0;
    run_menu_at(&STOCK_TYPE_MENU, &item, nullptr);
    return item;
}

int page_sysop() {
    set_cursor(0, 15);
    // Seven rows, 15 to 21, each line end moving the cursor to the next; row 22 is left as it was.
    for (int i = 0; i < 7; i++) {
        clear_line();
        put_text("\r\n");
    }
    set_cursor(6, 15);
    door_page();
    return 1;
}
