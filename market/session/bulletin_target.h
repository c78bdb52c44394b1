// Where the top-ten bulletin may go: never over one of the game's own files.
#pragma once

// 1 when the bulletin may be written at path; 0 when path is, or would create, one of the
// game's own files (common/game_files.h lists them) or the page log. An existing path is
// compared as a file (device and inode, so other names, hard links and symbolic links are
// caught); a path that does not exist yet, by its directory and its last name; a symbolic
// link that leads nowhere is refused, since writing through it would create its target.
// Prints nothing.
int bulletin_target_allowed(const char *path);
