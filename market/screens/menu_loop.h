// The one menu loop every menu of the game runs in.
#pragma once

enum MenuMarker {
    MENU_ITEMS = 0,   // "[+]" item marker at column 30 of row first_row + n
    MENU_ARROW = 1,   // company arrow at column 4 of row first_row + n
};

// A menu for the loop. The loop draws nothing on entry but the marker: the caller draws the
// menu and its prompt line first (the company selection draws only its prompt).
// clang-format off
struct MenuSpec {
    int first_row;                   // row of item 0
    int item_count;
    void (*draw)();                  // bar and items (rows 14-21), for "*"; may be null
    void (*prompt)();                // the prompt line, for "*" and after a warning; may be null
    void (*upper)();                 // the upper screen for "*"; null = show_market_table
    int marker;                      // MenuMarker
};
// clang-format on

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

// Plain output's turn of a menu loop in place of drawing the marker: names the keys when
// *told is 0 (a loop sets it to 0 to have them told again) and the marked item when it is
// not the one last named, then reads the next key as get_menu_key does.
int plain_menu_turn(const MenuSpec *menu, int item, int *told);

// The same from item `start`: returns the chosen item, or -(100 + key) for a key accept took.
int run_menu(const MenuSpec *menu, int start, int (*accept)(int key));
