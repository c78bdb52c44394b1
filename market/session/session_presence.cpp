/*
 * Takes a shared lock on market.use within a deadline and keeps the descriptor open to hold it; on
 * failure presence_fd stays -1.
 */
#include "market/session/session_presence.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "common/data_lock.h"
#include "common/wait_clock.h"

static int presence_fd = -1;   // open, and locked, until the process exits

void session_presence_hold() {
    // Opening the file again and closing it would drop this process's fcntl lock.
    if (presence_fd >= 0)
        return;
    int fd;
    do {
        fd = open(SESSION_PRESENCE_FILE, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                  0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;
    if (lock_wait_both(fd, 0, wait_clock_ms() + SESSION_PRESENCE_WAIT_MS) != 0) {
        close(fd);
        return;
    }
    presence_fd = fd;
}
