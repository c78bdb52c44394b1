// The company history in the text editor: six lines of 77 columns on rows 16-21.
#include <cstring>

#include "common/market_file.h"
#include "market/editor/editor_menus.h"
#include "market/editor/text_edit.h"
#include "market/screens/section_bar.h"
#include "market/screens/session_exit.h"
#include "market/terminal/terminal.h"

namespace {

const int HISTORY_LEFT = 2;
const int HISTORY_TOP = 16;
const int STATUS_COLUMN = 2;
const int STATUS_ROW = 23;

}   // namespace

void history_to_edit_line(const char *history, char *line) {
    // The bounded length keeps a stored line without a terminator from being read past its field.
    size_t length = strnlen(history, HISTORY_WIDTH - 1);
    if (length > HISTORY_EDIT_COLUMNS)
        length = HISTORY_EDIT_COLUMNS;
    std::memcpy(line, history, length);
    // Pads the line to the full edit width, so each row of the block has a character in every
    // column.
    std::memset(line + length, ' ', HISTORY_EDIT_COLUMNS - length);
    line[HISTORY_EDIT_COLUMNS] = '\0';
}

void edit_line_to_history(const char *line, char *history) {
    size_t length = strnlen(line, HISTORY_EDIT_COLUMNS);
    // Undoes the padding: ABC followed by blanks becomes ABC again, and an all-blank line becomes
    // empty. Trailing blanks that were typed are dropped too.
    while (length > 0 && line[length - 1] == ' ')
        length--;
    // Clearing the whole field first removes the tail of a longer old line.
    std::memset(history, 0, HISTORY_WIDTH);
    std::memcpy(history, line, length);
}

void company_history_edit(int company) {
    if (company < 0 || company >= COMPANY_COUNT)
        return;
    Company &c = market.companies[company];
    // The editor works on this copy, so the company's history stays as it was unless the result is
    // TEXT_SAVED.
    char block[HISTORY_LINES][HISTORY_EDIT_WIDTH];
    for (int i = 0; i < HISTORY_LINES; i++)
        history_to_edit_line(c.history[i], block[i]);

    show_section_bar("COMPANY PROFILE EDIT", 14);
    put_text(ESC "[1;37;40m");
    set_cursor(0, 15);
    clear_line();
    put_text("  %.31s", c.name);
    put_text(ESC "[0m");
    for (int row = HISTORY_TOP; row < HISTORY_TOP + HISTORY_LINES; row++) {
        set_cursor(0, row);
        clear_line();
    }

    int result = text_edit(&block[0][0], HISTORY_LEFT, HISTORY_TOP, HISTORY_LINES,
                           HISTORY_EDIT_WIDTH, HISTORY_LINES, STATUS_COLUMN, STATUS_ROW,
                           "Abort edit (Y/[N]): ", "Save edit (Y/[N]): ");
    // An event ends the session before the copy back, so unsaved text in the block is discarded.
    if (result == TEXT_EVENT)
        end_session(SESSION_PLAYED);
    if (result == TEXT_SAVED) {
        for (int i = 0; i < HISTORY_LINES; i++)
            edit_line_to_history(block[i], c.history[i]);
    }
    // Runs after an aborted edit as well as a saved one, since the editor has drawn over the
    // screen either way.
    show_editor_menu(&COMPANY_PROFILE_MENU);
}
