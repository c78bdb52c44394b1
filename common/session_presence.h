// The signs that sessions are running, and under which player names: record locks on
// market.use in the game directory.
//
//   byte 0        shared, held by every session from its start until the process ends
//   byte 1 + h    exclusive, one byte for the player name the session plays, h a 62-bit hash
//                 of the name as the lookup compares names (upper-cased, trailing blanks
//                 dropped): a second session of that name finds its byte taken
//
// Sessions hold market.lck only for moments, so the sysop's tool could not tell from it
// whether callers are playing. A tool that must not run beside any session (a new season)
// locks the whole of market.use exclusively without waiting and refuses when it cannot: any
// session's byte stands in its way.
//
// These are fcntl record locks only. They belong to the process and go with it however it
// ends, so a killed node never keeps a player out. flock is not used on this file: where flock
// is emulated by whole-file record locks (NFS), one session's flock would cover every other
// session's name byte. Closing any descriptor of market.use drops all of the process's locks
// on it, so nothing else in the game opens it. market.use is never written; it is created 0600
// when missing.
#pragma once

constexpr const char *SESSION_PRESENCE_FILE = "market.use";
constexpr int SESSION_PRESENCE_WAIT_MS = 5000;   // a tool holds it exclusively for moments

enum PresenceResult {
    PRESENCE_HELD       =  0,   // held; for a claim: the name is this session's
    PRESENCE_UNCLAIMED  =  1,   // plays on without the locks (session_presence_problem says why)
    PRESENCE_NAME_TAKEN = -1,   // another session plays under the name
    PRESENCE_BUSY       = -2,   // the sysop's tool held market.use past the wait
    PRESENCE_FAILED     = -3,   // market.use could not be opened or locked
};

// Takes byte 0 of market.use in the working directory shared, waiting up to
// SESSION_PRESENCE_WAIT_MS while a tool holds the file, and keeps the descriptor open for the
// rest of the process's life. Returns PRESENCE_HELD (also when held before),
// PRESENCE_UNCLAIMED when the file system offers no record locks (the descriptor is kept),
// PRESENCE_BUSY or PRESENCE_FAILED (nothing kept; a later call tries again). Called at the
// start of the session.
int session_presence_hold();

// Claims the player name for this session: byte 0 as session_presence_hold takes it when not
// yet held, but without waiting, then the name's byte exclusively, without waiting either. Returns PRESENCE_HELD when claimed (also when this
// process claimed it before); PRESENCE_NAME_TAKEN when another session has it, *holder then
// its process id (0 when unknown); PRESENCE_UNCLAIMED when the name cannot be claimed here but
// the session may play (no record locks, or an older copy of the game holds market.use whole);
// PRESENCE_BUSY or PRESENCE_FAILED as from session_presence_hold. Called before the caller's
// record is looked up; a process claims one name.
int session_presence_claim(const char *name, long *holder);

// Why the last hold or claim did not give PRESENCE_HELD, in a few words for the door log
// ("" after success).
const char *session_presence_problem();

// The byte of market.use that stands for the name (1 .. 2^62): the same for every spelling
// that the lookup takes for the same player.
long long session_presence_name_offset(const char *name);
