// The sysop editor's menus and their prompt.
#include "market/editor/editor_menus.h"

#include "door/opendoor.h"
#include "market/screens/company_profile.h"
#include "market/screens/markers.h"
#include "market/screens/menu_loop.h"
#include "market/screens/plain_menu.h"
#include "market/screens/player_profile.h"
#include "market/screens/prompt_line.h"
#include "market/screens/section_bar.h"
#include "market/terminal/plain_output.h"
#include "market/terminal/terminal.h"

// Describes the editor's menus as data and draws them. Each text table goes through a
// parameterless draw function to draw_menu_text, and a MenuSpec joins that function to the shared
// prompt and, except for the main menu, to the screen shown above it. The screen functions take no
// arguments either, so they read the two company indexes below, which must hold the company to
// show before a redraw. Paging keys are translated at the end of the file, apart from the menu
// items.
int editor_selected_company;
int editor_current_company;

namespace {

// Every menu owns all of rows 15-21, however few items it has. An item whose row falls outside
// this range would silently not be drawn.
const int MENU_AREA_FIRST = 15;
const int MENU_AREA_LAST = 21;
const int ITEM_COLUMN = 30;
const int BAR_ROW = 14;

}   // namespace

// first_row and count must agree with the first two numbers of the matching MenuSpec, or the loop
// would work on other rows than those drawn. Seven items fill rows 15-21 exactly.
struct EditorMenuText {
    const char *bar;             // section bar title on row 14
    int first_row;               // row of the first item
    int count;
    const char *items[7];
};

namespace {

// clang-format off
const EditorMenuText MAIN_TEXT = {
    "MAIN EDITOR MENU", 16, 4,
    {"[ ] Edit Players", "[ ] Edit Companies", "[ ] Editor Help", "[ ] Exit Editor"},
};
const EditorMenuText PLAYER_TEXT = {
    "PLAYER EDIT MENU", 15, 7,
    {"[ ] Player name", "[ ] Last date played", "[ ] Last date traded", "[ ] Graphics mode",
     "[ ] Stocks holdings", "[ ] Help edit", "[ ] Exit editor"},
};
const EditorMenuText HOLDINGS_TEXT = {
    "PLAYER EDIT MENU", 15, 7,
    {"[ ] Player money", "[ ] Options", "[ ] Common stock", "[ ] Preferred stock", "[ ] Bonds",
     "[ ] Help edit", "[ ] Exit editor"},
};
const EditorMenuText COMPANY_TEXT = {
    "COMPANY EDIT MENU", 16, 5,
    {"[ ] General Trend", "[ ] Company Profile", "[ ] Company Stock", "[ ] Help edit",
     "[ ] Exit editor"},
};
const EditorMenuText PROFILE_TEXT = {
    "COMPANY PROFILE MENU", 15, 6,
    {"[ ] Company Name", "[ ] Exchange Symbol", "[ ] Company Type", "[ ] Company History",
     "[ ] Help edit", "[ ] Exit editor"},
};
const EditorMenuText STOCKS_TEXT = {
    "COMPANY STOCKS MENU", 15, 6,
    {"[ ] Options", "[ ] Common stock", "[ ] Preferred stock", "[ ] Bonds", "[ ] Help edit",
     "[ ] Exit editor"},
};
// clang-format on

void draw_menu_text(const EditorMenuText *menu) {
    // The plain list takes only the title, items and count; first_row plays no part in it.
    if (plain_output()) {
        set_cursor(0, BAR_ROW);
        show_plain_menu(menu->bar, menu->items, menu->count);
        return;
    }
    show_section_bar(menu->bar, BAR_ROW);
    // Colours persist on a terminal, so they are set to white on black before the rows are cleared
    // and written.
    put_text(ESC "[0;37;40m");
    // Rows without an item are cleared too, so a shorter menu leaves nothing of a longer one. With
    // first_row 16 and count 4, row 15 gives item -1 and stays blank, rows 16-19 give items 0-3,
    // and rows 20 and 21 stay blank.
    for (int row = MENU_AREA_FIRST; row <= MENU_AREA_LAST; row++) {
        set_cursor(0, row);
        clear_line();
        int item = row - menu->first_row;
        if (item >= 0 && item < menu->count) {
            set_cursor(ITEM_COLUMN, row);
            put_text("%s\r\n", menu->items[item]);
        }
    }
}

void draw_main() {
    draw_menu_text(&MAIN_TEXT);
}
void draw_player() {
    draw_menu_text(&PLAYER_TEXT);
}
void draw_holdings() {
    draw_menu_text(&HOLDINGS_TEXT);
}
void draw_company() {
    draw_menu_text(&COMPANY_TEXT);
}
void draw_profile() {
    draw_menu_text(&PROFILE_TEXT);
}
void draw_stocks() {
    draw_menu_text(&STOCKS_TEXT);
}

}   // namespace

void show_edit_prompt() {
    show_prompt("Select edit function...");
}

namespace {

// Plain output: the keys that page the editor's records, which the menu loop does not know.
void show_plain_paging_keys() {
    if (plain_output())
        put_text("9 or Page Up shows the one before, 3 or Page Down the next one\r\n");
}

}   // namespace

void show_edit_player_screen() {
    show_player_profile(editor_selected_company);
    // The arrow goes on after the profile it points into. Company 0 is on row 2 and company 11 on
    // row 13, the last row above the menu bar.
    mark_company(0, EDITOR_ARROW_COLUMN, 2 + editor_selected_company);
    show_plain_paging_keys();
}

void show_edit_company_screen() {
    show_company_profile(editor_current_company);
    show_trend_line(editor_current_company);
    show_plain_paging_keys();
}

// In each spec the labels must keep the order of the matching enum in the header, because the item
// numbers are positions in the list.
const MenuSpec EDITOR_MAIN_MENU = {16, 4, draw_main, show_edit_prompt, nullptr, MENU_ITEMS};
const MenuSpec PLAYER_EDIT_MENU = {15, 7, draw_player, show_edit_prompt, show_edit_player_screen,
                                   MENU_ITEMS};
const MenuSpec HOLDINGS_EDIT_MENU = {15, 7, draw_holdings, show_edit_prompt,
                                     show_edit_player_screen, MENU_ITEMS};
const MenuSpec COMPANY_EDIT_MENU = {16, 5, draw_company, show_edit_prompt,
                                    show_edit_company_screen, MENU_ITEMS};
const MenuSpec COMPANY_PROFILE_MENU = {15, 6, draw_profile, show_edit_prompt,
                                       show_edit_company_screen, MENU_ITEMS};
const MenuSpec COMPANY_STOCKS_MENU = {15, 6, draw_stocks, show_edit_prompt,
                                      show_edit_company_screen, MENU_ITEMS};

// Draws the menu and then its prompt, skipping whichever is null. The upper screen is left as it
// is and no key is read.
void show_editor_menu(const MenuSpec *menu) {
    if (menu->draw)
        menu->draw();
    if (menu->prompt)
        menu->prompt();
}

namespace {

// These are the digit characters themselves, so a typed 9 or 3 pages just as the keypad does.
const int KEYPAD_PGUP = '9';
const int KEYPAD_PGDN = '3';

}   // namespace

// Gives a direction only; keeping the resulting record or company in range is up to the caller.
int editor_page_step(int key) {
    switch (key) {
    case DOOR_KEY_PGDN:
    case KEYPAD_PGDN:
        return 1;
    case DOOR_KEY_PGUP:
    case KEYPAD_PGUP:
        return -1;
    default:
        return 0;
    }
}

// Derived from the step so that both agree on the keys: '9' gives -1, which counts as taken and
// returns 1.
int editor_paging_key(int key) {
    return editor_page_step(key) != 0;
}
