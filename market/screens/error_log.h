// The error log, market.err: one entry for each error a session meets, with the date and the
// player's name.
#pragma once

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
