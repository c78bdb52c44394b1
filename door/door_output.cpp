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
    if (door.transport == DOOR_NO_SESSION) {
        struct timespec left = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000L};
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
        return;
    }
    // The pause watches the connection: keys typed meanwhile are kept for later, and once
    // the caller is gone nobody is left to read the message the pause is for. The board
    // kills a door some seconds after a hang-up, so the session's save must not wait.
    int64_t until = door_now_ms() + milliseconds;
    for (;;) {
        if (door.carrier_lost || door_hangup_signalled())
            return;
        int64_t left = until - door_now_ms();
        if (left <= 0)
            return;
        door_pump(left, 0);
    }
}
