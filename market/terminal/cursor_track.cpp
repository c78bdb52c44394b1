#include "market/terminal/cursor_track.h"

#include "door/opendoor.h"

enum TrackState {
    TRACK_TEXT,       // between sequences
    TRACK_ESCAPE,     // after ESC
    TRACK_SEQUENCE,   // inside ESC [ ...
};

constexpr int TRACK_PARAMETERS = 2;

struct CursorTrack {
    unsigned session;     // od_session_serial of the session it follows
    int known;            // 1: column and row are where the terminal's cursor is
    int column;           // 0-79; 80: just past the last column (the next glyph wraps)
    int row;              // 0-23
    int state;            // TrackState
    int parameters[TRACK_PARAMETERS];
    int count;            // parameters begun in the sequence
};

namespace {

CursorTrack track;

CursorTrack *current() {
    if (track.session != od_session_serial()) {
        track = CursorTrack();
        track.session = od_session_serial();
    }
    return &track;
}

int clamp(int value, int low, int high) {
    return value < low ? low : value > high ? high : value;
}

void track_set(CursorTrack *t, int column, int row) {
    t->known = 1;
    t->column = clamp(column, 0, TRACK_COLUMNS - 1);
    t->row = clamp(row, 0, TRACK_LAST_ROW);
}

}   // namespace

void cursor_track_set(int column, int row) { track_set(current(), column, row); }

void cursor_track_lose() { current()->known = 0; }

namespace {

// The n-th parameter of the sequence, or fallback when it is missing or 0.
int parameter(const CursorTrack *t, int n, int fallback) {
    return n < t->count && t->parameters[n] > 0 ? t->parameters[n] : fallback;
}

void sequence_end(CursorTrack *t, char final) {
    t->state = TRACK_TEXT;
    if (t->column == TRACK_COLUMNS && final != 'H' && final != 'f' && final != 'm' &&
        final != 'K' && final != 'J')
        t->known = 0;   // terminals differ in what a move does from just past the end
    switch (final) {
    case 'H': case 'f':
        track_set(t, parameter(t, 1, 1) - 1, parameter(t, 0, 1) - 1);
        break;
    case 'A': t->row = clamp(t->row - parameter(t, 0, 1), 0, TRACK_LAST_ROW); break;
    case 'B': t->row = clamp(t->row + parameter(t, 0, 1), 0, TRACK_LAST_ROW); break;
    case 'C': t->column = clamp(t->column + parameter(t, 0, 1), 0, TRACK_COLUMNS - 1); break;
    case 'D': t->column = clamp(t->column - parameter(t, 0, 1), 0, TRACK_COLUMNS - 1); break;
    case 'm': case 'K': case 'J':
        break;   // attributes and erasing leave the cursor where it is
    default:
        t->known = 0;
        break;
    }
}

void text_byte(CursorTrack *t, unsigned char c) {
    switch (c) {
    case 0: case 7:
        return;
    case '\r':
        t->column = 0;
        return;
    case '\n':
        if (t->column == TRACK_COLUMNS)
            t->known = 0;
        t->row = clamp(t->row + 1, 0, TRACK_LAST_ROW);
        return;
    case '\b':
        if (t->column == TRACK_COLUMNS)
            t->known = 0;
        t->column = clamp(t->column - 1, 0, TRACK_COLUMNS - 1);
        return;
    case '\t':
        t->column = clamp((t->column / 8 + 1) * 8, 0, TRACK_COLUMNS - 1);
        return;
    case '\f':
        track_set(t, 0, 0);   // a BBS terminal clears the screen
        return;
    default:
        break;
    }
    if (t->column == TRACK_COLUMNS) {   // the glyph goes to the start of the next row
        t->column = 0;
        t->row = clamp(t->row + 1, 0, TRACK_LAST_ROW);
    }
    t->column++;
}

}   // namespace

void cursor_track_feed(const char *bytes, size_t length) {
    // Worked on in a copy: stores through a pointer to the static record would have to be
    // redone after every byte read through a char pointer.
    CursorTrack copy = *current();
    CursorTrack *t = &copy;
    for (size_t i = 0; i < length; i++) {
        unsigned char c = (unsigned char)bytes[i];
        if (t->state == TRACK_TEXT && c >= 0x20 && t->column < TRACK_COLUMNS - 1) {
            t->column++;   // the common case: a glyph within the row
            continue;
        }
        switch (t->state) {
        case TRACK_TEXT:
            if (c == 0x1b)
                t->state = TRACK_ESCAPE;
            else
                text_byte(t, c);
            break;
        case TRACK_ESCAPE:
            if (c == '[') {
                t->state = TRACK_SEQUENCE;
                t->count = 0;
                t->parameters[0] = t->parameters[1] = 0;
            } else {
                t->state = TRACK_TEXT;
                t->known = 0;
            }
            break;
        case TRACK_SEQUENCE:
            if (c >= '0' && c <= '9') {
                if (t->count == 0)
                    t->count = 1;
                int n = t->count - 1;
                if (n < TRACK_PARAMETERS && t->parameters[n] < 10000)
                    t->parameters[n] = t->parameters[n] * 10 + (c - '0');
            } else if (c == ';') {
                t->count = (t->count == 0 ? 1 : t->count) + 1;
            } else if (c >= 0x40 && c <= 0x7e) {
                sequence_end(t, (char)c);
            } else if (c < 0x20 || c > 0x7e) {
                t->state = TRACK_TEXT;   // not a sequence after all
                t->known = 0;
            }
            break;
        }
    }
    track = copy;
}

int cursor_track_echo_room() {
    const CursorTrack *t = current();
    if (!t->known || t->row != TRACK_LAST_ROW)
        return -1;
    int room = TRACK_COLUMNS - 1 - t->column;
    return room > 0 ? room : 0;
}
