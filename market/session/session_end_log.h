// The door log's end line: how a session ended and how long it took.
#pragma once

// How the session is ending, in a few words: what end_session_because was given, else the
// session event that a reader last returned ("carrier lost", "inactivity", "time up").
const char *session_end_how();

// Logs "end: status S, HOW, M minutes used" (minutes since the session start).
void log_session_end(int status, const char *how);
