// Output to the caller and pauses.
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "door/door_core.h"
#include "door/opendoor.h"

void od_disp_emu(const char *text, int remote_echo) {
    (void)remote_echo;
    if (text)
        door_output(text, strlen(text));
}

void od_clr_scr() {
    static const char CLEAR[] = "\x1b[2J\x1b[H";
    door_output(CLEAR, sizeof CLEAR - 1);
}

void od_clr_line() {
    static const char CLEAR_LINE[] = "\x1b[K";
    door_output(CLEAR_LINE, sizeof CLEAR_LINE - 1);
}

void od_set_cursor(int row, int column) {
    if (row < 1)
        row = 1;
    if (column < 1)
        column = 1;
    char sequence[32];
    int length = snprintf(sequence, sizeof sequence, "\x1b[%d;%dH", row, column);
    if (length > 0 && (size_t)length < sizeof sequence)
        door_output(sequence, (size_t)length);
}

void od_sleep(int32_t milliseconds) {
    door_flush();
    if (milliseconds <= 0)
        return;
    if (door.transport == DOOR_TEST) {
        door.test_slept_ms += milliseconds;
        door.test_clock_ms += milliseconds;
        return;
    }
    struct timespec left = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
