#include "door/charset_probe.h"

#include <cstdio>

#include "door/charset.h"
#include "door/door_core.h"

namespace {

const char PROBE_START[] = "\r";
const char PROBE_REQUESTS[] = "\x1b[6n\xEF\xBB\xBF\x1b[6n";
// IAC WILL ECHO, IAC WILL SGA, IAC DO SGA: character mode, as a telnet server asks for it;
// then IAC DO NAWS: a client that agrees sends its window size (door/key_filter.h), before
// the answers to the cursor requests, which it reads after this.
const char CHARACTER_MODE[] = "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03\xFF\xFD\x1F";
constexpr int PROBE_GLYPHS = 3;           // columns EF BB BF take at most, drawn as bytes
constexpr int PROBE_ERASE_MAX = 79;       // blanks, so the erasure never wraps
constexpr int PROBE_REPORTS = 2;
constexpr size_t REPORT_NUMBER_MAX = 4;   // digits of a row or column

bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Length of the report at bytes[0..length): > 0 a whole report, 0 the start of one that
// is cut off at the end, -1 not a report. The numbers go to *report.
int report_at(const unsigned char *bytes, size_t length, CursorReport *report) {
    if (length < 1 || bytes[0] != 0x1b)
        return -1;
    if (length < 2)
        return 0;
    if (bytes[1] != '[')
        return -1;
    size_t i = 2;
    int numbers[2] = {0, 0};
    for (int n = 0; n < 2; n++) {
        size_t digits = 0;
        while (i < length && is_digit(bytes[i])) {
            if (++digits > REPORT_NUMBER_MAX)
                return -1;
            numbers[n] = numbers[n] * 10 + (bytes[i] - '0');
            i++;
        }
        if (i == length)
            return 0;
        if (digits == 0)
            return -1;
        if (bytes[i] != (n == 0 ? ';' : 'R'))
            return -1;
        i++;
    }
    report->row = numbers[0];
    report->column = numbers[1];
    return (int)i;
}

}   // namespace

size_t cursor_reports_take(unsigned char *bytes, size_t length, CursorReport *reports, int max,
                           int *found) {
    *found = 0;
    size_t out = 0;
    size_t i = 0;
    while (i < length) {
        CursorReport report;
        // Once max reports are taken, the rest counts as no report and is copied. A cut-off report
        // (0) is copied byte by byte as well; in ESC ESC [ 2 ; 2 R the first ESC is kept and the
        // second starts a report.
        int taken = *found < max ? report_at(bytes + i, length - i, &report) : -1;
        if (taken > 0) {
            reports[(*found)++] = report;
            i += (size_t)taken;
            continue;
        }
        bytes[out++] = bytes[i++];
    }
    return out;
}

namespace {

// Takes up to max reports out of the key queue; returns how many.
int queue_reports_take(CursorReport *reports, int max) {
    unsigned char keys[DOOR_QUEUE_SIZE];
    size_t length = door.queue_length;
    for (size_t i = 0; i < length; i++)
        keys[i] = (unsigned char)door_queue_peek(i);
    int found = 0;
    size_t kept = cursor_reports_take(keys, length, reports, max, &found);
    if (found == 0)
        return 0;
    door.queue_head = 0;
    door.queue_length = kept;
    for (size_t i = 0; i < kept; i++)
        door.queue[i] = keys[i];
    return found;
}

}   // namespace

void door_reports_strip() {
    CursorReport late[PROBE_REPORTS];
    if (door.reports_pending > 0)
        door.reports_pending -= queue_reports_take(late, door.reports_pending);
}

namespace {

// "\r", blanks over the columns the probe may have drawn in, "\r". On a telnet socket the
// first report tells where the requests began: behind a board that passes the door's bytes
// through as data, the character-mode request showed as glyphs before them.
void probe_erase(const CursorReport *reports, int found) {
    int blanks = PROBE_GLYPHS;
    if (door.filter.telnet && found == PROBE_REPORTS && reports[1].column - 1 > blanks)
        blanks = reports[1].column - 1 < PROBE_ERASE_MAX ? reports[1].column - 1 : PROBE_ERASE_MAX;
    char erase[PROBE_ERASE_MAX + 3];
    erase[0] = '\r';
    for (int i = 0; i < blanks; i++)
        erase[1 + i] = ' ';
    erase[1 + blanks] = '\r';
    door_output(erase, (size_t)blanks + 2);
}

}   // namespace

int charset_probe(char *reason, size_t size) {
    door_output(PROBE_START, sizeof PROBE_START - 1);
    // A telnet line handed over without negotiation is in line mode: the client would echo
    // the terminal's answers on the caller's screen and send them only after an Enter. The
    // answers to the request (agreed or refused alike) are taken out of the keys by the key
    // filter, which never replies to them.
    if (door.filter.telnet)
        door_output_raw(CHARACTER_MODE, sizeof CHARACTER_MODE - 1);
    door_output(PROBE_REQUESTS, sizeof PROBE_REQUESTS - 1);
    door_flush();
    int64_t until = door_now_ms() + CHARSET_PROBE_WAIT_MS;
    CursorReport reports[PROBE_REPORTS];
    int found = 0;
    for (;;) {
        found += queue_reports_take(reports + found, PROBE_REPORTS - found);
        if (found == PROBE_REPORTS || door.carrier_lost)
            break;
        int64_t left = until - door_now_ms();
        if (left <= 0)
            break;
        door_pump(left, 0);
    }
    door.reports_pending = PROBE_REPORTS - found;
    if (door.carrier_lost) {
        snprintf(reason, size, "auto: the caller hung up");
        return DOOR_CHARSET_CP437;
    }
    probe_erase(reports, found);
    if (found < PROBE_REPORTS) {
        snprintf(reason, size, "auto: no answer within %d ms", CHARSET_PROBE_WAIT_MS);
        return DOOR_CHARSET_CP437;
    }
    if (reports[1].row != reports[0].row) {
        snprintf(reason, size, "auto: cursor moved to another row");
        return DOOR_CHARSET_CP437;
    }
    int moved = reports[1].column - reports[0].column;
    if (moved == 0) {
        snprintf(reason, size, "auto: cursor did not move");
        return DOOR_CHARSET_UTF8;
    }
    if (moved == 1) {
        snprintf(reason, size, "auto: cursor moved 1 column: the board decodes UTF-8");
        return DOOR_CHARSET_UTF8;
    }
    snprintf(reason, size, "auto: cursor moved %d columns", moved);
    return DOOR_CHARSET_CP437;
}
