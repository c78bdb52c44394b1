// The game's own files in the game directory (the working directory once the program runs
// there). Whatever else the game writes, the bulletin or the door log, must never write into
// or replace one of them: a bulletin over market.dat replaces the market, log lines appended
// to market.plr become bogus player records.
//
// The files: market.dat, market.plr, market.tmp, market.tim, market.cfg, market.err,
// market.jnl, market.lck, market.use, market.lgd (a board's league state), a market save's temporary file (market.dat.XXXXXX),
// and the door log with its older copy (market.log and market.log.1, and the file
// door_log_open named with its ".1"), plus one further path a caller names (the page log).
#pragma once

#include <sys/stat.h>

enum GameFileSet {
    GAME_FILES_ALL          = 0,   // every one of them (the bulletin's check)
    GAME_FILES_BUT_DOOR_LOG = 1,   // all but the door log and its older copy (the log's own)
};

// 1 when the existing file whose status is `target` is one of the set's files, or the file at
// `also` (nullptr or "" for none); else 0. Compared as files (device and inode), so other
// names, hard links and symbolic links that lead there are caught. Prints nothing.
int game_file_is(const struct stat *target, int set, const char *also);

// 1 when a file created at path would be one of the set's files: path's directory is the one
// of such a file (compared as directories) and its last name is that file's, or path's last
// name is a market save's temporary one in the game directory; else 0. For a path that names
// nothing yet. Prints nothing.
int game_file_named(const char *path, int set, const char *also);

// The door log's check (doorlog/door_log.h, DoorLogRefusal): 1 when the existing file whose
// status is `status` is one of the game's files but the door log's own, or, with status
// nullptr, when a file created at path would be; else 0.
int game_file_refused_for_log(const struct stat *status, const char *path);
