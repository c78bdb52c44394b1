#include "market/terminal/terminal.h"

#include <sys/socket.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/file_access.h"
#include "door/opendoor.h"
#include "doorlog/door_log.h"
#include "market/terminal/cursor_track.h"
#include "market/terminal/plain_output.h"

char line_buffer[LINE_BUFFER_SIZE];

namespace {

// The one-key buffer of key_waiting: 0 when empty. A key parked in an earlier door session
// (an earlier test) is not this session's key.
unsigned char pending_key;
unsigned pending_session;

unsigned char *pending() {
    if (pending_session != od_session_serial()) {
        pending_session = od_session_serial();
        pending_key = 0;
    }
    return &pending_key;
}

// Key bytes 128-255 read as a signed byte, so that the event bytes 255..252 are -1..-4
// whatever the signedness of char.
int ending_event;   // see last_ending_event

int signed_key(int byte) {
    byte &= 0xff;
    int key = byte >= 128 ? byte - 256 : byte;
    if (key == KEY_NO_CARRIER || key == KEY_NOT_ACTIVE || key == KEY_TIMEOUT)
        ending_event = key;
    return key;
}

}   // namespace

int last_ending_event() {
    return ending_event;
}

namespace {

int carrier_gone() {
    int gone = !od_control.carrier_check_off && !od_carrier();
    if (gone)
        ending_event = KEY_NO_CARRIER;
    return gone;
}

// --- output

// Everything the layer sends goes through here, so the cursor is followed. Plain output
// sends the text's plain form; its lines scroll, so no row limits an echo.
void send_text(const char *text) {
    if (plain_output()) {
        size_t length = strlen(text);
        char local[1024];
        char *plain = length < sizeof local ? local : (char *)malloc(length + 1);
        if (!plain)
            return;
        if (plain_text(text, length, plain) > 0)
            od_disp_emu(plain, 1);
        if (plain != local)
            free(plain);
        cursor_track_lose();
        return;
    }
    od_disp_emu(text, 1);
    cursor_track_feed(text, strlen(text));
}

// A positioning in plain output: a line feed, unless a line has just ended.
void plain_new_line() {
    if (!plain_at_line_start())
        send_text("\r\n");
}

}   // namespace

int put_text(const char *format, ...) {
    char local[1024];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(local, sizeof local, format, args);
    va_end(args);
    if (length < 0)
        return length;
    if (length == 0)
        return 0;

    char *text = local;
    if ((size_t)length >= sizeof local) {
        text = (char *)malloc((size_t)length + 1);
        if (!text)
            return -1;
        va_start(args, format);
        vsnprintf(text, (size_t)length + 1, format, args);
        va_end(args);
    }

    size_t backspaces = 0;
    for (int i = 0; i < length; i++)
        if (text[i] == '\b')
            backspaces++;
    if (backspaces == 0) {
        send_text(text);
    } else {
        char *expanded = (char *)malloc((size_t)length + 2 * backspaces + 1);
        if (expanded) {
            size_t out = 0;
            for (int i = 0; i < length; i++) {
                expanded[out++] = text[i];
                if (text[i] == '\b') {
                    expanded[out++] = ' ';
                    expanded[out++] = '\b';
                }
            }
            expanded[out] = '\0';
            send_text(expanded);
            free(expanded);
        }
    }
    if (text != local)
        free(text);
    return 0;
}

void put_char(char c) {
    char text[4] = {c, '\0', '\0', '\0'};
    if (c == '\b') {
        text[1] = ' ';
        text[2] = '\b';
    }
    send_text(text);
}

void erase_chars(int n) {
    static const char ERASE[] = "\b \b";
    char text[3 * 64 + 1];
    while (n > 0) {
        int count = n < 64 ? n : 64;
        for (int i = 0; i < count; i++)
            memcpy(text + 3 * i, ERASE, 3);
        text[3 * count] = '\0';
        send_text(text);
        n -= count;
    }
}

// Plain output: a new screen starts after a blank line; erasing sends nothing.
void clear_screen() {
    if (plain_output()) {
        plain_new_line();
        send_text("\r\n");
        return;
    }
    od_clr_scr();
    cursor_track_set(0, 0);
}
void clear_line() {
    if (!plain_output())
        od_clr_line();
}
void set_cursor(int column, int row) {
    if (plain_output()) {
        plain_new_line();
        return;
    }
    od_set_cursor(row + 1, column + 1);
    cursor_track_set(column, row);
}
void sleep_seconds(int n) { od_sleep((int32_t)n * 1000); }

int door_page() {
    od_page();
    cursor_track_lose();
    return 1;
}

// --- input

int get_menu_key() {
    unsigned char *parked = pending();
    if (*parked) {
        int key = signed_key(*parked);
        *parked = 0;
        return key;
    }
    DoorInputEvent event;
    while (!od_get_input(&event, -1, 2)) {
    }
    return signed_key(event.key_byte);
}

int get_key() {
    if (carrier_gone())
        return KEY_NO_CARRIER;
    unsigned char *parked = pending();
    int key;
    if (*parked) {
        key = *parked;
        *parked = 0;
    } else {
        key = od_get_key(1);
    }
    if (carrier_gone())
        return KEY_NO_CARRIER;
    return signed_key(key);
}

int key_waiting() {
    unsigned char *parked = pending();
    if (*parked == 0) {
        *parked = (unsigned char)od_get_key(0);
        if (carrier_gone())
            *parked = DOOR_EVENT_NO_CARRIER;
    }
    return *parked != 0;
}

void put_back_event(int key) {
    if (key <= KEY_NO_CARRIER && key >= KEY_TIMEOUT)
        *pending() = (unsigned char)(key & 0xff);
}

namespace {

// The marker string of an event key value, or nullptr for a typed key.
const char *event_marker(int key) {
    switch (key) {
    case KEY_NO_CARRIER:   return MARK_NO_CARRIER;
    case KEY_NOT_ACTIVE:   return MARK_NOT_ACTIVE;
    case KEY_TIME_WARNING: return MARK_TIME_WARNING;
    case KEY_TIMEOUT:      return MARK_TIMEOUT;
    default:               return nullptr;
    }
}

}   // namespace

void input_line(char *buffer) {
    int length = 0;
    // On the last row the echo stops at the last column: a glyph beyond it would wrap and
    // scroll the whole screen up. The characters are kept all the same.
    int room = cursor_track_echo_room();
    int echoed = 0;
    buffer[0] = '\0';
    for (;;) {
        int key = get_key();
        if (key == '\r' || key == '\n')
            return;
        if (key == '\b' || key == 127) {   // 127: the Backspace key of most terminals
            if (length > 0) {
                buffer[--length] = '\0';
                if (echoed > length) {
                    echoed--;
                    erase_chars(1);
                }
            }
            continue;
        }
        const char *marker = event_marker(key);
        if (marker) {
            snprintf(buffer, LINE_BUFFER_SIZE, "%s", marker);
            return;
        }
        if (length >= LINE_BUFFER_SIZE - 1)
            continue;   // full: only Enter, Backspace or an event count now
        buffer[length++] = (char)key;
        buffer[length] = '\0';
        if (room < 0 || echoed < room) {
            echoed++;
            put_char((char)key);
        }
    }
}

void input_field(char *buffer) {
    if (carrier_gone()) {
        snprintf(buffer, 81, "%s", MARK_NO_CARRIER);
        return;
    }
    od_input_str(buffer, 80, 0, 255);
    cursor_track_lose();   // the door library echoed it
    // The door library ends the line at a session event and leaves the event's byte alone.
    if (buffer[0] != '\0' && buffer[1] == '\0') {
        const char *marker = event_marker(signed_key((unsigned char)buffer[0]));
        if (marker)
            snprintf(buffer, 81, "%s", marker);
    }
    if (carrier_gone())
        snprintf(buffer, 81, "%s", MARK_NO_CARRIER);
}

// --- door start

namespace {

// The handle text as a descriptor number: decimal digits only (blanks around allowed), in
// 0..INT_MAX; -1 for anything else, such as the 2^32-1 of an invalid handle printed unsigned.
int32_t parse_handle(const char *text) {
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        p++;
    if (*p < '0' || *p > '9')
        return -1;
    errno = 0;
    char *end = nullptr;
    long value = strtol(p, &end, 10);
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')
        end++;
    if (errno != 0 || *end != '\0' || value < 0 || value > INT_MAX)
        return -1;
    return (int32_t)value;
}

}   // namespace

int door_start(int node, const char *directory, const char *handle) {
    od_control.node = (int16_t)node;
    od_control.mode = 2;
    od_control.carrier_check_off = 0;

    if (directory && directory[0]) {
        size_t length = strlen(directory);
        if (length + 2 > sizeof od_control.drop_file_path) {
            // A cut path would name some other place: refuse it as a start without a drop file.
            fprintf(stderr, "%s: drop-file path too long: %.60s...\n", program_invocation_short_name,
                    directory);
            door_log("door start failed: drop-file path too long: %.60s...", directory);
            exit(1);
        }
        memcpy(od_control.drop_file_path, directory, length + 1);
        if (isdir(directory) && directory[length - 1] != '/')
            memcpy(od_control.drop_file_path + length, "/", 2);
    }

    if (handle && handle[0]) {
        od_control.handle = parse_handle(handle);
        int type = 0;
        socklen_t size = sizeof type;
        if (od_control.handle >= 0 &&
            getsockopt(od_control.handle, SOL_SOCKET, SO_TYPE, &type, &size) == 0 &&
            type == SOCK_STREAM)
            od_control.use_socket = 1;
    }

    od_init();
    return 0;
}
