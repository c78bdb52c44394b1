// The one way out of a session, for every part of the game that meets its end (a fatal
// session event at a prompt, a file that cannot be written). The session defines it
// (market/session/session_end.cpp): it books the time and saves as the status says, logs the
// end to the door log and ends the process.
#pragma once

enum SessionStatus {
    SESSION_PLAYED = 0,    // books the time, saves the market and the player
    SESSION_REFUSED = 1,   // saves nothing
};

// Ends the session and the process with the status as exit code. Never returns. Its last
// act logs the end to the door log: the status, how (as given to end_session_because, else
// the session event that ended it), and the minutes used.
[[noreturn]] void end_session(int status);
// end_session, with how it ended in a few words for the door log ("quit", "refused: ...").
[[noreturn]] void end_session_because(int status, const char *how);
