// The system calls the saves make, through one table.
//
// Every open, read, write, flush, rename and truncation on the way from a change to the disk,
// and the clock the dates are read from, goes through the table in use: the real one, which
// calls the system, unless a test has put its own in place (os_calls_double.h) to fail a call,
// lose what was not flushed, or stop the process at a named step of a change. Each entry takes
// and gives what the system call of its name does, -1 with errno on failure.
#pragma once

#include <ctime>
#include <sys/types.h>

struct OsCalls {
    int (*open)(const char *path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void *buffer, size_t size);
    ssize_t (*write)(int fd, const void *buffer, size_t size);
    ssize_t (*pread)(int fd, void *buffer, size_t size, off_t offset);
    ssize_t (*pwrite)(int fd, const void *buffer, size_t size, off_t offset);
    int (*fsync)(int fd);
    int (*fdatasync)(int fd);
    int (*ftruncate)(int fd, off_t length);
    int (*rename)(const char *from, const char *to);
    int (*link)(const char *from, const char *to);
    int (*unlink)(const char *path);
    int (*fsync_directory)(const char *path);   // makes the directory's names durable
    time_t (*now)();                            // the time of day, as time(nullptr)
    void (*step)(const char *name);             // a named step of a change: nothing here
};

// The table that calls the system.
extern const OsCalls OS_REAL_CALLS;

// The table in use; the real one unless os_calls_use put another in place.
extern const OsCalls *os_calls_in_use;
inline const OsCalls &os() {
    return *os_calls_in_use;
}

// Puts a table in place for every later call; nullptr puts the real one back. Tests only.
void os_calls_use(const OsCalls *calls);

// Flushes the directory itself, so that a rename or a new file in it survives a power loss.
// 0 when done; -1 when it could not be opened or flushed (a file system that cannot flush a
// directory has nothing more to lose: callers may ignore the result).
int fsync_directory(const char *path);
