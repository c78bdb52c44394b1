// Everything the caller sees and types goes through here.
//
// Session events come back as signed key values: -1 carrier lost, -2 no keyboard activity,
// -3 less than five minutes left, -4 time used up. A typed line that an event interrupted
// holds one of the marker strings instead of the text.
#pragma once

enum SessionEventKey {
    KEY_NO_CARRIER   = -1,
    KEY_NOT_ACTIVE   = -2,
    KEY_TIME_WARNING = -3,
    KEY_TIMEOUT      = -4,
};

#define MARK_NO_CARRIER   "~NO_CARRIER"
#define MARK_NOT_ACTIVE   "~NOT_ACTIVE"
#define MARK_TIME_WARNING "~TIME_WARNING"
#define MARK_TIMEOUT      "~TIMEOUT"

#define ESC "\x1b"

// The shared line buffer: typed lines and lines of text files. input_line keeps at most
// LINE_BUFFER_SIZE - 1 typed characters and ignores further keys until Enter or an event.
constexpr int LINE_BUFFER_SIZE = 256;
extern char line_buffer[LINE_BUFFER_SIZE];

// printf-style output; backspaces become backspace, space, backspace. Returns 0, or the
// negative formatting result (nothing sent). Texts from records and files go in as "%s"
// arguments, never as the format.
int put_text(const char *format, ...) __attribute__((format(printf, 1, 2)));

void put_char(char c);           // one character; after a backspace also " \b"
void erase_chars(int n);         // backspace, space, backspace n times
void clear_screen();
void clear_line();               // from the cursor to the end of the line
void set_cursor(int column, int row);   // 0-based; row 23 is the prompt line
void sleep_seconds(int n);
int door_page();                 // pages the sysop; returns 1

int get_menu_key();              // next input event's key byte, signed; cursor keys as scan codes
int get_key();                   // next raw key, signed; -1 at once when the carrier is gone
int key_waiting();               // 1 when a key is parked in the one-key buffer

// Reads a typed line with echo into buffer (LINE_BUFFER_SIZE bytes). Enter ends it; backspace
// edits; an event replaces the whole line by its marker string.
void input_line(char *buffer);

// Reads a line with the door library's line editor (at most 80 characters) into buffer
// (at least 81 bytes); a lost carrier stores "~NO_CARRIER".
void input_field(char *buffer);

// Remote start: node, drop-file directory or path, connection handle (each text may be null
// or empty). Fills the door library's settings and opens the session. Returns 0.
int door_start(int node, const char *directory, const char *handle);
