/*
 * Compares the caller's screen with the game's minimum and, when it is too small, holds start-up
 * in a key loop that either returns to let the session go on or ends it.
 */
#include "market/session/small_terminal.h"

#include "doorlog/door_log.h"
#include "market/screens/session_exit.h"
#include "market/terminal/caller_line.h"
#include "market/terminal/terminal.h"

void ask_small_terminal() {
    int columns = 0, rows = 0;
    const char *source = "";
    // One short side is enough to ask: 132x20 passes the column test but fails on rows.
    if (!caller_screen_size(&columns, &rows, &source) ||
        (columns >= GAME_COLUMNS && rows >= GAME_ROWS))
        return;
    door_log("terminal size %dx%d (%s) is below %dx%d: the caller is asked", columns, rows, source,
             GAME_COLUMNS, GAME_ROWS);
    put_text("\r\n");
    put_text("This game needs a screen of %dx%d.\r\n", GAME_COLUMNS, GAME_ROWS);
    put_text("Your terminal is %dx%d.\r\n", columns, rows);
    put_text("\r\n");
    put_text("Continue anyway (C) or quit (Q)? ");
    // Other keys fall through both tests and are waited out silently, without repeating the
    // question.
    for (;;) {
        int key = get_key();
        if (key == 'C' || key == 'c') {
            put_text("C\r\n");
            door_log("the caller goes on with the smaller terminal");
            return;
        }
        if (key == 'Q' || key == 'q') {
            put_text("Q\r\n");
            // Does not return, so the loop needs no exit here.
            end_session_because(SESSION_REFUSED, "left: the terminal is below 80x24");
        }
        if (key == KEY_NO_CARRIER || key == KEY_NOT_ACTIVE || key == KEY_TIMEOUT)
            end_session_because(SESSION_REFUSED, "ended at the terminal size question");
    }
}
