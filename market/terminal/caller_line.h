// Who is at the other end of the door session, and whether they still are.
#pragma once

// 1 when the door library reports a remote caller, 0 at the local console.
int is_remote();

// 1 once the caller has hung up (the door library's carrier is gone). The waits for the
// shared data's lock give up then: nobody is left to wait for.
int caller_hung_up();

// The caller's terminal size as the door library knows it now: 1 with *columns, *rows and
// *source (a few words for the log, "telnet NAWS") filled in, 0 when it is not known (the
// local console, or nothing on the line or in the board's files tells it).
int caller_screen_size(int *columns, int *rows, const char **source);
