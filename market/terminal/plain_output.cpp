// The plain writer behind the terminal layer's calls, for screen readers.
#include "market/terminal/plain_output.h"

namespace {

enum PlainState {
    PLAIN_TEXT,       // between sequences
    PLAIN_ESCAPE,     // after ESC
    PLAIN_SEQUENCE,   // inside ESC [ ...
};

int plain_on;
int plain_state = PLAIN_TEXT;
int line_start = 1;
int after_blank = 1;   // the last character sent was a blank or ended a line

// Code page 437 glyphs that are drawing, not text: the shading, line and block characters
// (176-223), the small square (254) and the low control glyphs the markers use.
bool is_drawing(unsigned char c) {
    return (c >= 176 && c <= 223) || c == 254;
}

bool is_kept_control(unsigned char c) {
    return c == '\r' || c == '\n' || c == '\b' || c == '\t' || c == 7;
}

}   // namespace

void set_plain_output(int on) {
    plain_on = on ? 1 : 0;
    plain_state = PLAIN_TEXT;
    line_start = 1;
    after_blank = 1;
}

int plain_output() {
    return plain_on;
}

int plain_at_line_start() {
    return line_start;
}

size_t plain_text(const char *text, size_t length, char *out) {
    size_t n = 0;
    for (size_t i = 0; i < length; i++) {
        unsigned char c = (unsigned char)text[i];
        if (plain_state == PLAIN_ESCAPE) {
            plain_state = c == '[' ? PLAIN_SEQUENCE : PLAIN_TEXT;
            continue;
        }
        if (plain_state == PLAIN_SEQUENCE) {
            if (c >= 0x40 && c <= 0x7e)
                plain_state = PLAIN_TEXT;
            continue;
        }
        if (c == 0x1b) {
            plain_state = PLAIN_ESCAPE;
            continue;
        }
        if (c == '[' || c == ']')
            continue;   // "Press [ENTER]" reads as "Press ENTER"
        if (is_drawing(c) || (c < 0x20 && !is_kept_control(c))) {
            if (!after_blank) {
                out[n++] = ' ';
                after_blank = 1;
                line_start = 0;
            }
            continue;
        }
        out[n++] = (char)c;
        if (c == '\n') {
            line_start = 1;
            after_blank = 1;
        } else if (c != '\r' && c != 7) {
            line_start = 0;
            after_blank = c == ' ' || c == '\t';
        }
    }
    out[n] = '\0';
    return n;
}
