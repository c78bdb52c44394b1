// The coordinator's outbox copies, made in two steps so a run can note a copy in flight
// between them (whole files of its own folder go through league_file_put,
// common/league/league_files.h), and its bounded reads.
//
// A copy is written under its temporary name ('.' and its name) in the folder it ends in,
// flushed, renamed to its name and the folder flushed. Mailers send only names that do not
// start with '.', and the coordinator's own readers skip them, so nobody ever takes a half
// file. The temporary name is fixed: the coordinator's commands run one at a time (the
// league lock), and a temporary a killed run left behind is written over by the next.
#pragma once

#include <cstddef>
#include <string>

// The temporary name of dir/name: dir/.name.
std::string league_temporary_path(const std::string &dir, const std::string &name);

// Writes size bytes to the temporary of dir/name and flushes them. 0, or -1 with errno set
// (the temporary removed).
int league_write_temporary(const std::string &dir, const std::string &name, const void *data,
                           size_t size);

// Renames the temporary of dir/name to its name and flushes the folder. 0, or -1 with errno.
int league_rename_temporary(const std::string &dir, const std::string &name);

// Reads a regular file of at most limit bytes (no symbolic link is followed) into *data.
// 0; -1 with errno set (ENOENT when missing, EFBIG when larger than limit).
int league_read_file(const std::string &path, size_t limit, std::string *data);

// The folder part of a path ("." when it has none) and the name after it.
void league_split_path(const std::string &path, std::string *dir, std::string *name);
