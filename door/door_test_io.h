// An in-memory session for unit tests: no terminal, no socket, no real pauses.
//
// door_test_begin puts the door library into a remote session whose caller "types" the given
// bytes (as a telnet client would send them, so "\x1b[A" is Up) and whose output is kept in
// memory. When the typed bytes run out the caller has hung up: od_carrier() turns false and
// reads give the carrier-lost event. od_sleep only adds to door_test_slept_ms(). Time left and
// inactivity are not counted unless the test sets them in od_control.
#pragma once

#include <cstddef>
#include <string>

void door_test_begin(const char *keys, size_t length);
void door_test_begin(const std::string &keys);
void door_test_type(const std::string &keys);   // more typed bytes for the running session
std::string door_test_output();                  // everything sent since door_test_begin
void door_test_clear_output();
long door_test_slept_ms();                       // total of od_sleep since door_test_begin
void door_test_end();                            // back to no session
