// Showing a help page screen by screen in the help area.
#include "market/help/help.h"
#include "market/screens/prompt_line.h"
#include "market/screens/session_state.h"
#include "market/terminal/terminal.h"

namespace {

constexpr int HELP_TOP_ROW = 15;
constexpr int HELP_TEXT_ROW = 17;      // first text row under a heading and its blank row
constexpr int HELP_LAST_ROW = 21;

void start_row(int row) {
    set_cursor(0, row);
    clear_line();
}

void show_heading(const char *heading) {
    start_row(HELP_TOP_ROW);
    const char *bold = player.graphics_mode == 2 ? ESC "[1;37;40m" : ESC "[1m";
    put_text("%s%s" ESC "[0m", bold, heading);
    start_row(HELP_TOP_ROW + 1);
}

// Writes one screen and returns the first row it left untouched below its text.
int show_screen(const HelpPage *page, int index) {
    const HelpScreen *screen = &page->screens[index];
    int row;
    if (index == 0) {
        show_heading(page->title);
        row = HELP_TEXT_ROW;
    } else if (page->layout == HELP_KEEPS_TITLE) {
        row = HELP_TEXT_ROW;           // the title and its blank row stay
    } else if (screen->heading) {
        show_heading(screen->heading);
        row = HELP_TEXT_ROW;
    } else {
        start_row(HELP_TOP_ROW);       // a screen that goes on with the same topic
        row = HELP_TOP_ROW + 1;
    }
    for (int i = 0; i < HELP_SCREEN_LINES && screen->lines[i] && row <= HELP_LAST_ROW; i++, row++) {
        start_row(row);
        if (screen->lines[i][0] != '\0') put_text("     %s", screen->lines[i]);
    }
    return row;
}

}  // namespace

void show_help_page(const HelpPage *page) {
    for (int i = 0; i < page->screen_count; i++) {
        for (int row = show_screen(page, i); row <= HELP_LAST_ROW; row++) start_row(row);
        wait_for_enter();
    }
}
