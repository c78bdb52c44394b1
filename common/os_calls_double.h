// A stand-in for the system-call table (os_calls.h), for tests of what a failure or a killed
// process leaves behind. It counts every call but the clock and the named steps, and can
//   - fail the Nth call (the call is not made: -1 with the errno asked for);
//   - stop the process (SIGKILL) just before the Nth call or at a named step;
//   - at such a stop, first lose what was written and not flushed since, as a power loss
//     would: every write and truncation since the last fsync or fdatasync of that file is
//     put back as it was, newest first;
//   - answer a fixed time of day, and call a function at every named step.
// Header-only, so that any test binary may use it; use it through ScopedOsDouble.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/os_calls.h"

// What a write or truncation not yet flushed replaced: the bytes from offset on, and the
// file's length before it.
struct OsUnsynced {
    dev_t dev;
    ino_t ino;
    int fd;   // a duplicate of the writer's descriptor, to put it back
    off_t offset;
    std::vector<unsigned char> before;
    off_t length_before;
};

// clang-format off
struct OsDouble {
    int fail_at = 0;                // the Nth counted call fails; 0 none
    int fail_errno = EIO;
    int stop_at = 0;                // the process stops just before the Nth counted call; 0 none
    const char *stop_step = nullptr;   // ... or at the stop_step_count-th time this step comes
    int stop_step_count = 1;
    bool lose_unsynced = false;     // a stop loses what was not flushed
    void (*on_step)(const char *name) = nullptr;
    time_t clock = (time_t)-1;      // what now() answers; -1 the system clock
    int calls = 0;                  // counted calls so far
    int step_count = 0;             // times stop_step was reached
    std::vector<OsUnsynced> unsynced;
};
// clang-format on

inline OsDouble os_double;

inline void os_double_forget(dev_t dev, ino_t ino) {
    std::vector<OsUnsynced> kept;
    for (OsUnsynced &u : os_double.unsynced) {
        if (u.dev == dev && u.ino == ino)
            close(u.fd);
        else
            kept.push_back(std::move(u));
    }
    os_double.unsynced.swap(kept);
}

inline void os_double_reset() {
    for (OsUnsynced &u : os_double.unsynced)
        close(u.fd);
    os_double = OsDouble();
}

// Puts back every write and truncation not flushed, newest first.
inline void os_double_lose_unsynced() {
    for (size_t i = os_double.unsynced.size(); i-- > 0;) {
        OsUnsynced &u = os_double.unsynced[i];
        if (!u.before.empty() &&
            pwrite(u.fd, u.before.data(), u.before.size(), u.offset) != (ssize_t)u.before.size())
            _exit(120);
        if (ftruncate(u.fd, u.length_before) != 0)
            _exit(121);
    }
}

[[noreturn]] inline void os_double_stop() {
    if (os_double.lose_unsynced)
        os_double_lose_unsynced();
    raise(SIGKILL);
    _exit(122);
}

// Counts a call; false when it is the one to fail (errno set), and stops the process when it
// is the one to stop before.
inline bool os_double_count() {
    int n = ++os_double.calls;
    if (n == os_double.stop_at)
        os_double_stop();
    if (n == os_double.fail_at) {
        errno = os_double.fail_errno;
        return false;
    }
    return true;
}

// Notes what a change of fd from `offset` on (to the end when end_of_change < 0) replaces.
inline void os_double_note(int fd, off_t offset, off_t end_of_change) {
    if (!os_double.lose_unsynced)
        return;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return;
    OsUnsynced u;
    u.dev = status.st_dev;
    u.ino = status.st_ino;
    u.fd = dup(fd);
    u.offset = offset;
    u.length_before = status.st_size;
    off_t end = end_of_change < 0 || end_of_change > status.st_size ? status.st_size
                                                                    : end_of_change;
    if (end > offset) {
        u.before.resize((size_t)(end - offset));
        if (pread(fd, u.before.data(), u.before.size(), offset) != (ssize_t)u.before.size())
            u.before.clear();
    }
    os_double.unsynced.push_back(std::move(u));
}

inline void os_double_note_write(int fd, size_t size) {
    if (!os_double.lose_unsynced)
        return;
    int flags = fcntl(fd, F_GETFL);
    struct stat status;
    off_t at = flags >= 0 && (flags & O_APPEND) && fstat(fd, &status) == 0 ? status.st_size
                                                                           : lseek(fd, 0, SEEK_CUR);
    if (at >= 0)
        os_double_note(fd, at, at + (off_t)size);
}

inline void os_double_synced(int fd) {
    struct stat status;
    if (fstat(fd, &status) == 0)
        os_double_forget(status.st_dev, status.st_ino);
}

inline int os_double_open(const char *path, int flags, mode_t mode) {
    return os_double_count() ? OS_REAL_CALLS.open(path, flags, mode) : -1;
}
inline ssize_t os_double_read(int fd, void *buffer, size_t size) {
    return os_double_count() ? OS_REAL_CALLS.read(fd, buffer, size) : -1;
}
inline ssize_t os_double_write(int fd, const void *buffer, size_t size) {
    if (!os_double_count())
        return -1;
    os_double_note_write(fd, size);
    return OS_REAL_CALLS.write(fd, buffer, size);
}
inline ssize_t os_double_pread(int fd, void *buffer, size_t size, off_t offset) {
    return os_double_count() ? OS_REAL_CALLS.pread(fd, buffer, size, offset) : -1;
}
inline ssize_t os_double_pwrite(int fd, const void *buffer, size_t size, off_t offset) {
    if (!os_double_count())
        return -1;
    os_double_note(fd, offset, offset + (off_t)size);
    return OS_REAL_CALLS.pwrite(fd, buffer, size, offset);
}
inline int os_double_fsync(int fd) {
    if (!os_double_count() || OS_REAL_CALLS.fsync(fd) != 0)
        return -1;
    os_double_synced(fd);
    return 0;
}
inline int os_double_fdatasync(int fd) {
    if (!os_double_count() || OS_REAL_CALLS.fdatasync(fd) != 0)
        return -1;
    os_double_synced(fd);
    return 0;
}
inline int os_double_ftruncate(int fd, off_t length) {
    if (!os_double_count())
        return -1;
    os_double_note(fd, length, -1);
    return OS_REAL_CALLS.ftruncate(fd, length);
}
inline int os_double_rename(const char *from, const char *to) {
    return os_double_count() ? OS_REAL_CALLS.rename(from, to) : -1;
}
inline int os_double_link(const char *from, const char *to) {
    return os_double_count() ? OS_REAL_CALLS.link(from, to) : -1;
}
inline int os_double_unlink(const char *path) {
    return os_double_count() ? OS_REAL_CALLS.unlink(path) : -1;
}
inline int os_double_fsync_directory(const char *path) {
    return os_double_count() ? OS_REAL_CALLS.fsync_directory(path) : -1;
}
inline time_t os_double_now() {
    return os_double.clock != (time_t)-1 ? os_double.clock : OS_REAL_CALLS.now();
}
inline void os_double_step(const char *name) {
    if (os_double.on_step != nullptr)
        os_double.on_step(name);
    if (os_double.stop_step != nullptr && strcmp(name, os_double.stop_step) == 0 &&
        ++os_double.step_count == os_double.stop_step_count)
        os_double_stop();
}

inline const OsCalls OS_DOUBLE_CALLS = {
    os_double_open,   os_double_read,  os_double_write,     os_double_pread,
    os_double_pwrite, os_double_fsync, os_double_fdatasync, os_double_ftruncate,
    os_double_rename, os_double_link,  os_double_unlink,    os_double_fsync_directory,
    os_double_now,    os_double_step,
};

// The double in place, fresh, for the life of the object; then the real calls again.
class ScopedOsDouble {
public:
    ScopedOsDouble() {
        os_double_reset();
        os_calls_use(&OS_DOUBLE_CALLS);
    }
    ~ScopedOsDouble() {
        os_calls_use(nullptr);
        os_double_reset();
    }
    ScopedOsDouble(const ScopedOsDouble &) = delete;
    ScopedOsDouble &operator=(const ScopedOsDouble &) = delete;
};

// What the runs of os_double_each_call tell: a run that never reached its call.
constexpr int OS_DOUBLE_NOT_REACHED = 200;

// Runs body in a child process with the double in place, once per counted call it makes,
// n = 1, 2, ...: each time in a setting made afresh by prepare(), with the double set by
// arm(n). After each run that reached call n, check(n, result) is given body()'s result (0 to
// 127), or -1 when the run was stopped. Ends with the first run that did not reach call n and
// returns n - 1; -1 when a run ended otherwise, or the runs did not end within `limit`.
template <class Prepare, class Arm, class Body, class Check>
int os_double_each_call(Prepare prepare, Arm arm, Body body, Check check, int limit) {
    for (int n = 1; n <= limit; n++) {
        prepare();
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            ScopedOsDouble double_in_place;
            arm(n);
            int result = body() & 0x7f;
            _exit(os_double.calls < n ? OS_DOUBLE_NOT_REACHED : result);
        }
        int status = 0;
        if (waitpid(pid, &status, 0) != pid)
            return -1;
        if (WIFEXITED(status) && WEXITSTATUS(status) == OS_DOUBLE_NOT_REACHED)
            return n - 1;
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            check(n, -1);
        else if (WIFEXITED(status))
            check(n, WEXITSTATUS(status));
        else
            return -1;
    }
    return -1;
}

// The process stopped just before its 1st call, its 2nd, and so on, losing what was not
// flushed when lose_unsynced; check(n) looks at what the stop before call n left. Returns the
// number of stops, as os_double_each_call.
template <class Prepare, class Body, class Check>
int os_double_stop_at_every_call(bool lose_unsynced, Prepare prepare, Body body, Check check,
                                 int limit = 5000) {
    return os_double_each_call(
        prepare,
        [&](int n) {
            os_double.stop_at = n;
            os_double.lose_unsynced = lose_unsynced;
        },
        [&] {
            body();
            return 0;
        },
        [&](int n, int) { check(n); }, limit);
}

// The Nth call failing with `error` instead, and body(), run on in the child, giving its own
// result (0 to 127) to check(n, result). Returns the number of failures, as
// os_double_each_call.
template <class Prepare, class Body, class Check>
int os_double_fail_every_call(int error, Prepare prepare, Body body, Check check,
                              int limit = 5000) {
    return os_double_each_call(
        prepare,
        [&](int n) {
            os_double.fail_at = n;
            os_double.fail_errno = error;
        },
        body, check, limit);
}
