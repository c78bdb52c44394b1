// Inside the door library: the terminal modes and the signals of a real session.
#pragma once

// Puts standard input (and standard output, when it is another terminal) in raw mode if
// it is a terminal: no echo, no line editing, no signals from keys, no CR/LF translation
// either way, 8-bit characters, reads return each byte. The old modes are kept for
// door_console_restore. Also makes fatal signals restore the modes before the process dies.
void door_console_raw();

// Puts back the modes door_console_raw changed; does nothing when it changed none.
void door_console_restore();

// SIGPIPE ignored (a write to a gone caller fails instead, and that is a hang-up); SIGXFSZ
// ignored (a write past the file-size limit fails with EFBIG instead of killing a save);
// SIGHUP and SIGTERM only note the hang-up and wake a waiting poll(); SIGWINCH notes a
// resize (door_window_signalled) and wakes it too; SIGINT ignored when
// ignore_interrupt is set (the sysop's Ctrl-C at the console). Installs once.
void door_signals_install(int ignore_interrupt);

// 1 when the locale's character type (LC_ALL, LC_CTYPE, LANG) is UTF-8. The process's own
// locale is left as it was.
int door_locale_is_utf8();
