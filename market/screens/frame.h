// The fixed 80 x 24 screen: market table (rows 0-13), section bar (14), menu area (15-21),
// "MESSAGES & PROMPTS" (22), prompt line (23); the shared menu loop and prompt-line routines.
#pragma once

extern int current_company;      // company last chosen in a company selection, 0-11
extern int short_column;         // 1 while the market table's third column shows short sales

void show_section_bar(const char *title, int row);
void show_market_table();
void show_market_row(int company);           // one company row (row company + 2)
void show_short_column();
void show_common_column();
void update_count_cell(int company, int cell, long count);   // "%9ld" at column 14 + 16 cell

void show_main_menu();
void show_graphics_menu();
void show_help_menu();
void show_trading_menu();
void show_trading_help_menu();
void show_stock_type_menu();
void show_messages_bar();

// Prompt line (row 23, cleared first).
void show_cash_line();
void show_prompt(const char *text);
void show_error(const char *text);           // with the bell, then 5 seconds
void wait_for_enter();                       // ends the session on a fatal event
int ask_yes_no(const char *question, int default_answer);   // 1 yes, 0 no

void mark_menu_item(int bright, int column, int row);
void clear_menu_mark(int column, int row);
void mark_company(int bright, int column, int row);
void clear_company_mark(int column, int row);
void clear_company_arrow();

// -1 for a line holding a fatal event's marker (message shown, 5 seconds), else 0.
int check_input_event(const char *line);
// The same for an event key code; -3 and other codes give 0.
int report_session_event(int code);

// A generic menu: its items at column 30 of rows first_row.. and what redraws it.
struct MenuSpec {
    int first_row;                   // row of item 0
    int item_count;
    void (*draw)();                  // bar and items (rows 14-21)
    void (*prompt)();                // the prompt line
    void (*upper)();                 // the upper screen for "*"; null = show_market_table
};
// Runs the menu loop from item `start`; returns the chosen item. Extra keys (Ctrl-E, PgUp...)
// are returned as -(100 + key) when accept(key) says so; null accepts none.
int run_menu(const MenuSpec *menu, int start, int (*accept)(int key));

int graphics_menu();                         // 1 when the mode changed
void trading_menu();
int select_company(int from_trading);        // the chosen company, now current_company
int select_stock_type();                     // SecurityKind
int page_sysop();                            // returns 1
