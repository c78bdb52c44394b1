/*
 * Routes system calls through a table that can be swapped: os() reads the pointer at each call, so
 * os_calls_use takes effect at once for the calls that follow.
 */
#include "common/os_calls.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// open is variadic, so its own address would not fit the table's three-argument pointer type.
int real_open(const char *path, int flags, mode_t mode) {
    return open(path, flags, mode);
}

int real_fsync_directory(const char *path) {
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int rc = fsync(fd);
    close(fd);
    return rc;
}

time_t real_now() {
    return time(nullptr);
}

void real_step(const char *) {}

}   // namespace

const OsCalls OS_REAL_CALLS = {
    real_open, read,      write,  pread, pwrite, fsync,
    fdatasync, ftruncate, rename, link,  unlink, real_fsync_directory,
    real_now,  real_step,
};

const OsCalls *os_calls_in_use = &OS_REAL_CALLS;

void os_calls_use(const OsCalls *calls) {
    os_calls_in_use = calls != nullptr ? calls : &OS_REAL_CALLS;
}

int fsync_directory(const char *path) {
    return os().fsync_directory(path);
}
