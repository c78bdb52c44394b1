#include "common/data_lock.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/time.h>
#include <unistd.h>

#include "common/data_fault.h"
#include "common/journal.h"
#include "common/wait_clock.h"

namespace {

const char LOCK_FILE[] = "market.lck";

// The deadline interrupts a blocking lock call with SIGALRM. The timer repeats every few
// milliseconds after the first expiry, so a signal that lands just before the call blocks
// is followed by another one and the deadline is never missed for long.
const int DEADLINE_REPEAT_MS = 20;

void on_deadline(int) {}

int (*give_up_check)() = nullptr;
long long given_up_at = -1;   // wait_clock_ms when the check first answered non-zero

}   // namespace

void data_lock_give_up_when(int (*give_up)()) {
    give_up_check = give_up;
    given_up_at = -1;
}

namespace {

// The deadline in force: the one given, or, once the give-up check has answered, the end of
// the grace after that moment when it comes first.
long long deadline_now(long long deadline_ms, bool may_give_up) {
    if (!may_give_up || give_up_check == nullptr)
        return deadline_ms;
    if (given_up_at < 0 && give_up_check() != 0)
        given_up_at = wait_clock_ms();
    if (given_up_at >= 0 && given_up_at + DATA_LOCK_GIVE_UP_GRACE_MS < deadline_ms)
        return given_up_at + DATA_LOCK_GIVE_UP_GRACE_MS;
    return deadline_ms;
}

}   // namespace

struct DeadlineTimer {
    struct sigaction previous;
    sigset_t previous_mask;
};

namespace {

void arm_deadline(DeadlineTimer *timer, long long left_ms) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_deadline;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;   // no SA_RESTART: the lock call must return
    sigaction(SIGALRM, &action, &timer->previous);
    sigset_t alarm_only;
    sigemptyset(&alarm_only);
    sigaddset(&alarm_only, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarm_only, &timer->previous_mask);
    if (left_ms < 1)
        left_ms = 1;
    struct itimerval value;
    value.it_value.tv_sec = (time_t)(left_ms / 1000);
    value.it_value.tv_usec = (suseconds_t)(left_ms % 1000) * 1000;
    value.it_interval.tv_sec = 0;
    value.it_interval.tv_usec = DEADLINE_REPEAT_MS * 1000;
    setitimer(ITIMER_REAL, &value, nullptr);
}

void disarm_deadline(DeadlineTimer *timer) {
    struct itimerval off;
    std::memset(&off, 0, sizeof off);
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &timer->previous, nullptr);
    sigprocmask(SIG_SETMASK, &timer->previous_mask, nullptr);
}

bool unsupported(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS;
}

// One blocking lock call, repeated after interruptions until it succeeds or the deadline
// passes: the flock, or (record) the fcntl lock on length bytes from start (0: to the end of
// any file). 0 held, 1 not offered here, -1 deadline, -2 failure. With may_give_up and a
// give-up check set, the wait is cut into slices, and between them the check is asked.
int wait_for(int fd, int exclusive, bool record, long long start, long long length,
             long long deadline_ms, bool may_give_up) {
    for (;;) {
        long long left = deadline_now(deadline_ms, may_give_up) - wait_clock_ms();
        if (may_give_up && give_up_check != nullptr && given_up_at < 0 &&
            left > DATA_LOCK_GIVE_UP_POLL_MS)
            left = DATA_LOCK_GIVE_UP_POLL_MS;
        // Try without waiting first: most locks are free, and no timer is needed then.
        int rc;
        if (record) {
            struct flock range;
            std::memset(&range, 0, sizeof range);
            range.l_type = exclusive ? F_WRLCK : F_RDLCK;
            range.l_whence = SEEK_SET;
            range.l_start = (off_t)start;
            range.l_len = (off_t)length;
            rc = fcntl(fd, F_SETLK, &range);
            if (rc != 0 && (errno == EAGAIN || errno == EACCES) && left > 0) {
                DeadlineTimer timer;
                arm_deadline(&timer, left);
                rc = fcntl(fd, F_SETLKW, &range);
                int error = errno;
                disarm_deadline(&timer);
                errno = error;
            }
        } else {
            int how = exclusive ? LOCK_EX : LOCK_SH;
            rc = flock(fd, how | LOCK_NB);
            if (rc != 0 && errno == EWOULDBLOCK && left > 0) {
                DeadlineTimer timer;
                arm_deadline(&timer, left);
                rc = flock(fd, how);
                int error = errno;
                disarm_deadline(&timer);
                errno = error;
            }
        }
        if (rc == 0)
            return 0;
        if (unsupported(errno))
            return 1;
        if (errno != EINTR && errno != EAGAIN && errno != EACCES && errno != EWOULDBLOCK)
            return -2;
        if (wait_clock_ms() >= deadline_now(deadline_ms, may_give_up))
            return -1;
    }
}

// Both kinds, flock first (see lock_wait_both); either not offered here counts as held. On
// -2 errno tells why.
int wait_both(int fd, int exclusive, long long deadline_ms, bool may_give_up) {
    int rc = wait_for(fd, exclusive, false, 0, 0, deadline_ms, may_give_up);
    if (rc < 0)
        return rc;
    rc = wait_for(fd, exclusive, true, 0, 0, deadline_ms, may_give_up);
    if (rc < 0) {
        int error = errno;
        flock(fd, LOCK_UN);
        errno = error;
        return rc;
    }
    return 0;
}

}   // namespace

int lock_wait_range(int fd, int exclusive, long long start, long long length,
                    long long deadline_ms) {
    return wait_for(fd, exclusive, true, start, length, deadline_ms, false);
}

int lock_wait_both(int fd, int exclusive, long long deadline_ms) {
    return wait_both(fd, exclusive, deadline_ms, false);
}

void data_lock_init(DataLock *lock) {
    lock->fd = -1;
    lock->mode = DATA_UNLOCKED;
}

namespace {

int open_lock_file() {
    for (;;) {
        int fd = open(LOCK_FILE, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

int take_once(DataLock *lock, int mode, long long deadline) {
    int fd = open_lock_file();
    if (fd < 0) {
        data_fault_note(LOCK_FILE, errno);
        return DATA_LOCK_FAILED;
    }
    int rc = wait_both(fd, mode == DATA_EXCLUSIVE, deadline, true);
    if (rc != 0) {
        if (rc == -2)
            data_fault_note(LOCK_FILE, errno);
        close(fd);
        return rc == -1 ? DATA_LOCK_TIMEOUT : DATA_LOCK_FAILED;
    }
    lock->fd = fd;
    lock->mode = mode;
    return DATA_LOCK_OK;
}

}   // namespace

int data_lock_take(DataLock *lock, int mode, int wait_ms) {
    data_lock_release(lock);
    data_fault_clear();
    long long deadline = wait_clock_ms() + (wait_ms > 0 ? wait_ms : 0);
    for (;;) {
        int rc = take_once(lock, mode, deadline);
        if (rc != DATA_LOCK_OK)
            return rc;
        if (!journal_pending())
            return DATA_LOCK_OK;
        if (mode == DATA_EXCLUSIVE)
            return journal_finish() == 0 ? DATA_LOCK_OK : DATA_LOCK_JOURNAL;
        // A shared holder cannot finish the change: take the lock exclusively for it, then
        // come back for the shared one.
        data_lock_release(lock);
        rc = take_once(lock, DATA_EXCLUSIVE, deadline);
        if (rc != DATA_LOCK_OK)
            return rc;
        int finished = journal_finish();
        data_lock_release(lock);
        if (finished != 0) {
            rc = take_once(lock, mode, deadline);
            return rc == DATA_LOCK_OK ? DATA_LOCK_JOURNAL : rc;
        }
    }
}

void data_lock_release(DataLock *lock) {
    if (lock->fd >= 0) {
        // Closing drops both kinds; the record lock would go with any close of the file
        // anyway, so the flock is let go explicitly first.
        flock(lock->fd, LOCK_UN);
        close(lock->fd);
    }
    lock->fd = -1;
    lock->mode = DATA_UNLOCKED;
}
