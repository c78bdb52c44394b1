// The league's folders: files written whole under a hidden name and renamed, moved between
// folders, and folders kept to a bounded number of files.
#pragma once

#include <cstdint>
#include <sys/types.h>
#include <vector>

constexpr int LEAGUE_FILE_LIMIT = 65536;   // a received file above this is not read
constexpr int LEAGUE_FOLDER_KEEP = 50;     // files kept in league/bad/ and league/refused/

// Writes size bytes to dir/name: under a temporary name starting with '.' in dir, flushed,
// renamed to name (over an older file of that name) and the folder flushed, through the
// system-call table (os_calls.h). A new file gets `mode`. 0, or -1 with errno set and nothing
// left behind.
int league_file_put(const char *dir, const char *name, const unsigned char *bytes, int64_t size,
                    mode_t mode = 0600);

// Reads the regular file at path (never through a symbolic link) into bytes, at most
// LEAGUE_FILE_LIMIT of them. 0 with *size set; -1 when it is no regular file or could not be
// read; -2 when it is larger than LEAGUE_FILE_LIMIT (*size its size).
int league_file_get(const char *path, unsigned char *bytes, int64_t *size);

// The same for a file of up to `limit` bytes, into *bytes (resized to the file). 0 with
// *size set; -1 (errno ENOENT when there is no such file); -2 when larger (*size its size).
int league_file_read(const char *path, int64_t limit, std::vector<unsigned char> *bytes,
                     int64_t *size);

// Moves the file at path into dir under name: a rename, or across file systems a copy put
// in place and then the original removed. 0, or -1 with the file where it was.
int league_file_move(const char *path, const char *dir, const char *name);

// Removes the oldest files (by modification time, then name) of dir beyond keep; names
// starting with '.' are left alone.
void league_folder_trim(const char *dir, int keep);

// Makes dir (and its parent folders) as 0700 when missing. 0, or -1.
int league_make_folder(const char *dir);
