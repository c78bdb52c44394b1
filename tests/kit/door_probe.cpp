// door_probe: a test program that drives the terminal layer and the door library the way the
// game does, so the end-to-end tests can check the door layer on its own.
//
// Command line as the game's: none (a local session at the console) or NODE DIR [HANDLE].
// Settings from the environment, applied after the session is open:
//   PROBE_INACTIVITY=s   od_control.inactivity_seconds
//   PROBE_TIME_LEFT=m    od_control.time_left (minutes)
//   PROBE_MODE=line      start in line mode instead of at the "probe> " prompt
//   PROBE_LOG=1          also write every report to standard error, "door_probe: report TEXT"
//                        (readable after a hang-up, when the screen is gone)
//
// Screen: rows 0-5 a CP437 box with the session's figures, rows 6-21 a report log (each
// report on the next row, the row after it cleared), row 22 a line, row 23 the prompt.
// Keys at the "probe> " prompt (read with get_menu_key):
//   l  typed lines with input_line until a line "."; each reported "LINE[text] HEX[41 42]"
//   f  one line with input_field, reported "FIELD[text] HEX[...]"
//   g  raw keys with get_key until ".", each reported "RAW n"
//   r  full redraw, then "REDRAW writes=w syscalls=c bytes=b": the door library's own count
//      of write() calls for the redraw and the output system calls and bytes counted here
//   x  reports "X[" 0xFF "]"
//   q  reports "BYE" and ends with status 0
//   anything else is reported "KEY n" (cursor keys as their scan codes)
// Session events are reported "EVENT n" (keys) or "EVENT ~MARKER" (lines); the time warning
// is only reported, the other events end the probe: status 11 carrier lost, 12 no keyboard
// activity, 14 time used up. On every end it prints one line of figures to standard error:
//   door_probe: exit=S redraws=N last_redraw_writes=W last_redraw_syscalls=C reports=R
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "door/opendoor.h"
#include "market/terminal/terminal.h"
#include "tests/kit/door_probe_writes.h"

enum ProbeExit {
    PROBE_QUIT = 0,
    PROBE_NO_CARRIER = 11,
    PROBE_NOT_ACTIVE = 12,
    PROBE_TIMEOUT = 14,
};

namespace {

const int LOG_TOP = 6;
const int LOG_ROWS = 16;

int next_log_row = 0;
long redraws = 0;
ProbeWrites last_redraw = {0, 0};   // system calls and bytes of the last redraw
long last_redraw_writes = 0;        // the door library's count for it
long reports = 0;
int log_reports = 0;

void put_repeated(const char *glyph, int n) {
    char line[81];
    int len = (int)std::strlen(glyph);
    int used = 0;
    for (int i = 0; i < n && used + len < (int)sizeof line; i++) {
        std::memcpy(line + used, glyph, (size_t)len);
        used += len;
    }
    line[used] = '\0';
    put_text("%s", line);
}

void boxed_row(int row, const char *text) {
    set_cursor(0, row);
    put_text("\xBA %-76.76s \xBA", text);
}

void show_prompt(const char *prompt) {
    set_cursor(0, 23);
    clear_line();
    put_text("%s", prompt);
}

// Draws the whole screen and sends it (od_sleep(0) flushes what the library collected).
void draw_screen() {
    ProbeWrites before = probe_writes();
    long writes_before = od_write_calls();
    char text[160];
    clear_screen();
    set_cursor(0, 0);
    put_text("\xC9");
    put_repeated("\xCD", 78);
    put_text("\xBB");
    boxed_row(1, "VANTRELIUM DOOR PROBE");
    std::snprintf(text, sizeof text, "name: %s  bbs: %s", od_control.user_name, od_control.bbs_name);
    boxed_row(2, text);
    std::snprintf(text, sizeof text, "level: %u  time left: %d  node: %d  remote: %d  socket: %d",
                  (unsigned)od_control.access_level, (int)od_control.time_left, (int)od_control.node,
                  (int)od_control.remote, (int)od_control.use_socket);
    boxed_row(3, text);
    boxed_row(4, "glyphs: \x04 \x10 \xB0\xB1\xB2\xDB \xDA\xC4\xBF \xC0\xC4\xD9 \xB3 \xC3\xC5\xB4 \xCC\xCE\xB9");
    set_cursor(0, 5);
    put_text("\xC8");
    put_repeated("\xCD", 78);
    put_text("\xBC");
    set_cursor(0, 22);
    put_repeated("\xC4", 80);
    od_sleep(0);
    ProbeWrites after = probe_writes();
    last_redraw_writes = od_write_calls() - writes_before;
    last_redraw.calls = after.calls - before.calls;
    last_redraw.bytes = after.bytes - before.bytes;
    redraws++;
    next_log_row = 0;
}

void report(const char *format, ...) __attribute__((format(printf, 1, 2)));
void report(const char *format, ...) {
    char text[400];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;
    text[79] = '\0';
    set_cursor(0, LOG_TOP + next_log_row);
    clear_line();
    put_text("%s", text);
    next_log_row = (next_log_row + 1) % LOG_ROWS;
    set_cursor(0, LOG_TOP + next_log_row);
    clear_line();
    reports++;
    if (log_reports) std::fprintf(stderr, "door_probe: report %s\n", text);
}

void report_redraw() {
    report("REDRAW writes=%ld syscalls=%ld bytes=%ld", last_redraw_writes, last_redraw.calls, last_redraw.bytes);
}

[[noreturn]] void finish(int status) {
    std::fprintf(stderr, "door_probe: exit=%d redraws=%ld last_redraw_writes=%ld last_redraw_syscalls=%ld reports=%ld\n",
                 status, redraws, last_redraw_writes, last_redraw.calls, reports);
    od_exit_session();
    std::exit(status);
}

// The probe's answer to a session event key: the warning goes on, the others end it.
void handle_event_key(int key) {
    report("EVENT %d", key);
    if (key == KEY_NO_CARRIER) finish(PROBE_NO_CARRIER);
    if (key == KEY_NOT_ACTIVE) finish(PROBE_NOT_ACTIVE);
    if (key == KEY_TIMEOUT) finish(PROBE_TIMEOUT);
}

// 1 when the line holds an event marker (then reported, and the probe perhaps ended).
int handle_event_line(const char *line) {
    static const struct { const char *marker; int key; } events[] = {
        {MARK_NO_CARRIER, KEY_NO_CARRIER},
        {MARK_NOT_ACTIVE, KEY_NOT_ACTIVE},
        {MARK_TIME_WARNING, KEY_TIME_WARNING},
        {MARK_TIMEOUT, KEY_TIMEOUT},
    };
    for (const auto &e : events) {
        if (std::strcmp(line, e.marker) != 0) continue;
        report("EVENT %s", e.marker);
        if (e.key == KEY_NO_CARRIER) finish(PROBE_NO_CARRIER);
        if (e.key == KEY_NOT_ACTIVE) finish(PROBE_NOT_ACTIVE);
        if (e.key == KEY_TIMEOUT) finish(PROBE_TIMEOUT);
        return 1;
    }
    return 0;
}

// "NAME[shown] HEX[xx xx]": shown keeps printable and CP437 bytes, control bytes become '.'.
void report_text(const char *name, const char *line) {
    char shown[90];
    char hex[3 * 30 + 4];
    size_t len = std::strlen(line);
    size_t s = 0, h = 0;
    for (size_t i = 0; i < len && s < 40; i++) {
        unsigned char b = (unsigned char)line[i];
        shown[s++] = (b < 0x20 || b == 0x7F) ? '.' : (char)b;
    }
    shown[s] = '\0';
    for (size_t i = 0; i < len && h + 4 < sizeof hex; i++)
        h += (size_t)std::snprintf(hex + h, sizeof hex - h, h == 0 ? "%02X" : " %02X", (unsigned char)line[i]);
    hex[h] = '\0';
    report("%s[%s] HEX[%s]", name, shown, hex);
}

void line_mode() {
    for (;;) {
        show_prompt("line> ");
        input_line(line_buffer);
        if (handle_event_line(line_buffer)) continue;
        report_text("LINE", line_buffer);
        if (std::strcmp(line_buffer, ".") == 0) return;
    }
}

void field_mode() {
    char field[96];
    show_prompt("field> ");
    input_field(field);
    if (handle_event_line(field)) return;
    report_text("FIELD", field);
}

void raw_key_mode() {
    for (;;) {
        show_prompt("raw> ");
        int key = get_key();
        if (key < 0 && key >= KEY_TIMEOUT) {
            handle_event_key(key);
            continue;
        }
        report("RAW %d", key);
        if (key == '.') return;
    }
}

int setting(const char *name, int *value) {
    const char *text = std::getenv(name);
    if (text == nullptr || *text == '\0') return 0;
    *value = std::atoi(text);
    return 1;
}

}   // namespace

int main(int argc, char **argv) {
    od_control.carrier_check_off = 1;
    if (argc <= 1) {
        od_control.remote = 0;
        od_init();
    } else {
        std::snprintf(od_control.user_name, sizeof od_control.user_name, "%s", "VTX Initialization");
        door_start(std::atoi(argv[1]), argc > 2 ? argv[2] : nullptr, argc > 3 ? argv[3] : nullptr);
    }
    int value;
    if (setting("PROBE_INACTIVITY", &value)) od_control.inactivity_seconds = value;
    if (setting("PROBE_TIME_LEFT", &value)) od_control.time_left = (int16_t)value;
    if (setting("PROBE_LOG", &value)) log_reports = value;

    draw_screen();
    report_redraw();
    const char *mode = std::getenv("PROBE_MODE");
    if (mode != nullptr && std::strcmp(mode, "line") == 0) line_mode();
    for (;;) {
        show_prompt("probe> ");
        int key = get_menu_key();
        if (key < 0 && key >= KEY_TIMEOUT) {
            handle_event_key(key);
            continue;
        }
        switch (key) {
        case 'l': line_mode(); break;
        case 'f': field_mode(); break;
        case 'g': raw_key_mode(); break;
        case 'r':
            draw_screen();
            report_redraw();
            break;
        case 'x': report("X[\xFF]"); break;
        case 'q':
            report("BYE");
            finish(PROBE_QUIT);
        default:
            report("KEY %d", key);
            break;
        }
    }
}
