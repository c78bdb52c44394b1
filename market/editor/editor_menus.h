// The six menus of the sysop editor, drawn in rows 14-21 under whatever the upper screen
// shows, with the one prompt "Select edit function..." on row 23.
#pragma once

#include "market/screens/menu_loop.h"

// Items of each menu, in order (the MenuSpec item numbers).
enum EditorMainItem { MAIN_EDIT_PLAYERS, MAIN_EDIT_COMPANIES, MAIN_EDITOR_HELP, MAIN_EXIT };
enum PlayerEditItem {
    PLAYER_NAME, PLAYER_LAST_PLAYED, PLAYER_LAST_TRADED, PLAYER_GRAPHICS, PLAYER_HOLDINGS,
    PLAYER_HELP, PLAYER_EXIT,
};
enum HoldingsEditItem {
    HOLDINGS_MONEY, HOLDINGS_OPTIONS, HOLDINGS_COMMON, HOLDINGS_PREFERRED, HOLDINGS_BONDS,
    HOLDINGS_HELP, HOLDINGS_EXIT,
};
enum CompanyEditItem { COMPANY_TREND, COMPANY_PROFILE, COMPANY_STOCK, COMPANY_HELP, COMPANY_EXIT };
enum ProfileEditItem {
    PROFILE_NAME, PROFILE_SYMBOL, PROFILE_TYPE, PROFILE_HISTORY, PROFILE_HELP, PROFILE_EXIT,
};
enum StocksEditItem {
    STOCKS_OPTIONS, STOCKS_COMMON, STOCKS_PREFERRED, STOCKS_BONDS, STOCKS_HELP, STOCKS_EXIT,
};

// The menus for run_menu_at. "*" redraws: the market table under the main editor menu; the
// edit buffer's player profile with the company arrow (editor_selected_company) under the
// player and holdings menus; the profile and trend line of editor_current_company under the
// three company menus.
extern const MenuSpec EDITOR_MAIN_MENU;
extern const MenuSpec PLAYER_EDIT_MENU;
extern const MenuSpec HOLDINGS_EDIT_MENU;
extern const MenuSpec COMPANY_EDIT_MENU;
extern const MenuSpec COMPANY_PROFILE_MENU;
extern const MenuSpec COMPANY_STOCKS_MENU;

// The company whose holding the player screens show (player and holdings editors), and the
// company the company editor shows; each 0-11.
extern int editor_selected_company;
extern int editor_current_company;

// Draws a menu's bar on row 14 and its items (rows 15-21), then its prompt.
void show_editor_menu(const MenuSpec *menu);
void show_edit_prompt();                     // row 23: "Select edit function..."

// The upper screens that "*" draws.
void show_edit_player_screen();              // profile of the edit buffer and the dim arrow
void show_edit_company_screen();             // profile and trend line of the current company

// Column of the dim arrow beside the company symbols of the player profile.
constexpr int EDITOR_ARROW_COLUMN = 60;

// Paging keys of the player, holdings and company editors: +1 for PgDn, keypad 3 and the
// letter Q (same code as PgDn); -1 for PgUp, keypad 9 and I; 0 for any other key.
int editor_page_step(int key);
// For run_menu_at: takes exactly the paging keys.
int editor_paging_key(int key);
