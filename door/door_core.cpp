#include "door/door_core.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

#include "door/charset_probe.h"
#include "door/opendoor.h"
#include "door/window_size.h"
#include "doorlog/cp437_utf8.h"

DoorSession door;

namespace {

long write_calls;   // over the whole process: the figure benchmarks read
unsigned session_serial;

}   // namespace

constexpr int64_t TIME_LOW_MS      = 5 * 60 * 1000;   // the five-minute warning
constexpr int64_t TIME_UP_REPEAT_MS = 60 * 1000;      // time-up again while the game reads
constexpr int64_t LONGEST_WAIT_MS  = 60 * 1000;       // a wait looks at the clock this often

long od_write_calls() { return write_calls; }
unsigned od_session_serial() { return session_serial; }

int64_t door_now_ms() {
    if (door.transport == DOOR_TEST)
        return door.test_clock_ms;
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

void door_open(int transport, int in_fd, int out_fd, int telnet) {
    door.transport = transport;
    door.in_fd = in_fd;
    door.out_fd = out_fd;
    door.utf8 = 0;
    door.utf8_keys = 0;
    utf8_keys_init(&door.utf8_state);
    door.reports_pending = 0;
    door.blank_ff = telnet;
    door.carrier_lost = 0;
    door.write_failed = 0;
    key_filter_init(&door.filter, telnet);
    door.queue_head = 0;
    door.queue_length = 0;
    door.output_length = 0;
    door.test_input.clear();
    door.test_output.clear();
    door.test_slept_ms = 0;
    door.test_clock_ms = 0;
    // The transport and the zeroed test clock must be set before this, because door_now_ms reads
    // both.
    door.start_ms = door_now_ms();
    door.last_key_ms = door.start_ms;
    door.last_arrival_ms = door.start_ms;
    door.low_warned = 0;
    // Equal to the start, so the first time-up is due as soon as the minutes run out; the repeat
    // interval counts from a delivered one.
    door.next_time_up_ms = door.start_ms;
    session_serial++;
}

namespace {

// Sends bytes as they are; returns 0, or -1 when the connection failed.
int door_write_all(const unsigned char *bytes, size_t length) {
    size_t done = 0;
    while (done < length) {
        ssize_t n;
        write_calls++;
        if (door.transport == DOOR_SOCKET)
            n = send(door.out_fd, bytes + done, length - done, MSG_NOSIGNAL);
        else
            n = write(door.out_fd, bytes + done, length - done);
        if (n > 0) {
            done += (size_t)n;
            continue;
        }
        if (n < 0 && errno == EINTR && !door_hangup_signalled())
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !door_hangup_signalled()) {
            // The board left the descriptor non-blocking: wait until it takes more.
            struct pollfd pfd = {door.out_fd, POLLOUT, 0};
            if (poll(&pfd, 1, 1000) >= 0 && !(pfd.revents & (POLLERR | POLLHUP | POLLNVAL)))
                continue;
        }
        return -1;
    }
    return 0;
}

}   // namespace

void door_flush() {
    size_t length = door.output_length;
    // Emptied before anything is written, so a failed or skipped write leaves nothing behind and
    // door_put_byte finds room again.
    door.output_length = 0;
    if (length == 0)
        return;
    if (door.transport == DOOR_TEST) {
        write_calls++;
        door.test_output.append((const char *)door.output, length);
        return;
    }
    if (door.transport == DOOR_NO_SESSION || door.write_failed)
        return;
    if (door_write_all(door.output, length) != 0) {
        door.write_failed = 1;
        door.carrier_lost = 1;
    }
}

namespace {

void door_put_byte(unsigned char c) {
    if (DOOR_OUTPUT_SIZE - door.output_length < 4)
        door_flush();
    if (door.utf8) {
        door.output_length += cp437_to_utf8(c, door.output + door.output_length);
        return;
    }
    // Byte 255 is telnet's IAC. Doubled, it is right on a raw telnet socket but shows twice
    // behind a board's passthru socket, which escapes it again; in code page 437 it is a
    // no-break space, so a blank looks the same on every connection.
    if (c == 255 && door.blank_ff)
        c = ' ';
    door.output[door.output_length++] = c;
}

}   // namespace

void door_output_raw(const char *bytes, size_t length) {
    if (door.transport == DOOR_NO_SESSION)
        return;
    for (size_t i = 0; i < length; i++) {
        if (door.output_length == DOOR_OUTPUT_SIZE)
            door_flush();
        door.output[door.output_length++] = (unsigned char)bytes[i];
    }
}

void door_output(const char *text, size_t length) {
    if (door.transport == DOOR_NO_SESSION)
        return;
    for (size_t i = 0; i < length; i++)
        door_put_byte((unsigned char)text[i]);
}

namespace {

void door_queue_push(const unsigned char *keys, size_t count) {
    for (size_t i = 0; i < count && door.queue_length < DOOR_QUEUE_SIZE; i++) {
        door.queue[(door.queue_head + door.queue_length) % DOOR_QUEUE_SIZE] = keys[i];
        door.queue_length++;
    }
}

}   // namespace

// queue_length is unsigned, so a pop from an empty queue would wrap it to a huge count; callers
// test it first.
int door_queue_pop() {
    int c = door.queue[door.queue_head];
    door.queue_head = (door.queue_head + 1) % DOOR_QUEUE_SIZE;
    door.queue_length--;
    return c;
}

void door_queue_drop(size_t count) {
    while (count-- > 0 && door.queue_length > 0)
        door_queue_pop();
}

// Index 0 is the oldest key. The index is not checked against queue_length, so the caller must
// stay below it.
int door_queue_peek(size_t index) {
    return door.queue[(door.queue_head + index) % DOOR_QUEUE_SIZE];
}

namespace {

// Runs received bytes through the key filter into the queue; returns the keys added.
size_t door_receive(const unsigned char *bytes, size_t length) {
    unsigned char keys[DOOR_QUEUE_SIZE];
    size_t count = key_filter_feed(&door.filter, bytes, length, keys);
    if (door.utf8_keys)
        count = utf8_keys_feed(&door.utf8_state, keys, count);
    door_queue_push(keys, count);
    if (door.reports_pending > 0)
        door_reports_strip();
    door.last_arrival_ms = door_now_ms();
    if (count > 0)
        door.last_key_ms = door.last_arrival_ms;
    return count;
}

size_t door_pump_memory(int64_t timeout_ms, int hang_up_when_empty) {
    size_t room = DOOR_QUEUE_SIZE - door.queue_length;
    if (!door.test_input.empty() && room > 0) {
        size_t take = door.test_input.size() < room ? door.test_input.size() : room;
        size_t added = door_receive((const unsigned char *)door.test_input.data(), take);
        door.test_input.erase(0, take);
        return added;
    }
    if (!door.test_input.empty())
        return 0;
    if (hang_up_when_empty && timeout_ms != 0)
        door.carrier_lost = 1;
    else if (timeout_ms > 0)
        door.test_clock_ms += timeout_ms;
    return 0;
}

}   // namespace

size_t door_pump(int64_t timeout_ms, int hang_up_when_empty) {
    if (door.transport == DOOR_NO_SESSION)
        return 0;
    if (timeout_ms > 0)
        door_flush();
    if (door.transport == DOOR_TEST)
        return door_pump_memory(timeout_ms, hang_up_when_empty);
    if (door.carrier_lost)
        return 0;
    if (door_hangup_signalled()) {
        door.carrier_lost = 1;
        return 0;
    }

    struct pollfd fds[2];
    int count = 0, input = -1, signal = -1;
    // The connection is read even while the queue is full, the keys that do not fit dropped
    // (nobody means that much type-ahead): a caller's end of the connection sends its
    // hang-up only after all it sent before, so a paste left unread would hide the hang-up.
    input = count;
    fds[count++] = {door.in_fd, POLLIN | POLLRDHUP, 0};
    if (door_signal_fd() >= 0) {
        signal = count;
        fds[count++] = {door_signal_fd(), POLLIN, 0};
    }
    if (timeout_ms > LONGEST_WAIT_MS)
        timeout_ms = LONGEST_WAIT_MS;
    int ready = poll(fds, (nfds_t)count, (int)timeout_ms);
    if (ready <= 0) {
        if (door_hangup_signalled())
            door.carrier_lost = 1;
        return 0;
    }
    if (signal >= 0 && fds[signal].revents) {
        door_signal_drain();
        if (door_hangup_signalled()) {
            door.carrier_lost = 1;
            return 0;
        }
        door_window_note();
    }
    if (input < 0 || fds[input].revents == 0)
        return 0;
    if (fds[input].revents & POLLNVAL) {
        door.carrier_lost = 1;
        return 0;
    }
    // The other end closed (or reset) the connection: what this read takes still counts, as
    // keys typed before the hang-up; whatever is unread after it is never read.
    int ended = (fds[input].revents & (POLLHUP | POLLERR | POLLRDHUP)) != 0;
    size_t added = 0;
    unsigned char bytes[DOOR_QUEUE_SIZE];
    ssize_t n = read(door.in_fd, bytes, sizeof bytes);
    if (n > 0) {
        added = door_receive(bytes, (size_t)n);
        door_window_note();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
        door.carrier_lost = 1;   // end of input, or the connection broke
    else if (door_hangup_signalled())
        door.carrier_lost = 1;
    if (ended)
        door.carrier_lost = 1;
    return added;
}

int door_due_event(int consume) {
    if (door.transport == DOOR_NO_SESSION)
        return DOOR_EVENT_NO_CARRIER;
    if (door.transport != DOOR_TEST && door_hangup_signalled())
        door.carrier_lost = 1;
    if (door.carrier_lost && door.queue_length > DOOR_TYPE_AHEAD_KEPT)
        door.queue_length = DOOR_TYPE_AHEAD_KEPT;   // the oldest keys stay, in order
    int waiting = door.queue_length > 0;
    if (!waiting && door.carrier_lost)
        return DOOR_EVENT_NO_CARRIER;

    int64_t now = door_now_ms();
    int64_t remaining = (int64_t)od_control.time_left * 60000 - (now - door.start_ms);
    if (remaining <= 0) {
        if (now >= door.next_time_up_ms) {
            if (consume) {
                door.next_time_up_ms = now + TIME_UP_REPEAT_MS;
                door.low_warned = 1;
            }
            return DOOR_EVENT_TIME_UP;
        }
    } else if (remaining < TIME_LOW_MS && !door.low_warned) {
        if (consume)
            door.low_warned = 1;
        return DOOR_EVENT_TIME_LOW;
    }

    // The limit counts from the last key only: once it has passed, the caller stays idle
    // until a key comes, so every further read gets the event at once. Delivering it starts
    // no second period, or the session's last prompt after the event would hold the node
    // for the whole limit again.
    int64_t idle_ms = (int64_t)od_control.inactivity_seconds * 1000;
    if (waiting || idle_ms <= 0 || now - door.last_key_ms < idle_ms)
        return 0;
    // A key that came since the last read is not yet in the queue: look before calling
    // the caller idle.
    if (door_pump(0, 0) > 0)
        return 0;
    if (door.carrier_lost)
        return door.queue_length > 0 ? 0 : DOOR_EVENT_NO_CARRIER;
    return DOOR_EVENT_INACTIVE;
}

int64_t door_next_deadline_ms() {
    int64_t now = door_now_ms();
    int64_t wait = LONGEST_WAIT_MS;
    int64_t remaining = (int64_t)od_control.time_left * 60000 - (now - door.start_ms);
    if (remaining > 0) {
        if (remaining < wait)
            wait = remaining;
        // The warning needs strictly less than TIME_LOW_MS, hence the extra millisecond: with
        // 330000 left the wait is 30001, which leaves 299999.
        if (!door.low_warned && remaining - TIME_LOW_MS + 1 < wait)
            wait = remaining - TIME_LOW_MS + 1;
    } else if (door.next_time_up_ms - now < wait) {
        wait = door.next_time_up_ms - now;
    }
    int64_t idle_ms = (int64_t)od_control.inactivity_seconds * 1000;
    if (idle_ms > 0 && door.last_key_ms + idle_ms - now < wait)
        wait = door.last_key_ms + idle_ms - now;
    // At least 1, because door_pump flushes output and moves the test clock only for a positive
    // timeout.
    return wait < 1 ? 1 : wait;
}

int door_wait_key(int64_t timeout_ms) {
    int64_t deadline = timeout_ms < 0 ? -1 : door_now_ms() + timeout_ms;
    for (;;) {
        int event = door_due_event(1);
        if (event)
            return event;
        if (door.queue_length > 0)
            return door_queue_pop();
        int64_t wait = door_next_deadline_ms();
        if (deadline >= 0) {
            int64_t left = deadline - door_now_ms();
            if (left <= 0) {
                // One last look without waiting, so that input already there counts; this is also
                // how a timeout of 0 gets to read the connection.
                door_pump(0, 0);
                event = door_due_event(1);
                if (event)
                    return event;
                return door.queue_length > 0 ? door_queue_pop() : -1;
            }
            if (left < wait)
                wait = left;
        }
        // Only a wait without a limit lets an in-memory session treat exhausted input as a
        // hang-up. Whatever arrived is judged at the top of the loop, events first.
        door_pump(wait, deadline < 0);
    }
}
