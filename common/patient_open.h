// Opening a shared file that another copy of the game may hold for a moment.
#pragma once

#include "common/file_access.h"

// How long a start-up lookup, an editor load or a market.err entry keeps trying a busy file
// before it falls back as if the file could not be opened: a copy on another line holds it
// only for the few milliseconds of one read or write.
constexpr int PATIENT_OPEN_TRIES    = 30;
constexpr int PATIENT_OPEN_PAUSE_MS = 100;

// The number of tries in force: PATIENT_OPEN_TRIES, lowered by tests that need no waiting.
extern int patient_open_tries;

// file_open, tried again while the result is FILE_BUSY: between tries it waits, blocked
// until the holder lets go, for at most wait_ms milliseconds in all; not tried again for a
// path that names no plain file (a directory or a pipe does not become a game file by
// waiting). Returns the last file_open result.
int file_open_waiting(FileHandle *handle, int mode, int binary, int create, int wait_ms);

// file_open_waiting for at most (patient_open_tries - 1) x PATIENT_OPEN_PAUSE_MS milliseconds.
int file_open_patiently(FileHandle *handle, int mode, int binary, int create);
