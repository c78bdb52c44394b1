// The fixed 80 x 24 screen: market table (rows 0-13), section bar (14), menu area (15-21),
// "MESSAGES & PROMPTS" (22), prompt line (23); the shared menu loop and prompt-line routines.
// Everything follows the caller's graphics mode (screen_mode(): player.graphics_mode, any
// value outside 0-2 drawn as 0): 0 plain ASCII, 1 code page 437 line characters, 2 line
// characters and colour. Positions are 0-based column, row.
#pragma once

extern int current_company;      // company last chosen in a company selection, 0-11
extern int short_column;         // 1 while the market table's third column shows short sales

// Clears the row, then one bar: two blanks, the attribute, a fill run, the title, a fill run,
// "\r\n". The runs of the titles the game uses are fixed per title; any other title is
// centred in 76 columns.
void show_section_bar(const char *title, int row);

// Rows 0-13: title bar, column header (for short_column), the twelve company rows.
void show_market_table();
void show_market_row(int company);           // one company row (row company + 2), cleared first
// Set or clear short_column and rewrite the header on row 1 and the third cell of every row.
void show_short_column();
void show_common_column();
// Writes "%9ld" at column 14 + 16 cell of the company's row in the attribute in force; cell 0
// options, 1 the third column, 2 preferred, 3 bonds. The caller sets the attribute.
void update_count_cell(int company, int cell, long count);

// The menus: bar on row 14, then "\x1b[0;37;40m", then rows 15-21 cleared, items at column 30.
void show_main_menu();
void show_graphics_menu();
void show_help_menu();
void show_trading_menu();
void show_trading_help_menu();
void show_stock_type_menu();
void show_messages_bar();                    // row 22, then "\x1b[0;37;40m"

// Prompt line (row 23, cleared first).
void show_cash_line();
void show_prompt(const char *text);          // "\x1b[0m  " and the text
void show_help_prompt();                     // "Select help subject..." of both help menus
void show_error(const char *text);           // with the bell, then 5 seconds
// Reads one line into line_buffer; a fatal session event ends the session (status 0), a
// five-minute warning leaves its marker text in line_buffer and returns.
void wait_for_enter();
// 1 for a line starting with Y or y, 0 for N or n, else the default (empty line, warning).
// Ends the session on a fatal event like wait_for_enter.
int ask_yes_no(const char *question, int default_answer);

// Markers; each moves the cursor first. A graphics mode outside 0-2 draws nothing.
void mark_menu_item(int bright, int column, int row);
void clear_menu_mark(int column, int row);
void mark_company(int bright, int column, int row);
void clear_company_mark(int column, int row);
void clear_company_arrow();                  // column 4 of row current_company + 2

// For a typed line holding a session event's marker: the message at column 1 of row 23 and a
// 5-second pause; -1 for carrier lost, inactivity and time used up (the caller ends the
// session), 0 for the five-minute warning. Any other line: nothing shown, 0.
int check_input_event(const char *line);
// The same for an event key code (-1 .. -4); -3 gives 0, any other code writes nothing, 0.
int report_session_event(int code);

// --- the one menu loop
enum MenuMarker {
    MENU_ITEMS = 0,                  // "[+]" item marker at column 30 of row first_row + n
    MENU_ARROW = 1,                  // company arrow at column 4 of row first_row + n
};

// A menu for the loop. The loop draws nothing on entry but the marker: the caller draws the
// menu and its prompt line first (the company selection draws only its prompt).
struct MenuSpec {
    int first_row;                   // row of item 0
    int item_count;
    void (*draw)();                  // bar and items (rows 14-21), for "*"; may be null
    void (*prompt)();                // the prompt line, for "*" and after a warning; may be null
    void (*upper)();                 // the upper screen for "*"; null = show_market_table
    int marker;                      // MenuMarker
};

constexpr int MENU_CHOSEN = 0;

// Runs the loop with the marker on *item (clamped into the menu). Enter or Space draws the dim
// marker and returns MENU_CHOSEN with the item in *item. Before the loop's own handling every
// key but 0 is offered to accept (when not null); a key it takes (non-zero answer) is returned
// at once with *item the item under the bright marker, so a caller can add keys: Ctrl-E in the
// main menu, PgUp/PgDn and their keypad digits in the editor. Keys of the loop: "*" redraws
// the whole screen (clear, upper, draw, messages bar, prompt) and keeps the item; "1"/End,
// "2"/Down, "7"/Home, "8"/Up move without wrapping (so do 'O', 'P', 'G', 'H', same codes);
// a five-minute warning shows its message at (0, 23) for 3 seconds and redraws the prompt;
// any other event shows its message there for 3 seconds and ends the session (status 0).
int run_menu_at(const MenuSpec *menu, int *item, int (*accept)(int key));

// The same from item `start`: returns the chosen item, or -(100 + key) for a key accept took.
int run_menu(const MenuSpec *menu, int start, int (*accept)(int key));

// The menus of this frame for callers that run them: the main command menu (prompt: the cash
// line) and the two help menus (prompt: show_help_prompt).
extern const MenuSpec MAIN_MENU_SPEC;
extern const MenuSpec HELP_MENU_SPEC;
extern const MenuSpec TRADING_HELP_MENU_SPEC;

int graphics_menu();                         // 1 when the mode changed
// Arrow over the market table from current_company; from_trading picks the menu that "*"
// redraws (1 trading menu, 0 main menu). Returns the chosen company, now current_company;
// the dim arrow stays until clear_company_arrow.
int select_company(int from_trading);
int select_stock_type();                     // SecurityKind
int page_sysop();                            // clears rows 15-21, pages; returns 1
