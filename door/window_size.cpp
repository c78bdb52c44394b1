/*
 * Answers how large the caller's terminal is and logs that size when it changes. Each query goes
 * through the sources afresh, from the telnet report over the terminal to the stored drop-file
 * size, and the first that has one wins. The file-level variables hold the drop-file size and what
 * was logged last; door_window_from_file resets them, and door_window_note stays silent until
 * door_window_log has run once.
 */
#include "door/window_size.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <cstdio>

#include "door/door_core.h"
#include "door/opendoor.h"
#include "doorlog/door_log.h"

namespace {

int file_columns, file_rows;
char file_name[16];
int logged_columns, logged_rows, logged_source;
unsigned noted_reports;
int started;   // 1 once the size at the start was logged

// The window size of the terminal on descriptor fd; 0 when it is none or gives none.
int terminal_window(int fd, int *columns, int *rows) {
    struct winsize ws;
    // A terminal whose size was never set can report 0x0, which counts as none, so the next source
    // gets its turn.
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        return 0;
    *columns = ws.ws_col;
    *rows = ws.ws_row;
    return 1;
}

}   // namespace

void door_window_from_file(int columns, int rows, const char *name) {
    // Both numbers are kept or neither: 80x0 is stored as 0x0 with an empty name, so testing
    // file_columns alone is enough later.
    file_columns = columns > 0 && rows > 0 ? columns : 0;
    file_rows = file_columns ? rows : 0;
    snprintf(file_name, sizeof file_name, "%s", file_columns ? name : "");
    // Without this reset, a new session with the same size and source as the previous one would
    // log nothing.
    logged_columns = logged_rows = logged_source = 0;
    noted_reports = 0;
    started = 0;
}

int od_window_size(int *columns, int *rows) {
    *columns = *rows = 0;
    if (door.transport == DOOR_NO_SESSION || door.transport == DOOR_CONSOLE)
        return DOOR_WINDOW_UNKNOWN;
    if (door.filter.window_columns > 0) {
        *columns = door.filter.window_columns;
        *rows = door.filter.window_rows;
        return DOOR_WINDOW_NAWS;
    }
    // Input is tried as well because output may be no terminal; a failed try leaves the zeros in
    // place.
    if (door.transport == DOOR_STDIO &&
        (terminal_window(door.out_fd, columns, rows) || terminal_window(door.in_fd, columns, rows)))
        return DOOR_WINDOW_PTY;
    if (file_columns > 0) {
        *columns = file_columns;
        *rows = file_rows;
        return DOOR_WINDOW_DROP_FILE;
    }
    return DOOR_WINDOW_UNKNOWN;
}

const char *od_window_source(int source) {
    switch (source) {
    case DOOR_WINDOW_NAWS:
        return "telnet NAWS";
    case DOOR_WINDOW_PTY:
        return "the terminal's window size";
    case DOOR_WINDOW_DROP_FILE:
        // Points into the static buffer, so the text changes with the next door_window_from_file.
        return file_name;
    default:
        return "not known";
    }
}

void door_window_log(int during_session) {
    started = 1;
    // Noted even when nothing gets logged below, so that one report is not looked at again after
    // every read.
    noted_reports = door.filter.window_reports;
    int columns, rows;
    int source = od_window_size(&columns, &rows);
    // The source counts too: 80x25 first from the drop file and then from NAWS gives two lines.
    if (source == DOOR_WINDOW_UNKNOWN ||
        (columns == logged_columns && rows == logged_rows && source == logged_source))
        return;
    logged_columns = columns;
    logged_rows = rows;
    logged_source = source;
    door_log("terminal size %dx%d (%s)%s", columns, rows, od_window_source(source),
             during_session ? ", changed during the session" : "");
}

void door_window_note() {
    int resized = door_window_signalled();
    if (started && (resized || door.filter.window_reports != noted_reports))
        door_window_log(1);
}
