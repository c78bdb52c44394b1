/*
 * Takes flock first and the fcntl record lock second, both without waiting, retrying when a signal
 * interrupts and passing over a kind the file system lacks.
 */
#include "common/exclusive_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>

namespace {

bool unsupported(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS;
}

// Start 0 with length 0 covers the whole file, however far it grows.
int record_lock(int fd, short type) {
    struct flock record;
    memset(&record, 0, sizeof record);
    record.l_type = type;
    record.l_whence = SEEK_SET;
    record.l_start = 0;
    record.l_len = 0;
    return fcntl(fd, F_SETLK, &record);
}

bool lock_both(int fd, bool exclusive) {
    while (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (!unsupported(errno))
            return false;
        break;
    }
    for (;;) {
        if (record_lock(fd, exclusive ? F_WRLCK : F_RDLCK) == 0 || unsupported(errno))
            return true;
        if (errno != EINTR)
            break;
    }
    // Without this, a refused caller would keep others out through its flock until the descriptor
    // closes.
    flock(fd, LOCK_UN);
    return false;
}

}   // namespace

bool lock_exclusive_both(int fd) {
    return lock_both(fd, true);
}

bool lock_shared_both(int fd) {
    return lock_both(fd, false);
}
