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
// passes), taking and at once letting go of the locks file_open would want. An exclusive
// record lock needs a descriptor open for writing. A wait the kernel cannot make (the file
// cannot be opened so, or its locks fail outright) pauses instead, so the caller's next try
// never comes at once.
void wait_for_holder(const char *path, int mode, int64_t deadline) {
    int exclusive = mode != FILE_READ;
    int fd = open(path, (exclusive ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    int rc = fd < 0 ? -2 : lock_wait_both(fd, exclusive, deadline);
    if (rc == 0)
        flock(fd, LOCK_UN);
    if (fd >= 0)
        close(fd);
    int64_t left = deadline - wait_clock_ms();
    if (rc == -2 && left > 0)
        wait_pause_ms((int)(left < PATIENT_OPEN_PAUSE_MS ? left : PATIENT_OPEN_PAUSE_MS));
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
