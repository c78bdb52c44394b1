#include "common/session_presence.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "common/data_lock.h"
#include "common/player_names.h"
#include "common/wait_clock.h"

static_assert(sizeof(off_t) == 8, "name bytes lie far beyond 2 GiB");

namespace {

int presence_fd = -1;           // open, and byte 0 locked, until the process exits
int presence_locks = 1;         // 0 when the file system offers no record locks
long long claimed_offset = 0;   // the name byte held, 0 none
char problem[128];

void note_problem(const char *what, int error) {
    if (error != 0)
        snprintf(problem, sizeof problem, "%s: %s", what, strerror(error));
    else
        snprintf(problem, sizeof problem, "%s", what);
}

}   // namespace

long long session_presence_name_offset(const char *name) {
    NameKey key;
    name_key_make(&key, name);
    // FNV-1a over the compared form of the name, then a full mix of the 64 bits: two names
    // of players meet on one byte with a chance of about 2^-62.
    uint64_t h = 14695981039346656037ull;
    for (int i = 0; i < key.length; i++) {
        h ^= (unsigned char)key.upper[i];
        h *= 1099511628211ull;
    }
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebull;
    h ^= h >> 31;
    return (long long)(h >> 2) + 1;
}

namespace {

int hold_within(int wait_ms) {
    if (presence_fd >= 0)
        return presence_locks ? PRESENCE_HELD : PRESENCE_UNCLAIMED;
    problem[0] = '\0';
    int fd;
    do {
        fd = open(SESSION_PRESENCE_FILE, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                  0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        note_problem("market.use could not be opened", errno);
        return PRESENCE_FAILED;
    }
    int rc = lock_wait_range(fd, 0, 0, 1, wait_clock_ms() + wait_ms);
    int error = errno;
    if (rc < 0) {
        close(fd);
        if (rc == -1)
            note_problem("market.use is held by the sysop's tool", 0);
        else
            note_problem("market.use could not be locked", error);
        return rc == -1 ? PRESENCE_BUSY : PRESENCE_FAILED;
    }
    presence_fd = fd;
    presence_locks = rc == 0;
    if (!presence_locks) {
        note_problem("the file system offers no record locks on market.use", 0);
        return PRESENCE_UNCLAIMED;
    }
    return PRESENCE_HELD;
}

}   // namespace

int session_presence_hold() {
    return hold_within(SESSION_PRESENCE_WAIT_MS);
}

namespace {

void name_byte(struct flock *range, int type, long long offset) {
    std::memset(range, 0, sizeof *range);
    range->l_type = (short)type;
    range->l_whence = SEEK_SET;
    range->l_start = (off_t)offset;
    range->l_len = 1;
}

}   // namespace

int session_presence_claim(const char *name, long *holder) {
    *holder = 0;
    problem[0] = '\0';
    // The caller has waited at the start of the session already.
    int held = hold_within(0);
    if (held != PRESENCE_HELD)
        return held;
    long long offset = session_presence_name_offset(name);
    if (claimed_offset == offset)
        return PRESENCE_HELD;
    // A holder that leaves between the refusal and the question who holds it is tried again.
    for (int attempt = 0; attempt < 3; attempt++) {
        struct flock range;
        name_byte(&range, F_WRLCK, offset);
        if (fcntl(presence_fd, F_SETLK, &range) == 0) {
            claimed_offset = offset;
            return PRESENCE_HELD;
        }
        int error = errno;
        if (error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS) {
            note_problem("the name could not be claimed", error);
            return PRESENCE_UNCLAIMED;
        }
        if (error != EAGAIN && error != EACCES) {
            note_problem("the name could not be claimed", error);
            return PRESENCE_FAILED;
        }
        name_byte(&range, F_WRLCK, offset);
        if (fcntl(presence_fd, F_GETLK, &range) != 0) {
            note_problem("the name's holder could not be asked for", errno);
            return PRESENCE_FAILED;
        }
        if (range.l_type == F_UNLCK)
            continue;
        if (range.l_type == F_WRLCK && range.l_start == (off_t)offset && range.l_len == 1) {
            *holder = (long)range.l_pid;
            note_problem("the name plays in another session", 0);
            return PRESENCE_NAME_TAKEN;
        }
        // A lock over more than the name's byte is no session's claim: a copy of the game
        // from before names were claimed holds market.use whole, shared.
        note_problem("an older copy of the game holds market.use whole: the name is not claimed",
                     0);
        return PRESENCE_UNCLAIMED;
    }
    note_problem("the name plays in another session", 0);
    return PRESENCE_NAME_TAKEN;
}

const char *session_presence_problem() {
    return problem;
}
