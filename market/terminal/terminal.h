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

// The three readers share a one-key buffer that key_waiting fills; a key parked there is
// taken first. Key bytes 128-255 come back negative (a signed byte): 255..252 are the
// events -1..-4, 128..251 code-page characters.
int get_menu_key();              // next input event's key byte, signed; cursor keys as scan codes
int get_key();                   // next raw key, signed; -1 at once when the carrier is gone
                                 // (with carrier checks on), before or after the wait
int key_waiting();               // 1 when a key is parked in the one-key buffer; parks -1 when
                                 // the carrier is gone (with carrier checks on)

// The last session event a reader returned that ends a session (KEY_NO_CARRIER,
// KEY_NOT_ACTIVE, KEY_TIMEOUT), or 0 while there was none.
int last_ending_event();

// Parks a session event key (-1 to -4) that a routine read but cannot handle, so the next
// read sees it. Anything else is dropped.
void put_back_event(int key);

// Reads a typed line with echo into buffer (LINE_BUFFER_SIZE bytes). CR or LF ends it (not
// stored, not echoed); Backspace (8) and DEL (127, the Backspace key of most terminals) take
// back the last character; an event replaces the whole line by its marker string. At most
// LINE_BUFFER_SIZE - 1 characters are kept; further keys are ignored until the end.
void input_line(char *buffer);

// Reads a line with the door library's line editor (at most 80 characters) into buffer
// (at least 81 bytes). A session event ends it with its marker string; a lost carrier
// (carrier checks on) stores "~NO_CARRIER".
void input_field(char *buffer);

// Remote start: node, drop-file directory or path, connection handle (each text may be null
// or empty). Fills the door library's settings and opens the session. A directory gets a
// "/" when it lacks one; a path that does not fit the door's setting ends the program with
// status 1 (as a start without a drop file does). The handle counts only as decimal digits
// in 0..INT_MAX (else no handle, -1); it is a socket connection when getsockopt says it is
// a stream socket. Returns 0.
int door_start(int node, const char *directory, const char *handle);
