// Our door library: the session with one caller of a bulletin-board system.
//
// The game calls only what is declared here. A remote session reads the board's drop file
// and talks to the caller over an inherited stream socket (telnet), or over standard input
// and output (a pty or pipes); a local session is the sysop at the console. Everything
// asynchronous reaches the game as key bytes (see DoorEvent).
//
// Connections
//   socket   the handle is a stream socket. Telnet commands and subnegotiations are taken
//            out of the input, CR LF and CR NUL become one CR, and output byte 255 (telnet's
//            IAC; a no-break space in code page 437) goes out as a blank. The socket belongs to the board too: it is never shut down and never
//            made non-blocking.
//   stdio    any other remote session: standard input and output. A terminal (a pty) is put
//            in raw mode for the session and restored at the end.
//   console  the local session: standard input and output in raw mode, restored at exit and
//            on a fatal signal. When the locale's character type is UTF-8 the code page 437
//            output is translated to UTF-8.
// Remote output goes out as CP437 bytes, or as their UTF-8 when the session's character
// set is UTF-8 (door/charset.h: set before od_init; "auto" asks the caller's terminal at
// the door start, which then takes up to a second).
// Output is collected and written in one piece when the game waits for input or sleeps,
// when the collection is full, and at exit (see od_write_calls).
//
// Keys (every connection): NUL is dropped, CR LF and CR NUL give one CR, and no typed byte
// 252-255 ever reaches the game, so those values always mean a session event. A lone LF
// (Ctrl-J) and DEL (127) pass as they are.
//
// Session events, as key bytes from od_get_key, od_get_input and od_input_str:
//   255  the caller hung up: end of input, a read or write error, POLLHUP, or SIGHUP or
//        SIGTERM from the board. od_carrier() turns false and every read gives 255 again.
//   254  no key for od_control.inactivity_seconds; again at every read until a key comes.
//   253  under five minutes of the caller's time left; once per session.
//   252  the caller's time is used up; again every minute while the game keeps reading.
// Time counts on the monotonic clock from od_init against od_control.time_left, which is
// read afresh at every check: lowering it after od_init shortens the session at once.
// Keys the caller typed before an event are delivered before 255 and 254 (after a hang-up
// only the first 256 still waiting; keys that find the 4,096-key queue full are dropped);
// 252 and 253 come as soon as they are due. SIGPIPE and SIGXFSZ are ignored; SIGINT does not
// end a local session.
#pragma once

#include <cstdint>

enum DoorEvent {                 // key bytes that are session events, never typed keys
    DOOR_EVENT_TIME_UP    = 252, // the caller's time is used up
    DOOR_EVENT_TIME_LOW   = 253, // less than five minutes left (once per session)
    DOOR_EVENT_INACTIVE   = 254, // no key for the inactivity time
    DOOR_EVENT_NO_CARRIER = 255, // the caller hung up
};

enum DoorScanCode {              // key bytes of extended keys from od_get_input
    DOOR_KEY_HOME = 71,
    DOOR_KEY_UP   = 72,
    DOOR_KEY_PGUP = 73,
    DOOR_KEY_END  = 79,
    DOOR_KEY_DOWN = 80,
    DOOR_KEY_PGDN = 81,
};

constexpr int DOOR_PATH_SIZE = 256;
constexpr int DOOR_NAME_SIZE = 36;

// Local (sysop console) sessions get these values from od_init.
constexpr uint16_t DOOR_LOCAL_ACCESS_LEVEL = 255;   // the highest board security level
constexpr int16_t  DOOR_LOCAL_TIME_LEFT    = 1440;  // minutes: a whole day, never in the way

// The settings block: filled by the game before od_init, by od_init from the drop file.
struct DoorControl {
    char     drop_file_path[DOOR_PATH_SIZE]; // a drop file, or a directory ending in "/" to search
    uint8_t  use_socket;          // 1: `handle` is a stream socket that speaks telnet
    int16_t  remote;              // 0 local console session; non-zero remote caller
    int32_t  handle;              // connection descriptor from the command line, -1 none
    char     user_name[DOOR_NAME_SIZE];  // caller's name, printable characters only
    char     user_handle[DOOR_NAME_SIZE];// caller's alias from the drop file, cleaned the
                                         // same way; "" when it gives none
    uint16_t access_level;        // board security level
    int16_t  time_left;           // minutes; the game may lower it after od_init
    int16_t  node;                // board node number
    uint8_t  carrier_check_off;   // 1: no carrier checks (before the door start, local sessions)
    int16_t  mode;                // 2: a remote session started by a board
    int32_t  inactivity_seconds;  // no key this long gives DOOR_EVENT_INACTIVE; 0 never; 200
    int32_t  page_seconds;        // how long od_page rings for the sysop; 15
    char     bbs_name[DOOR_NAME_SIZE];   // board name from the drop file, if it has one
    char     page_log_path[DOOR_PATH_SIZE]; // od_page appends a line here; "page.log"; "" none
};

extern DoorControl od_control;

struct DoorInputEvent {
    int     extended;             // 1: key_byte is a DoorScanCode
    uint8_t key_byte;             // the character, the scan code or a DoorEvent
};

// Opens the session from od_control.
//
// Remote (mode 2 or remote non-zero; remote is then set to 1): the drop file is found from
// drop_file_path (see door/drop_file.h: DOOR32.SYS, DOOR.SYS, DORINFOn.DEF for the node,
// DORINFO1.DEF; names in any case; stale files skipped). It gives user_name (printable,
// 31 characters at most), access_level, time_left (1..32767 minutes), bbs_name, and node
// when node is not set yet. The connection is the socket `handle` when use_socket is set
// and it is a stream socket; with no handle given (-1), a stream socket named by
// DOOR32.SYS; otherwise standard input and output. A missing or unreadable drop file, or
// one that names no caller, prints one line to standard error and exits with status 1.
// user_handle is the drop file's alias (DOOR32.SYS line 7, DOOR.SYS line 36). The door log
// (doorlog/door_log.h) gets the drop file read with its fields, the connection chosen and
// why, and a failed start's line.
//
// Local (otherwise): the console. user_name is the passwd entry's full name (the GECOS
// field up to its first comma), else the login name, else "Sysop"; access_level
// DOOR_LOCAL_ACCESS_LEVEL; time_left DOOR_LOCAL_TIME_LEFT; bbs_name the host name.
//
// Both: SIGPIPE and SIGXFSZ ignored, SIGHUP and SIGTERM become the hang-up event,
// od_exit_session runs at exit. A second od_init while a session is open changes nothing.
void od_init();

// Sends the text up to its NUL (ANSI sequences, CP437 bytes); the second argument is
// always 1. Without an open session the text is dropped.
void od_disp_emu(const char *text, int remote_echo);

void od_clr_scr();               // clears the screen, cursor home: ESC [2J ESC [H
void od_clr_line();              // clears from the cursor to the end of the line: ESC [K
void od_set_cursor(int row, int column);   // 1-based: ESC [row;columnH

// Next key byte: waits when wait is non-zero; 0 when none is there and not waiting.
// Session events come as their DoorEvent byte. Escape sequences come byte by byte.
int od_get_key(int wait);

// Next input event; timeout_ms -1 waits for ever, 0 not at all. Cursor-key sequences
// become their scan codes (door/key_decoder.h lists them; others are dropped); an ESC that
// no further byte follows within 250 ms is the Escape key. Session events come with
// extended 0. Returns 1 when an event was stored, 0 when the time ran out. The flags are
// accepted for the interface's sake: control keys are always delivered as they are.
int od_get_input(DoorInputEvent *event, int32_t timeout_ms, int flags);

// Reads an edited line of at most max_length characters with codes min_char..max_char
// into buffer (max_length + 1 bytes). Typed characters are echoed (control characters are
// stored but not echoed); Backspace (8) and DEL (127) take back the last one; keys out of
// range and beyond max_length are ignored; Enter (CR or LF) ends the line and sends
// "\r\n". A session event ends it at once and leaves the event's byte alone in the buffer
// (one byte and the NUL), whatever had been typed.
void od_input_str(char *buffer, int max_length, unsigned char min_char, unsigned char max_char);

// Non-zero while the caller is connected (a local session: while the console is there).
int od_carrier();

// Pages the sysop: writes "Paging the sysop..." to the caller, one line to standard error
// (the board's log) and one to od_control.page_log_path, then rings (BEL and a dot) once a
// second for od_control.page_seconds. A key ends the ringing and is used up; a session
// event ends it and is left for the game to read.
void od_page();

// Pauses for the time after sending the collected output; a signal does not cut it short,
// keys typed meanwhile wait for the next read. A pause ends at once when the caller hangs
// up (or has hung up): no one is left to read the message, and the board may kill the
// door a few seconds after a hang-up, before the session's save.
void od_sleep(int32_t milliseconds);

enum DoorWindowSource {          // where od_window_size found the caller's terminal size
    DOOR_WINDOW_UNKNOWN = 0,     // nowhere: the local console, or nothing tells it
    DOOR_WINDOW_NAWS = 1,        // the telnet window size the caller sent last
    DOOR_WINDOW_PTY = 2,         // the window size of the terminal on standard output
    DOOR_WINDOW_DROP_FILE = 3,   // BBSDEV.DRP or DOORDROP.INI beside the drop file
};

// The caller's terminal size as the session knows it now, into *columns and *rows (0 when
// not known); returns its DoorWindowSource. What the line says (the latest telnet NAWS, the
// terminal's window size, which follows a resize) comes before the board's drop files,
// which tell only the size at the start. Nothing is read from the connection here. The
// door log gets "terminal size 132x50 (telnet NAWS)" at the start and again when it
// changes during the session. No source, and the local console: DOOR_WINDOW_UNKNOWN.
int od_window_size(int *columns, int *rows);

// Words for the source, for logs: "telnet NAWS", "the terminal's window size",
// "BBSDEV.DRP", "DOORDROP.INI", "not known".
const char *od_window_source(int source);

// Sends the collected output and restores the terminal; the session is over. Runs at exit
// by itself (registered by od_init); calling it again does nothing.
void od_exit_session();

// write() calls made for the caller's output since the program started (one per flush
// when the connection takes each piece whole).
long od_write_calls();

// A number that changes each time a session opens (od_init, door_test_begin), so that
// state kept above the library (a parked key) can tell it belongs to an earlier session.
unsigned od_session_serial();
