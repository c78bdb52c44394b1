// Copies of the data files, taken with market.lck held so the copies agree.
#pragma once

#include <string>
#include <vector>

// Copies market.dat, market.plr, and market.cfg, market.tim and market.jnl when present (the
// journal only while it holds a change), from the working directory into dir (made 0700 when
// missing; an existing one is used). Each copy is written under a temporary name in dir,
// flushed to disk and renamed to the file's own name, so dir never holds a partial copy under
// that name. *copied gets the names copied. 0 when every file present was copied; -1 on any
// failure, with *error saying what failed (copies already made stay).
int backup_files(const std::string &dir, std::vector<std::string> *copied, std::string *error);

// Makes a new folder beside the data files for a backup, backup-YYYYMMDD-HHMMSS (local time;
// -2, -3 ... added when that name is taken), and puts its name in *dir. 0, or -1.
int backup_new_dir(std::string *dir);
