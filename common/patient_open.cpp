// Bounded waiting for a file another copy of the game holds.
#include "common/patient_open.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "common/data_lock.h"
#include "common/wait_clock.h"

int patient_open_tries = PATIENT_OPEN_TRIES;

namespace {

// Waits, blocked in the kernel, until whoever holds the path lets go of it (or the deadline
// passes), taking and at once letting go of the locks file_open would want.
void wait_for_holder(const char *path, int mode, int64_t deadline) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    if (lock_wait_both(fd, mode != FILE_READ, deadline) == 0)
        flock(fd, LOCK_UN);
    close(fd);
}

}   // namespace

int file_open_waiting(FileHandle *handle, int mode, int binary, int create, int wait_ms) {
    int64_t deadline = wait_clock_ms() + (wait_ms > 0 ? wait_ms : 0);
    int rc = file_open(handle, mode, binary, create);
    // A directory or a pipe does not become a game file by waiting.
    while (rc == FILE_BUSY && !file_open_found_no_plain_file() && wait_clock_ms() < deadline) {
        wait_for_holder(handle->path, mode, deadline);
        rc = file_open(handle, mode, binary, create);
    }
    return rc;
}

int file_open_patiently(FileHandle *handle, int mode, int binary, int create) {
    return file_open_waiting(handle, mode, binary, create,
                             (patient_open_tries - 1) * PATIENT_OPEN_PAUSE_MS);
}
