// Opening the game's shared files with advisory locks, and moving integer fields.
//
// Several copies of the game (one per board line) share the files of one directory. Every
// open takes a whole-file flock and a whole-file fcntl record lock, shared for reading and
// exclusive for writing, without waiting. A file either lock finds held by another copy is
// busy; a lock kind the file system does not offer is done without, so one granted lock is
// enough there. A busy file is tried three times at once and then given up (FILE_BUSY),
// never reported as missing.
//
// fcntl locks belong to the process, not to the descriptor: closing any descriptor of a
// file drops them all. Never keep a second handle open on the same file.
#pragma once

#include <cstdint>
#include <cstdio>

enum FileMode {          // the mode argument of file_open
    FILE_READ    = 1,    // read-only, shared lock, "r"
    FILE_REWRITE = 2,    // read-write, emptied under the lock, exclusive lock, "w+"
    FILE_APPEND  = 8,    // read-write, every write at the end, exclusive lock, "a+"
    FILE_UPDATE  = 10,   // read-write, kept as it is, exclusive lock, "r+"
};

enum FileResult {        // results of file_open
    FILE_OK        =  0,
    FILE_EXISTS    = -1, // exclusive create refused
    FILE_TOO_MANY  = -2, // descriptor table full
    FILE_MISSING   = -3, // the only code that means "not there"
    FILE_NO_STREAM = -4, // no stream could be attached; the descriptor was closed again
    FILE_BUSY      = -5, // attempts used up: locked by another copy, refused, or unreadable
};

constexpr int FILE_PATH_SIZE = 80;   // 79 characters and a NUL

struct FileHandle {
    char  path[FILE_PATH_SIZE];      // set by the caller before file_open
    int   fd;                        // descriptor while open, -1 otherwise
    FILE *stream;                    // attached to fd while open, nullptr otherwise
    int   state;                     // 0 closed; mode + 1 while open; negative while trying
    int   binary;                    // the binary flag given to file_open
};

// Fills the handle's path (cut to 79 characters), fd -1, stream none, state 0.
void file_init(FileHandle *handle, const char *path);

// Opens handle->path in the given FileMode with both locks; create non-zero allows creating a
// missing file once (permission bits 0600). An attempt that finds, once it holds the locks,
// that another file has been renamed over the path meanwhile counts like a busy one, and the
// next attempt opens the new file. A path that names no plain file (a directory, a named pipe,
// a device; a symbolic link counts as what it points to) is unreadable, FILE_BUSY, and never
// waits in open(). Returns a FileResult; on any non-zero result the handle is closed with
// nothing to release. Every attempt reaches the step "file opened, not yet locked" (os_calls.h)
// between the open and the locks, the moment in which another copy may rename a new file over
// the path.
int file_open(FileHandle *handle, int mode, int binary, int create);

// How many times the last file_open opened (or tried to open) the path: 3 for a file that
// stayed busy; a try that found the file missing and led to creating it, and the extra
// attempt creation grants, come on top. For diagnostics and tests.
int file_open_attempts();

// 1 when the last file_open found something that is no plain file at the path (its
// FILE_BUSY then stays so however long one waits), else 0.
int file_open_found_no_plain_file();

// 1 when fd, opened with O_NONBLOCK so that a named pipe never waits in open(), is a plain
// file; it is then made blocking again. 0 for a directory, a pipe, a device or a socket (the
// descriptor is left open for the caller to close).
int file_plain_descriptor(int fd);

// Closes the stream (flushing it) and the descriptor, releasing the locks. Does nothing on a
// handle whose state is 0.
void file_close(FileHandle *handle);

// The descriptor's current byte position, -1 when it has none. 64 bits: market.plr may be
// larger than 2 GiB.
int64_t file_tell(int fd);

// 1 if the path names an existing directory (one trailing slash ignored), else 0. Paths over
// 255 characters answer 0.
int isdir(const char *path);

// Upper-cases the text in place and returns it.
char *upper_case(char *text);

// Field transfers on a raw descriptor, little-endian on file whatever the host. Each returns
// the count the underlying read or write gave: the full width, less at end of file, -1 on error.
int read_int32(int fd, int32_t *destination);
int read_int16(int fd, int16_t *destination);
int write_int32(int fd, const int32_t *source);
int write_int16(int fd, const int16_t *source);
