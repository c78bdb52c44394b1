// Our door library: the session with one caller of a bulletin-board system.
//
// The game calls only what is declared here. A remote session reads the board's drop file
// and talks to the caller over an inherited stream socket (telnet), or over standard input
// and output (a pty or pipes); a local session is the sysop at the console. Everything
// asynchronous reaches the game as key bytes (see DoorEvent).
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

// The settings block: filled by the game before od_init, by od_init from the drop file.
struct DoorControl {
    char     drop_file_path[DOOR_PATH_SIZE]; // a drop file, or a directory ending in "/" to search
    uint8_t  use_socket;          // 1: `handle` is a stream socket that speaks telnet
    int16_t  remote;              // 0 local console session; non-zero remote caller
    int32_t  handle;              // connection descriptor from the command line, -1 none
    char     user_name[DOOR_NAME_SIZE];  // caller's name, printable characters only
    uint16_t access_level;        // board security level
    int16_t  time_left;           // minutes; the game may lower it after od_init
    int16_t  node;                // board node number
    uint8_t  carrier_check_off;   // 1: no carrier checks (before the door start, local sessions)
    int16_t  mode;                // 2: a remote session started by a board
    int32_t  inactivity_seconds;  // no key this long gives DOOR_EVENT_INACTIVE; 0 never; 200
    int32_t  page_seconds;        // how long od_page rings for the sysop; 15
    char     bbs_name[DOOR_NAME_SIZE];   // board name from the drop file, if it has one
};

extern DoorControl od_control;

struct DoorInputEvent {
    int     extended;             // 1: key_byte is a DoorScanCode
    uint8_t key_byte;             // the character, the scan code or a DoorEvent
};

// Opens the session from od_control: local (remote 0) on the console in raw mode, or remote
// from the drop file and the connection. A remote start without a readable drop file prints
// one line to standard error and exits with status 1.
void od_init();

// Sends the terminated text (ANSI sequences, CP437 bytes); the second argument is always 1.
void od_disp_emu(const char *text, int remote_echo);

void od_clr_scr();               // clears the screen, cursor home
void od_clr_line();              // clears from the cursor to the end of the line
void od_set_cursor(int row, int column);   // 1-based

// Next key byte: waits when wait is non-zero; 0 when none is there and not waiting.
// Session events come as their DoorEvent byte.
int od_get_key(int wait);

// Next input event; timeout_ms -1 waits for ever. Cursor-key sequences become their scan
// codes. Returns 1 when an event was stored.
int od_get_input(DoorInputEvent *event, int32_t timeout_ms, int flags);

// Reads an edited line of at most max_length characters with codes min_char..max_char.
void od_input_str(char *buffer, int max_length, unsigned char min_char, unsigned char max_char);

int od_carrier();                // non-zero while the caller is connected
void od_page();                  // pages the sysop at the console
void od_sleep(int32_t milliseconds);

// Flushes output and restores the terminal; the session is over. Called at exit.
void od_exit_session();
