/*
 * Decodes one event from the front of the caller's buffer and keeps no state between calls.
 * key_decode finds where a sequence ends, key_scan_code maps it, and key_sequence or key_plain
 * fills in the result. On KEY_NEED_MORE neither *event nor *used is written, and the next call
 * must pass the same bytes again with more behind them.
 */
#include "door/key_decoder.h"

namespace {

const unsigned char KEY_ESC = 27;

// Also the way out for a failed sequence: only the ESC is used up, so the bytes after it are
// decoded by later calls.
int key_plain(unsigned char c, DoorInputEvent *event, size_t *used) {
    event->extended = 0;
    event->key_byte = c;
    *used = 1;
    return KEY_DECODED;
}

// The scan code of a sequence's final byte (and first parameter for "~"), 0 for none.
int key_scan_code(int ss3, unsigned char final_byte, int parameter) {
    switch (final_byte) {
    case 'A': return DOOR_KEY_UP;
    case 'B': return DOOR_KEY_DOWN;
    case 'H': return DOOR_KEY_HOME;
    case 'F': return DOOR_KEY_END;
    case 'K': return DOOR_KEY_END;
    case 'L': return ss3 ? 0 : DOOR_KEY_HOME;
    case 'V': return ss3 ? 0 : DOOR_KEY_PGUP;
    case 'U': return ss3 ? 0 : DOOR_KEY_PGDN;
    case '~':
        if (ss3) return 0;
        switch (parameter) {
        case 1: case 7: return DOOR_KEY_HOME;
        case 4: case 8: return DOOR_KEY_END;
        case 5: return DOOR_KEY_PGUP;
        case 6: return DOOR_KEY_PGDN;
        default: return 0;
        }
    default:
        return 0;
    }
}

// *used is set before the code is tested, so a dropped sequence is skipped whole.
int key_sequence(int code, size_t length, DoorInputEvent *event, size_t *used) {
    *used = length;
    if (code == 0)
        return KEY_DROPPED;
    event->extended = 1;
    event->key_byte = (unsigned char)code;
    return KEY_DECODED;
}

}   // namespace

int key_decode(const unsigned char *bytes, size_t length, int complete, DoorInputEvent *event,
               size_t *used) {
    if (bytes[0] != KEY_ESC)
        return key_plain(bytes[0], event, used);
    if (length < 2)
        return complete ? key_plain(KEY_ESC, event, used) : KEY_NEED_MORE;

    if (bytes[1] == 'O') {                          // SS3: ESC O final
        if (length < 3)
            return complete ? key_plain(KEY_ESC, event, used) : KEY_NEED_MORE;
        if (bytes[2] < 0x40 || bytes[2] > 0x7e)
            return key_plain(KEY_ESC, event, used);
        return key_sequence(key_scan_code(1, bytes[2], 0), 3, event, used);
    }
    if (bytes[1] != '[')
        return key_plain(KEY_ESC, event, used);

    // CSI: ESC [ parameter bytes (0x30-0x3f), intermediate bytes (0x20-0x2f), final byte.
    int parameter = 0;
    int first_parameter_done = 0;
    size_t i = 2;
    while (i < length && i < KEY_SEQUENCE_MAX && bytes[i] >= 0x20 && bytes[i] <= 0x3f) {
        unsigned char c = bytes[i];
        if (c >= '0' && c <= '9' && !first_parameter_done) {
            // Stops growing at 9999 at most, so a long run of digits cannot overflow.
            if (parameter < 1000)
                parameter = parameter * 10 + (c - '0');
        } else {
            // Keeps "1;5" as 1 instead of 15.
            first_parameter_done = 1;
        }
        i++;
    }
    // Must come before the length test, or 16 parameter bytes would ask for more.
    if (i >= KEY_SEQUENCE_MAX)
        return key_plain(KEY_ESC, event, used);
    if (i == length)
        return complete ? key_plain(KEY_ESC, event, used) : KEY_NEED_MORE;
    if (bytes[i] < 0x40 || bytes[i] > 0x7e)
        return key_plain(KEY_ESC, event, used);
    // i is the index of the final byte: ESC [ 5 ~ ends at 3 and uses 4 bytes.
    return key_sequence(key_scan_code(0, bytes[i], parameter), i + 1, event, used);
}
