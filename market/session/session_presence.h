// The sign that a session is running: a shared lock on market.use in the game directory,
// held from the start of the session until the process exits.
//
// Sessions hold market.lck only for moments, so the sysop's tool could not tell from it
// whether callers are playing. A tool that must not run beside any session (a new season)
// takes market.use exclusively without waiting and refuses when it cannot. market.use is
// never written; it is created 0600 when missing.
#pragma once

constexpr const char *SESSION_PRESENCE_FILE = "market.use";
constexpr int SESSION_PRESENCE_WAIT_MS = 5000;   // a tool holds it exclusively for moments

// Takes the shared lock on market.use in the working directory (flock and fcntl, as
// lock_wait_both takes them), waiting up to SESSION_PRESENCE_WAIT_MS while a tool holds it,
// and keeps the descriptor open for the rest of the process's life. A lock that cannot be
// had leaves the session to play on without it. Called once, at the start of the session.
void session_presence_hold();
