// The door log: one line for each thing the door saw and did (its start, the drop file and
// the connection, every logged error, every save, the end), for the sysop who has to find
// out afterwards what happened on a node. Nothing in it ever reaches the caller. It holds no
// password and nothing the caller typed.
//
// Line format (local time), in UTF-8:
//   2026-12-22 11:10:25 node 3 pid 4242 text
// Each line is written with one write() on a descriptor opened O_APPEND, so lines of
// several nodes follow each other whole and never mix. The text is taken as code page 437,
// as the game's names and messages are, and written as UTF-8; control characters (0-31 and
// 127) become blanks, so that no line can move a sysop's cursor or start an escape sequence.
// Plain ASCII stays as it is. A line is cut at DOOR_LOG_LINE_MAX bytes, between characters.
//
// Only a plain file is a log: the path is opened without waiting (a named pipe there would
// hold the door in open() for ever), never through a symbolic link, and never when the
// program's check given to door_log_open refuses it (the game refuses its other files,
// common/game_files.h, which log lines would damage). A log that
// is refused or cannot be written is said once on standard error, unless standard error is
// the caller's own line (the same file as standard input or output: the console, or a
// board's pty); the session goes on without it.
//
// Rotation: when a line would take the file past the size limit, the file is renamed once
// to "<path>.1" (replacing an older one) and a fresh file started. Nodes that rotate at the
// same moment agree under an exclusive lock on the old file: only the first renames, the
// others find the path already names another file and write there.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

constexpr int   DOOR_LOG_LINE_MAX   = 1024;                // bytes of one line, "\n" included
constexpr off_t DOOR_LOG_SIZE_LIMIT = 1024 * 1024;         // bytes before market.log rotates

// A program's own files, which must never take log lines: 1 when the existing file whose
// status is `status` is one of them, or, with status nullptr, when a file created at `path`
// would be; else 0. Prints nothing.
typedef int (*DoorLogRefusal)(const struct stat *status, const char *path);

// Starts logging to path (nullptr: "market.log", which is the game directory's once the
// program runs there) for the node (0: the local console); `refused` (nullptr: none) is
// asked about the log before each line. Opens nothing yet: each line opens, appends and
// closes, so a log rotated by another node is never written behind. A log that could not be
// written is said again once after this call.
void door_log_open(const char *path, int node, DoorLogRefusal refused);

// Appends one whole line. Does nothing before door_log_open; a log that is refused or cannot
// be written loses the line, and the first such loss prints one line on standard error
// (see above). A door log never stops a session.
void door_log(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Stops logging (door_log does nothing until the next door_log_open).
void door_log_close();

// The log's path and its older copy's ("<path>.1"); both "" when not logging.
void door_log_paths(const char **current, const char **older);

// The size limit for this process (tests use small ones); DOOR_LOG_SIZE_LIMIT until set.
void door_log_set_size_limit(off_t bytes);
