// The start-up of a session, and its pieces that are worth calling on their own.
#pragma once

// Notes the session start and switches carrier checks off until the door start.
void note_session_start();

// Starts the door session and runs the whole start-up; returns only when the caller may play.
void mkinit(int argc, char **argv);

// The node number of a remote command line: decimal digits within 0..32767; anything else
// (no digits, a sign, too large) gives 0.
int parse_node_number(const char *text);

// Opens the door session: a local one for no arguments, else a remote one from NODE,
// DIRECTORY and HANDLE (missing ones passed on as absent). Sets today and caller_name.
void door_start_session(int argc, char **argv);

// At start-up: the sysop (by name, case and trailing blanks aside) and the sysop at the
// console may open the editor with Ctrl-E; they are told so.
void grant_editor_access();

// The seed of rand for this run, from the time and the process id; start-up seeds once.
unsigned startup_seed(long now, long pid);

// The market for the session: the stored one when it is today's, else the daily step (with
// its notice) first; Error [41] ends the session when it cannot be had. Sets market_loaded
// and the session's base for its saves (shared_data.h).
void load_market();
