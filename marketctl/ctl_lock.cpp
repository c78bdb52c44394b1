/*
 * Takes, pauses and releases the tool's file locks, each kept as an open descriptor in a CtlLock.
 * A failed take closes its descriptor and leaves fd at -1, so a release afterwards does nothing.
 * Pause and resume work on the descriptor of an earlier take.
 */
#include "marketctl/ctl_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "common/data_lock.h"
#include "common/session_presence.h"
#include "common/wait_clock.h"

namespace {

int take_file(CtlLock *lock, const char *path, int exclusive, int wait_ms) {
    lock->fd = -1;
    int fd;
    do {
        fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return CTL_LOCK_FAILED;
    // The wait is passed on as a deadline on the wait clock, not as a duration.
    int rc = lock_wait_both(fd, exclusive, wait_clock_ms() + wait_ms);
    if (rc != 0) {
        close(fd);
        return rc == -1 ? CTL_LOCK_BUSY : CTL_LOCK_FAILED;
    }
    lock->fd = fd;
    return CTL_LOCK_OK;
}

}   // namespace

int ctl_lock_take(CtlLock *lock, int exclusive, int wait_ms) {
    return take_file(lock, "market.lck", exclusive, wait_ms);
}

int ctl_presence_take(CtlLock *lock) {
    lock->fd = -1;
    int fd;
    do {
        fd = open(SESSION_PRESENCE_FILE, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                  0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return CTL_LOCK_FAILED;
    // The whole file, so that every session's byte and every claimed name stands in the way.
    // Where record locks are not offered, sessions hold nothing: nobody can tell.
    int rc = lock_wait_range(fd, 1, 0, 0, 0);
    if (rc != 0) {
        close(fd);
        return rc == 1 ? CTL_LOCK_UNTOLD : rc == -1 ? CTL_LOCK_BUSY : CTL_LOCK_FAILED;
    }
    lock->fd = fd;
    return CTL_LOCK_OK;
}

// Closing the descriptor also drops the process's fcntl locks on the file. Setting fd to -1 makes
// a second release harmless.
void ctl_lock_release(CtlLock *lock) {
    if (lock->fd >= 0) {
        flock(lock->fd, LOCK_UN);
        close(lock->fd);
    }
    lock->fd = -1;
}

void ctl_lock_pause(CtlLock *lock) {
    if (lock->fd < 0)
        return;
    // The zeroed start and length cover the whole file however long it grows. The flock lock is
    // separate and has to be dropped as well.
    struct flock whole;
    memset(&whole, 0, sizeof whole);
    whole.l_type = F_UNLCK;
    whole.l_whence = SEEK_SET;
    fcntl(lock->fd, F_SETLK, &whole);
    flock(lock->fd, LOCK_UN);
}

// On failure fd stays open, so the caller can try again or must still release it.
int ctl_lock_resume(CtlLock *lock, int exclusive, int wait_ms) {
    if (lock->fd < 0)
        return CTL_LOCK_FAILED;
    int rc = lock_wait_both(lock->fd, exclusive, wait_clock_ms() + wait_ms);
    return rc == 0 ? CTL_LOCK_OK : rc == -1 ? CTL_LOCK_BUSY : CTL_LOCK_FAILED;
}
