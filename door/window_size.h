// Inside the door library: the caller's terminal size, from the line and from the board.
//
// What the line says now comes first: the last telnet window size (NAWS) the caller sent,
// else, on standard input and output, the window size of the terminal (a pty the board
// sized to the caller; it follows a resize, which SIGWINCH announces). The board's newer
// drop files give the size at the start only, so theirs counts last.
#pragma once

// The size BBSDEV.DRP or DOORDROP.INI gave (columns 0: none) and the file's name; called
// by od_init for every start.
void door_window_from_file(int columns, int rows, const char *file_name);

// Logs the size as it is now ("terminal size 132x50 (telnet NAWS)"), when it is known and
// not the one logged last; during_session adds that it changed while the session ran.
void door_window_log(int during_session);

// Called by the door core after every read: logs a size the caller or the terminal changed.
void door_window_note();
