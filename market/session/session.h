// The session state every part of the game shares, and the one way out of the program.
#pragma once

#include <cstdint>

#include "common/records.h"

// --- session state, created by mkinit
extern char    today[DATE_SIZE];                 // today's date, fixed at door start
extern char    caller_name[NAME_SIZE];           // as the door library reports it, 31 at most
extern Player  player;                           // the caller's record in memory
extern int64_t player_position;                  // byte position in market.plr (end: new player)
extern int32_t starting_cash;                    // cash when the record was found or created
extern int32_t starting_worth;                   // net worth then: cash and holdings at last prices
extern char    previous_update_date[DATE_SIZE];  // market.last_update before today's update
extern int     editor_access;                    // 1: Ctrl-E opens the password question
extern int32_t password_attempts;                // wrong editor passwords this session
extern int     session_start;                    // seconds after local midnight at program start
extern int     market_loaded;                    // 1 once start-up has read or made the market
extern int     player_loaded;                    // 1 once the caller's record was found or created

// 1 when the door library reports a remote caller, 0 at the local console.
int is_remote();

// 1 once the caller has hung up (the door library's carrier is gone). The waits for the
// shared data's lock give up then: nobody is left to wait for.
int caller_hung_up();

// Notes the session start and switches carrier checks off until the door start.
void note_session_start();

// Starts the door session and runs the whole start-up; returns only when the caller may play.
void mkinit(int argc, char **argv);

enum SessionStatus {
    SESSION_PLAYED  = 0,   // books the time, saves the market and the player
    SESSION_REFUSED = 1,   // saves nothing
};

// Ends the session and the process with the status as exit code. Never returns. Its last
// act logs the end to the door log: the status, how (as given to end_session_because, else
// the session event that ended it), and the minutes used.
[[noreturn]] void end_session(int status);
// end_session, with how it ended in a few words for the door log ("quit", "refused: ...").
[[noreturn]] void end_session_because(int status, const char *how);

// --- configuration (market.cfg)
constexpr int CONFIG_VALUE_SIZE = 80;
struct Config {
    char bbs_name[CONFIG_VALUE_SIZE];        // "BBS"
    char doc_file[CONFIG_VALUE_SIZE];        // "market.doc"
    char bulletin_file[CONFIG_VALUE_SIZE];   // "market.bul"; empty = no bulletin
    char sysop_name[CONFIG_VALUE_SIZE];      // "SYSOP", or the file's name padded to 31
    char editor_password[CONFIG_VALUE_SIZE]; // empty = no password, the editor stays closed
};
extern Config config;

void set_default_config();
// 0 all five lines read; -1 the file ended early (lines read are applied); -2 not openable.
int read_config_data();

// --- error log (market.err)
// Shows the message on the prompt line when show is 1 (at most 79 characters, then a
// 5-second pause); always appends "today   player-name\n" and the whole message to market.err.
// A message that is only logged still pauses 5 seconds in a remote session. Returns 0.
int report_error(int show, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Appends one entry to market.err as report_error does, but shows nothing and never pauses:
// for the session end, which must not hold up a caller who has hung up. Returns 0.
int log_error(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Logs why the last change of the shared data failed when the fault lies with the lock file
// or the journal, naming the file and the reason: "Error - Can't use lock file (market.lck):
// REASON.\n" or "Error - Can't use journal file (market.jnl): REASON.\n". Returns 1 when it
// logged, 0 when no such fault is noted (a data file's own message then says what failed).
int log_data_fault();

// Compares two names ignoring case and trailing blanks.
int names_equal(const char *a, const char *b);

// --- start-up screens
void show_title_banner();                    // clears the screen; the banner for the mode

// The sign-on text and its "Press [ENTER]" prompt (a fatal event ends the session).
void show_sign_on();
// Asks a new player for the graphics mode (keys '0'-'2', nothing echoed) and stores it.
void choose_graphics_mode();
// The new-player text market.new, paged, then "Press [ENTER]"; a missing file is logged.
void show_new_player_text();
// The documentation menu: view (paged) or capture (all at once) the documentation file, or skip.
void documentation_menu();
// The known player's title screen for the graphics mode; a key pressed stops it and is dropped.
void show_title_screen();

// Shows a display file page by page (17 lines on the first page, 20 on the others, a
// "Press [ENTER] to continue..." between pages; a fatal event there ends the session).
// 0 when shown, -1 when the file could not be opened (nothing shown, nothing logged).
int show_display_file(const char *name);
