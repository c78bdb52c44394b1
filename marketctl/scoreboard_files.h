// The files of a published scoreboard in the folder a board's web server serves.
#pragma once

#include <string>

enum ScoreboardFileResult {
    SCOREBOARD_FILE_OK = 0,
    SCOREBOARD_FILE_MISSING = -1,   // the sysop's file is not there
    SCOREBOARD_FILE_REFUSED = -2,   // the sysop's file is not a regular file, or too large
    SCOREBOARD_FILE_FAILED = -3,    // a read, write, flush or rename failed
};

// The largest header.html or footer.html taken into the page.
constexpr long SCOREBOARD_PART_LIMIT = 256 * 1024;

// Writes text as dir/name for a web server: under a temporary name starting with '.' in dir
// (which web servers leave unserved), readable by all (0644), flushed to disk, then renamed
// over dir/name, so a reader gets the old file or the new one, never a part. A symbolic link
// at dir/name is replaced, never followed. On failure the temporary file is removed and
// *error says what failed.
int scoreboard_publish(const std::string &dir, const std::string &name, const std::string &text,
                       std::string *error);

// Reads the sysop's dir/name (header.html, footer.html) whole into *text: OK, MISSING, or
// REFUSED / FAILED with *error saying why. Never written to.
int scoreboard_sysop_part(const std::string &dir, const std::string &name, std::string *text,
                          std::string *error);

// Whether the sysop keeps a dir/name (style.css), as any kind of file.
bool scoreboard_sysop_has(const std::string &dir, const std::string &name);

// Flushes dir itself, so the renames survive a crash.
void scoreboard_sync_dir(const std::string &dir);
