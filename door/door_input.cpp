// Keys, input events, the line editor and the carrier.
#include "door/door_core.h"
#include "door/key_decoder.h"
#include "door/opendoor.h"

constexpr int64_t SEQUENCE_GAP_MS = 250;   // the longest pause between bytes of one key

// With wait set this blocks until a key or an event comes. Without it, door_wait_key's negative
// "nothing" becomes 0, so callers can test the result as a plain truth value.
int od_get_key(int wait) {
    if (wait)
        return door_wait_key(-1);
    int key = door_wait_key(0);
    return key < 0 ? 0 : key;
}

int od_get_input(DoorInputEvent *event, int32_t timeout_ms, int flags) {
    (void)flags;
    // A negative timeout is kept as -1 and means no time limit; otherwise the limit is a fixed
    // moment, so repeated turns of the loop don't stretch it.
    int64_t deadline = timeout_ms < 0 ? -1 : door_now_ms() + timeout_ms;
    for (;;) {
        int due = door_due_event(1);
        if (due) {
            event->extended = 0;
            event->key_byte = (uint8_t)due;
            return 1;
        }
        if (door.queue_length > 0) {
            unsigned char bytes[KEY_SEQUENCE_MAX];
            size_t length = door.queue_length < KEY_SEQUENCE_MAX ? door.queue_length
                                                                 : KEY_SEQUENCE_MAX;
            for (size_t i = 0; i < length; i++)
                bytes[i] = (unsigned char)door_queue_peek(i);
            // Once no further byte can be expected, the decoder must settle for what it has;
            // otherwise a lone ESC would wait for ever for the rest of a cursor key.
            int complete = door.carrier_lost ||
                           door_now_ms() - door.last_arrival_ms >= SEQUENCE_GAP_MS;
            size_t used = 0;
            int rc = key_decode(bytes, length, complete, event, &used);
            if (rc == KEY_NEED_MORE) {
                // Waits just the rest of the gap: last byte at 1000, now 1100, gives 150 ms. The
                // caller's timeout is not looked at here, so a half-arrived key is finished even
                // when the timeout is 0.
                int64_t gap = door.last_arrival_ms + SEQUENCE_GAP_MS - door_now_ms();
                door_pump(gap > 0 ? gap : 0, 0);
                continue;
            }
            door_queue_drop(used);
            if (rc == KEY_DECODED)
                return 1;
            continue;
        }
        int64_t wait = door_next_deadline_ms();
        if (deadline >= 0) {
            int64_t left = deadline - door_now_ms();
            if (left <= 0) {
                // One last look without waiting, so that input already there at the deadline is
                // decoded rather than reported as a timeout.
                if (door_pump(0, 0) > 0)
                    continue;
                return 0;
            }
            if (left < wait)
                wait = left;
        }
        door_pump(wait, deadline < 0);
    }
}

// The buffer needs max_length + 1 bytes, and at least 2 because an event is stored as one byte and
// a terminator.
void od_input_str(char *buffer, int max_length, unsigned char min_char, unsigned char max_char) {
    int length = 0;
    buffer[0] = '\0';
    for (;;) {
        int key = door_wait_key(-1);
        // The event replaces whatever was typed so far; callers recognise it by the first byte.
        if (key >= DOOR_EVENT_TIME_UP) {
            buffer[0] = (char)key;
            buffer[1] = '\0';
            return;
        }
        if (key == '\r' || key == '\n') {
            door_output("\r\n", 2);
            return;
        }
        if (key == 8 || key == 127) {
            if (length > 0) {
                buffer[--length] = '\0';
                door_output("\b \b", 3);
            }
            continue;
        }
        if (key < min_char || key > max_char || length >= max_length)
            continue;
        buffer[length++] = (char)key;
        buffer[length] = '\0';
        if (key >= 32) {
            char echo = (char)key;
            door_output(&echo, 1);
        }
    }
}

int od_carrier() {
    if (door.transport == DOOR_NO_SESSION)
        return 0;
    if (door.transport != DOOR_TEST && !door.carrier_lost)
        door_pump(0, 0);   // notices an end of input or a signal without waiting
    return !door.carrier_lost;
}
