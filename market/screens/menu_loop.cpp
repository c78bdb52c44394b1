// The one menu loop that every menu, the company selection and the stock-type selection run.
#include "market/screens/menu_loop.h"

#include "common/market_file.h"
#include "market/screens/markers.h"
#include "market/screens/market_table.h"
#include "market/screens/plain_menu.h"
#include "market/screens/section_bar.h"
#include "market/screens/session_exit.h"
#include "market/terminal/plain_output.h"
#include "market/terminal/terminal.h"

namespace {

constexpr int ITEM_COLUMN = 30;
constexpr int ARROW_COLUMN = 4;
constexpr int EVENT_PAUSE_SECONDS = 3;

// The codes 71, 72, 79 and 80 are also the codes of capital letters, so a typed 'P' moves down
// like the arrow key. A menu that wants such a letter for itself has to take it in accept, which
// sees the key first.
enum MenuKey {
    KEY_ENTER = 13,
    KEY_SPACE = 32,
    KEY_REDRAW = '*',
    KEY_PAD_END = '1',
    KEY_PAD_DOWN = '2',
    KEY_PAD_HOME = '7',
    KEY_PAD_UP = '8',
    KEY_HOME = 71,               // also 'G'
    KEY_UP = 72,                 // also 'H'
    KEY_END = 79,                // also 'O'
    KEY_DOWN = 80,               // also 'P'
};

void draw_marker(const MenuSpec *menu, int item, int bright) {
    if (menu->marker == MENU_ARROW)
        mark_company(bright, ARROW_COLUMN, menu->first_row + item);
    else
        mark_menu_item(bright, ITEM_COLUMN, menu->first_row + item);
}

// Has to compute the same column and row as draw_marker, or the old mark stays on the screen when
// the marker moves.
void erase_marker(const MenuSpec *menu, int item) {
    if (menu->marker == MENU_ARROW)
        clear_company_mark(ARROW_COLUMN, menu->first_row + item);
    else
        clear_menu_mark(ITEM_COLUMN, menu->first_row + item);
}

// Paints from the top down and ends with the prompt. The marker is not drawn here: the loop puts
// it back at the start of its next turn.
void redraw_screen(const MenuSpec *menu) {
    clear_screen();
    if (menu->upper)
        menu->upper();
    else
        show_market_table();
    if (menu->draw) menu->draw();
    show_messages_bar();
    if (menu->prompt) menu->prompt();
}

// A warning is answered and the menu goes on; every other event ends the session.
void answer_event(const MenuSpec *menu, int key) {
    const char *text = nullptr;
    switch (key) {
    case KEY_TIME_WARNING: text = "Warning...Less than 5 minutes remaining..."; break;
    case KEY_TIMEOUT:      text = "Time expired, termination game..."; break;
    case KEY_NOT_ACTIVE:   text = "No keyboard activity, termination game..."; break;
    case KEY_NO_CARRIER:   text = "Loss of carrier, termination game..."; break;
    // An ordinary key leaves before anything is written, so the prompt line stays as it is.
    default: return;
    }
    set_cursor(0, 23);
    put_text("%s", text);
    sleep_seconds(EVENT_PAUSE_SECONDS);
    // Does not come back, so the prompt below is redrawn for the time warning alone.
    if (key != KEY_TIME_WARNING) end_session(SESSION_PLAYED);
    if (menu->prompt) menu->prompt();
}

// Plain output names the keys and the marked item in words instead of drawing the marker.
void announce_keys(const MenuSpec *menu) {
    // An empty menu counts as one item, so that count - 1 never asks for the key of item -1.
    int count = menu->item_count > 0 ? menu->item_count : 1;
    set_cursor(0, 23);
    put_text("Keys: %c to %c choose, Enter takes the marked one, 8 and 2 move the mark up "
             "and down, * shows it all again\r\n",
             plain_item_key(0), plain_item_key(count - 1));
}

void announce_marked(const MenuSpec *menu, int item) {
    set_cursor(0, 23);
    // Under the arrow marker the item number is a company number, and the range is checked before
    // it indexes the table.
    if (menu->marker == MENU_ARROW && item >= 0 && item < COMPANY_COUNT) {
        const Company &c = market.companies[item];
        put_text("Marked: %.3s %.31s ", c.symbol, c.name);
    } else {
        put_text("Marked: %s ", plain_item_text(item));
    }
}

}  // namespace

int plain_menu_turn(const MenuSpec *menu, int item, int *told) {
    // Storing item + 1 keeps 0 free for "nothing told yet": after item 0 is named *told is 1, and
    // a move to item 2 (3 != 1) names the new one. A key that moves nothing stays silent.
    if (*told != item + 1) {
        if (*told == 0)
            announce_keys(menu);
        announce_marked(menu, item);
        *told = item + 1;
    }
    return get_menu_key();
}

int run_menu_at(const MenuSpec *menu, int *item, int (*accept)(int key)) {
    int last = menu->item_count > 0 ? menu->item_count - 1 : 0;
    int n = *item;
    // A start outside the menu goes to the first item, not the nearest: 40 among twelve companies
    // gives 0.
    if (n < 0 || n > last) n = 0;
    int told = 0;   // plain output: 0 nothing told yet, else 1 + the item last named
    for (;;) {
        int key;
        if (plain_output()) {
            key = plain_menu_turn(menu, n, &told);
        } else {
            draw_marker(menu, n, 1);
            key = get_menu_key();
        }
        // Session events pass through accept as well. An accept that answers non-zero for one
        // keeps it from answer_event, and the session goes on.
        if (key != 0 && accept && accept(key)) {
            *item = n;
            return key;
        }
        if (plain_output()) {
            // Tried before the switch, so a key that names an item chooses it even where the loop
            // would use the same code to move.
            int chosen = plain_key_item(key, menu->item_count);
            if (chosen >= 0) {
                *item = chosen;
                return MENU_CHOSEN;
            }
        }
        int next = n;
        switch (key) {
        case KEY_ENTER:
        case KEY_SPACE:
            draw_marker(menu, n, 0);
            *item = n;
            return MENU_CHOSEN;
        case KEY_REDRAW:
            redraw_screen(menu);
            told = 0;
            break;
        case KEY_PAD_END: case KEY_END:   next = last; break;
        case KEY_PAD_DOWN: case KEY_DOWN: next = n < last ? n + 1 : n; break;
        case KEY_PAD_HOME: case KEY_HOME: next = 0; break;
        case KEY_PAD_UP: case KEY_UP:     next = n > 0 ? n - 1 : n; break;
        default:
            // Only real keys count here; 0 and negative codes do not cause the keys to be told
            // again.
            if (plain_output() && key > 0)
                told = 0;   // a key the menu does not take: the keys are told again
            answer_event(menu, key);
            break;
        }
        // At either end next equals n, so nothing is erased and the marker is just drawn again in
        // place.
        if (next != n) {
            erase_marker(menu, n);
            n = next;
        }
    }
}

int run_menu(const MenuSpec *menu, int start, int (*accept)(int key)) {
    int item = start;
    int key = run_menu_at(menu, &item, accept);
    // Item numbers are 0 or more and accepted keys come back negative: 'Q' (81) gives -181. A
    // caller that also needs the item under the marker uses run_menu_at.
    return key == MENU_CHOSEN ? item : -(100 + key);
}
