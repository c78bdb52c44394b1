// The caller's line as the door library reports it.
#include "market/terminal/caller_line.h"

#include "door/opendoor.h"

int is_remote() {
    return od_control.remote != 0;
}

int caller_hung_up() {
    return !od_carrier();
}

int caller_screen_size(int *columns, int *rows, const char **source) {
    int from = od_window_size(columns, rows);
    *source = od_window_source(from);
    return from != DOOR_WINDOW_UNKNOWN;
}
