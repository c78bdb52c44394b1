// Inside the door library: the open connection, its key queue, the output collection,
// the session clock and the event deadlines. Only door/*.cpp use this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "door/key_filter.h"
#include "door/utf8_keys.h"

enum DoorTransport {
    DOOR_NO_SESSION = 0,
    DOOR_TEST       = 1,   // in memory (door/door_test_io.h)
    DOOR_STDIO      = 2,   // remote on standard input and output
    DOOR_SOCKET     = 3,   // remote on a stream socket
    DOOR_CONSOLE    = 4,   // local on standard input and output
};

constexpr size_t DOOR_QUEUE_SIZE  = 4096;    // keys read but not yet taken by the game
// Keys still delivered after the caller is gone: a line or two typed ahead (the longest input
// line is 256 keys). The rest of a paste is dropped, so a session with a full queue at the
// hang-up ends as soon as one without.
constexpr size_t DOOR_TYPE_AHEAD_KEPT = 256;
constexpr size_t DOOR_OUTPUT_SIZE = 32768;   // output collected between flushes

struct DoorSession {
    int transport;                 // DoorTransport
    int in_fd;                     // read side
    int out_fd;                    // write side
    int utf8;                      // 1: translate CP437 output to UTF-8
    int utf8_keys;                 // 1: the caller types UTF-8 (door/utf8_keys.h)
    Utf8Keys utf8_state;
    int reports_pending;           // cursor reports still owed to the charset probe
    int blank_ff;                  // 1: send byte 255 as a blank (telnet sockets)
    int carrier_lost;              // 1 once the caller is gone
    int write_failed;              // 1 after a write error: output is dropped from then on
    KeyFilter filter;

    unsigned char queue[DOOR_QUEUE_SIZE];
    size_t queue_head;             // index of the oldest key
    size_t queue_length;

    unsigned char output[DOOR_OUTPUT_SIZE];
    size_t output_length;

    int64_t start_ms;              // session clock at od_init
    int64_t last_key_ms;           // when the last key arrived
    int64_t last_arrival_ms;       // when the last byte arrived (escape-sequence timing)
    int     low_warned;            // 1 once the five-minute warning was given
    int64_t next_time_up_ms;       // when the time-up event may come again

    // in-memory session
    std::string test_input;        // typed bytes not yet read
    std::string test_output;       // everything written
    long        test_slept_ms;
    int64_t     test_clock_ms;     // the clock of an in-memory session
};

extern DoorSession door;

// Milliseconds on the session's clock (monotonic; the virtual clock in memory).
int64_t door_now_ms();

// Opens the bookkeeping of a new session on the given transport and descriptors, with the
// clock started now. Keys and output of an earlier session are dropped.
void door_open(int transport, int in_fd, int out_fd, int telnet);

// Appends length bytes of CP437 text to the output (translated or doubled as the connection
// wants); flushes when the collection fills.
void door_output(const char *text, size_t length);

// Appends bytes to the output exactly as they are (telnet commands: no translation).
void door_output_raw(const char *bytes, size_t length);

// Writes the collected output now.
void door_flush();

// Reads what the connection has into the key queue, waiting up to timeout_ms (0: only what
// is there; never negative) for something to arrive. Keys that find the queue full are
// dropped; a hang-up seen with the keys leaves what is still unread. Output is flushed first when it may
// wait. hang_up_when_empty: in memory, nothing left to read is the caller hanging up
// (otherwise the virtual clock just moves on by the timeout). Returns the keys added.
size_t door_pump(int64_t timeout_ms, int hang_up_when_empty);

// The session event due now, as its key byte, or 0. consume non-zero marks it delivered.
// 255 and 254 are due only while no typed key is waiting; once the caller is gone, keys
// waiting beyond the first DOOR_TYPE_AHEAD_KEPT are dropped.
int door_due_event(int consume);

// Milliseconds until the next event can fall due (a minute at most, 0 when one is due).
int64_t door_next_deadline_ms();

int  door_queue_pop();             // the oldest key; the queue must not be empty
void door_queue_drop(size_t count);
int  door_queue_peek(size_t index);

// Waits for the next key or event (its byte), at most timeout_ms (-1 for ever); -1 when
// the time ran out.
int door_wait_key(int64_t timeout_ms);

// Called by the hang-up signal handler path: 1 once SIGHUP or SIGTERM came.
int door_hangup_signalled();
// 1 once per SIGWINCH (the terminal was resized) since the last call.
int door_window_signalled();
// The descriptor poll() watches to wake up on those signals; -1 when not installed.
int door_signal_fd();
void door_signal_drain();
