// The menus of the frame: their bars and item texts in rows 14-21.
#include "market/screens/menus.h"

#include "market/screens/menu_loop.h"
#include "market/screens/plain_menu.h"
#include "market/screens/prompt_line.h"
#include "market/screens/section_bar.h"
#include "market/terminal/plain_output.h"
#include "market/terminal/terminal.h"

namespace {

constexpr int MENU_BAR_ROW = 14;
constexpr int MENU_FIRST_ROW = 15;
constexpr int MENU_LAST_ROW = 21;
// The marker is drawn over the brackets that open each item text, so this must equal the item
// column of the menu loop.
constexpr int ITEM_COLUMN = 30;

// Every row of the menu area is cleared; rows without an item stay empty. Plain output
// lists the items with their keys.
void show_menu(const char *title, int first_item_row, const char *const *items, int count) {
    if (plain_output()) {
        set_cursor(0, MENU_BAR_ROW);
        show_plain_menu(title, items, count);
        return;
    }
    show_section_bar(title, MENU_BAR_ROW);
    // Resets the attributes after the bar, so its colours do not carry over into the menu rows.
    put_text(ESC "[0;37;40m");
    for (int row = MENU_FIRST_ROW; row <= MENU_LAST_ROW; row++) {
        set_cursor(0, row);
        clear_line();
        // Negative or past the count on rows without an item. With three items from row 16, row 15
        // gives -1 and rows 19 to 21 give 3 to 5, so they stay blank.
        int item = row - first_item_row;
        if (item >= 0 && item < count) {
            set_cursor(ITEM_COLUMN, row);
            put_text("%s\r\n", items[item]);
        }
    }
}

// The position in the list is the number the menu loop returns, so a new order changes what
// callers get. Each text starts with the empty brackets the marker fills.
const char *const MAIN_ITEMS[] = {
    "[ ] Brokers Report", "[ ] Company Profile", "[ ] Trade Stocks", "[ ] Page SysOp",
    "[ ] Change graphics", "[ ] Help", "[ ] Exit VTX",
};
const char *const GRAPHICS_ITEMS[] = {
    "[ ] No graphics", "[ ] IBM graphics", "[ ] IBM color graphics",
};
const char *const HELP_ITEMS[] = {
    "[ ] General Information", "[ ] Brokers Report", "[ ] Company Profile", "[ ] Trade Stocks",
    "[ ] Page SysOp", "[ ] Change Graphics", "[ ] Exit Help",
};
const char *const TRADING_ITEMS[] = {
    "[ ] Buy Stocks", "[ ] Sell Stocks", "[ ] Buy Short", "[ ] Sell Short",
    "[ ] Option Stocks", "[ ] Help Trading", "[ ] Quit Trading",
};
const char *const TRADING_HELP_ITEMS[] = {
    "[ ] General Trading", "[ ] Buy Stocks", "[ ] Sell Stocks", "[ ] Buy Short",
    "[ ] Sell Short", "[ ] Option Stocks", "[ ] Exit Help",
};
// In the order of the stock kinds: options, common, preferred, bonds. The selection's result is
// used as a kind.
const char *const STOCK_TYPE_ITEMS[] = {
    "[ ] Stock Options", "[ ] Common Stock", "[ ] Preferred Stock", "[ ] Bonds",
};

// Takes the array by reference, so the count follows the list and a plain pointer does not
// compile.
template <int N>
constexpr int count_of(const char *const (&)[N]) { return N; }

}  // namespace

void show_main_menu() {
    show_menu("MAIN COMMAND MENU", 15, MAIN_ITEMS, count_of(MAIN_ITEMS));
}

void show_graphics_menu() {
    // Starts one row lower than the seven-item menus, so a MenuSpec for it needs 16 as its first
    // row.
    show_menu("GRAPHICS SELECTION MENU", 16, GRAPHICS_ITEMS, count_of(GRAPHICS_ITEMS));
}

void show_help_menu() {
    show_menu("MAIN HELP MENU", 15, HELP_ITEMS, count_of(HELP_ITEMS));
}

void show_trading_menu() {
    show_menu("STOCK TRADING MENU", 15, TRADING_ITEMS, count_of(TRADING_ITEMS));
}

void show_trading_help_menu() {
    show_menu("TRADING HELP MENU", 15, TRADING_HELP_ITEMS, count_of(TRADING_HELP_ITEMS));
}

void show_stock_type_menu() {
    show_menu("STOCK TYPE SELECTION MENU", 16, STOCK_TYPE_ITEMS, count_of(STOCK_TYPE_ITEMS));
}

void show_help_prompt() {
    show_prompt("Select help subject...");
}

// The first row and the count repeat what show_main_menu passes to show_menu. If an item is added,
// the 7 must change too, or the marker cannot reach it. The null upper screen makes "*" paint the
// market table.
const MenuSpec MAIN_MENU_SPEC = {15, 7, show_main_menu, show_cash_line, nullptr, MENU_ITEMS};
const MenuSpec HELP_MENU_SPEC = {15, 7, show_help_menu, show_help_prompt, nullptr, MENU_ITEMS};
const MenuSpec TRADING_HELP_MENU_SPEC = {15, 7, show_trading_help_menu, show_help_prompt, nullptr,
                                         MENU_ITEMS};
