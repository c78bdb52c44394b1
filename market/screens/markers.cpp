// The item marker of the menus and the company arrow of the company selection.
#include "market/screens/markers.h"

#include "market/screens/screen_mode.h"
#include "market/screens/screen_state.h"
#include "market/terminal/plain_output.h"
#include "market/terminal/terminal.h"

namespace {

bool mode_draws() {
    int mode = screen_mode();
    return mode >= MODE_PLAIN && mode <= MODE_COLOUR;
}

}  // namespace

// Plain output draws no marker: the menu loop names the marked item in words.
// The trailing cursor moves leave the terminal cursor inside the marker.
void mark_menu_item(int bright, int column, int row) {
    if (plain_output())
        return;
    set_cursor(column, row);
    if (!mode_draws()) return;
    const char *attribute = bright ? ESC "[1m" : ESC "[0m";
    if (screen_mode() == MODE_PLAIN)
        put_text("%s[+]" ESC "[2D", attribute);
    else
        put_text("%s[\x04]" ESC "[2D", attribute);
}

void clear_menu_mark(int column, int row) {
    if (plain_output())
        return;
    set_cursor(column, row);
    if (!mode_draws()) return;
    put_text(ESC "[0m[ ]" ESC "[2D");
}

void mark_company(int bright, int column, int row) {
    if (plain_output())
        return;
    set_cursor(column, row);
    if (!mode_draws()) return;
    const char *attribute = bright ? ESC "[1m" : ESC "[0m";
    if (screen_mode() == MODE_PLAIN)
        put_text("%s==>" ESC "[1D", attribute);
    else
        put_text("%s\xCD\xCD\x10" ESC "[1D", attribute);
}

void clear_company_mark(int column, int row) {
    if (plain_output())
        return;
    set_cursor(column, row);
    if (!mode_draws()) return;
    put_text(ESC "[0m   ");
}

void clear_company_arrow() {
    clear_company_mark(4, current_company + 2);
}
