// The menus in the menu area, rows 14-21, and the descriptions the menu loop runs them by.
#pragma once

#include "market/screens/menu_loop.h"

// The menus: bar on row 14, then "\x1b[0;37;40m", then rows 15-21 cleared, items at column 30.
void show_main_menu();
void show_graphics_menu();
void show_help_menu();
void show_trading_menu();
void show_trading_help_menu();
void show_stock_type_menu();
void show_help_prompt();   // "Select help subject..." of both help menus

// The menus for callers that run them: the main command menu (prompt: the cash
// line) and the two help menus (prompt: show_help_prompt).
extern const MenuSpec MAIN_MENU_SPEC;
extern const MenuSpec HELP_MENU_SPEC;
extern const MenuSpec TRADING_HELP_MENU_SPEC;
