// An in-memory session for unit tests: no terminal, no socket, no real pauses.
//
// door_test_begin puts the door library into a remote session whose caller "types" the given
// bytes (as a telnet client would send them, so "\x1b[A" is Up, "\r\n" one Enter and
// "\xff\xfd\x01" a telnet command that never reaches the game) and whose output is kept in
// memory. When the typed bytes run out the caller has hung up: the first read that has to
// wait for a key finds none, od_carrier() turns false from then on and reads give the
// carrier-lost event. A read that does not wait (od_get_key(0)) just finds no key. All typed
// bytes are there at once, so key_waiting sees the next one at any time.
//
// od_control starts as after a board's door start: remote 1, mode 2, use_socket 1,
// carrier_check_off 0, user_name "Test Caller", access_level 10, node 1, time_left 32767
// and inactivity_seconds 0 (so neither is counted unless the test sets them), page_seconds
// 15, page_log_path "" (no page log), drop_file_path "". od_init in this session reads a
// drop file only when the test has set drop_file_path (a missing one exits with status 1 as
// in a real start); a local od_init (remote 0, mode 0) fills the console caller's details.
//
// The session clock is virtual: it starts at 0 and moves only by od_sleep, by the inter-byte
// wait after a lone ESC (250 ms), by the ringing of od_page and by door_test_advance_ms. It
// drives time left and inactivity as the real clock does. od_sleep is counted in full even
// after the simulated hang-up (a real session cuts pauses short once the caller is gone).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

void door_test_begin(const char *keys, size_t length);
void door_test_begin(const std::string &keys);
void door_test_type(const std::string &keys);   // more typed bytes for the running session
std::string door_test_output();                  // everything sent since door_test_begin
void door_test_clear_output();
long door_test_slept_ms();                       // total of od_sleep since door_test_begin
void door_test_advance_ms(int64_t milliseconds); // lets time pass on the session clock
void door_test_end();                            // back to no session
