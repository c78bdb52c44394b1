/*
 * Sets up and drives the in-memory session by changing the shared door state and od_control
 * directly. Typed bytes go into door.test_input, time passes by moving door.test_clock_ms, and
 * reading or clearing the output flushes first so that buffered text is counted. Begin must come
 * first: typing and advancing the clock do nothing outside a test session.
 */
#include "door/door_test_io.h"

#include <cstdio>
#include <cstring>

#include "door/door_core.h"
#include "door/opendoor.h"

void door_test_begin(const char *keys, size_t length) {
    door_open(DOOR_TEST, -1, -1, 1);
    // A null pointer counts as no keys, whatever the length says.
    door.test_input.assign(keys ? keys : "", keys ? length : 0);

    DoorControl &c = od_control;
    c.drop_file_path[0] = '\0';
    c.use_socket = 1;
    c.remote = 1;
    c.handle = -1;
    snprintf(c.user_name, sizeof c.user_name, "%s", "Test Caller");
    c.access_level = 10;
    c.time_left = 32767;
    c.node = 1;
    c.carrier_check_off = 0;
    c.mode = 2;
    c.inactivity_seconds = 0;
    c.page_seconds = 15;
    c.bbs_name[0] = '\0';
    c.page_log_path[0] = '\0';
}

void door_test_begin(const std::string &keys) { door_test_begin(keys.data(), keys.size()); }

void door_test_type(const std::string &keys) {
    if (door.transport == DOOR_TEST)
        door.test_input += keys;
}

std::string door_test_output() {
    if (door.transport == DOOR_TEST)
        door_flush();
    return door.test_output;
}

void door_test_clear_output() {
    if (door.transport == DOOR_TEST)
        door_flush();
    door.test_output.clear();
}

long door_test_slept_ms() { return door.test_slept_ms; }

void door_test_advance_ms(int64_t milliseconds) {
    if (door.transport == DOOR_TEST && milliseconds > 0)
        door.test_clock_ms += milliseconds;
}

void door_test_end() {
    // Unsent output is discarded, not flushed; test_output keeps what was already sent.
    door.output_length = 0;
    door.transport = DOOR_NO_SESSION;
    door.test_input.clear();
    door.queue_length = 0;
}
