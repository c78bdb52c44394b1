/*
 * Moves whole buffers through the system-call table, going on after short transfers and after
 * interruptions by a signal. The first two functions use and advance the descriptor's own
 * position; the two with an offset leave it alone. Reads return fewer bytes than asked only at the
 * end of the file.
 */
#include "common/fd_io.h"

#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

#include "common/os_calls.h"

static_assert(sizeof(off_t) == 8, "market.plr positions need 64-bit file offsets");

int fd_read_full(int fd, unsigned char *buffer, int size) {
    int done = 0;
    while (done < size) {
        ssize_t n = os().read(fd, buffer + done, (size_t)(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;   // a failure, even after some bytes: never taken for the end
        if (n == 0)
            break;
        done += (int)n;
    }
    return done;
}

int fd_write_full(int fd, const unsigned char *buffer, int size) {
    int done = 0;
    while (done < size) {
        ssize_t n = os().write(fd, buffer + done, (size_t)(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        // Bytes already written are reported even though a later write failed, so the caller must
        // compare the result with size and not just test for -1.
        if (n < 0)
            return done == 0 ? -1 : done;
        if (n == 0)
            break;
        done += (int)n;
    }
    return done;
}

int64_t fd_read_at(int fd, unsigned char *buffer, int64_t size, int64_t offset) {
    int64_t done = 0;
    while (done < size) {
        ssize_t n = os().pread(fd, buffer + done, (size_t)(size - done), (off_t)(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

int fd_write_at(int fd, const unsigned char *buffer, int64_t size, int64_t offset) {
    while (size > 0) {
        ssize_t n = os().pwrite(fd, buffer, (size_t)size, (off_t)offset);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as a failure too, since repeating it might never end.
        if (n <= 0)
            return -1;
        buffer += n;
        size -= n;
        offset += n;
    }
    return 0;
}
