// market.dat as a whole: loading it into the process's image and saving the image.
//
// A save never rewrites market.dat in place. Under the exclusive lock on market.dat it writes
// the image to a temporary file beside it, flushes that to disk and renames it over
// market.dat. Whoever opens market.dat therefore finds either the old file or the new one,
// each whole; a save that fails (full disk, killed process) leaves the old file as it was.
//
// After the rename the save still holds its lock on the old file, which no name points to
// any more. A second save that opened market.dat just before the rename could be granted
// that stale lock, so a save checks that the file it locked is still the one named
// market.dat, and otherwise takes the lock again on the new one. Saves thus never overlap
// up to their renames.
#include "common/market_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_access.h"
#include "common/os_calls.h"

namespace {

const char MARKET_PATH[] = "market.dat";
const char TEMPORARY_PREFIX[] = "market.dat.";
const char TEMPORARY_TEMPLATE[] = "market.dat.XXXXXX";

}   // namespace

constexpr int TEMPORARY_NAME_SIZE = sizeof TEMPORARY_TEMPLATE;
constexpr int LOCK_ROUNDS = 3;
constexpr int SAVE_RETRY = 1;   // save_new: market.dat appeared meanwhile

int read_stock_data() {
    FileHandle handle;
    file_init(&handle, MARKET_PATH);
    int rc = file_open(&handle, FILE_READ, 1, 0);
    if (rc == FILE_MISSING)
        return STOCK_MISSING;
    if (rc != FILE_OK)
        return STOCK_SHORT;
    int total = read_market(handle.fd, &market);
    file_close(&handle);
    return total == MARKET_FILE_SIZE ? STOCK_OK : STOCK_SHORT;
}

int is_market_save_temporary(const char *name) {
    size_t prefix = sizeof TEMPORARY_PREFIX - 1;
    if (strlen(name) != (size_t)TEMPORARY_NAME_SIZE - 1 || strncmp(name, TEMPORARY_PREFIX, prefix) != 0)
        return 0;
    for (const char *p = name + prefix; *p; p++) {
        char c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return 0;
    }
    return 1;
}

namespace {

// Removes the temporary files of saves that were killed: every save holds an exclusive flock
// on its temporary file until it is renamed, so one that can be locked has no live owner.
// Called with the lock on market.dat held.
void remove_stale_temporaries() {
    DIR *dir = opendir(".");
    if (dir == nullptr)
        return;
    while (struct dirent *entry = readdir(dir)) {
        if (!is_market_save_temporary(entry->d_name))
            continue;
        int fd = os().open(entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
        if (fd < 0)
            continue;
        struct stat status;
        if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            os().unlink(entry->d_name);
        close(fd);
    }
    closedir(dir);
}

// Writes the image to a new temporary file (its name into name) and flushes it to disk.
// Returns 0 with the file still open and locked in *fd_out; -1 when a write or the flush
// failed; -2 when no temporary file could be created. On failure the file is gone.
int write_temporary(char *name, mode_t mode, int *fd_out) {
    memcpy(name, TEMPORARY_TEMPLATE, TEMPORARY_NAME_SIZE);
    int fd = mkstemp(name);
    if (fd < 0)
        return STOCK_MISSING;
    (void)flock(fd, LOCK_EX | LOCK_NB);     // in use: not stale
    if (mode != 0)
        (void)fchmod(fd, mode);             // keep the permissions the sysop gave market.dat
    int rc = STOCK_OK;
    if (write_market(fd, &market) != MARKET_FILE_SIZE || os().fsync(fd) != 0)
        rc = STOCK_SHORT;
    if (rc != STOCK_OK) {
        os().unlink(name);
        close(fd);
        return rc;
    }
    *fd_out = fd;
    return STOCK_OK;
}

// The save with market.dat locked: the image replaces it whole.
int save_over(mode_t mode) {
    char name[TEMPORARY_NAME_SIZE];
    int fd = -1;
    int rc = write_temporary(name, mode, &fd);
    if (rc != STOCK_OK)
        return rc;
    if (os().rename(name, MARKET_PATH) != 0) {
        os().unlink(name);
        rc = STOCK_SHORT;
    } else {
        (void)fsync_directory(".");   // the rename itself made durable
    }
    close(fd);
    return rc;
}

// The save with no market.dat yet: the complete file is linked into place, so no copy ever
// sees an empty or partial market.dat. Returns SAVE_RETRY when another copy created
// market.dat meanwhile; the caller then saves under its lock.
int save_new() {
    char name[TEMPORARY_NAME_SIZE];
    int fd = -1;
    int rc = write_temporary(name, 0, &fd);
    if (rc != STOCK_OK)
        return rc;
    if (os().link(name, MARKET_PATH) == 0) {
        os().unlink(name);
        (void)fsync_directory(".");   // the rename itself made durable
    } else if (errno == EEXIST) {
        os().unlink(name);
        rc = SAVE_RETRY;
    } else if (os().rename(name, MARKET_PATH) == 0) {   // a file system without hard links
        (void)fsync_directory(".");                     // the rename itself made durable
    } else {
        os().unlink(name);
        rc = STOCK_SHORT;
    }
    close(fd);
    return rc;
}

}   // namespace

int write_stock_data() {
    for (int round = 0; round < LOCK_ROUNDS; round++) {
        FileHandle lock;
        file_init(&lock, MARKET_PATH);
        int rc = file_open(&lock, FILE_UPDATE, 1, 0);
        if (rc == FILE_MISSING) {
            rc = save_new();
            if (rc == SAVE_RETRY)
                continue;
            return rc;
        }
        if (rc != FILE_OK)
            return STOCK_MISSING;

        struct stat held, named;
        if (fstat(lock.fd, &held) != 0 || stat(MARKET_PATH, &named) != 0 ||
            held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
            file_close(&lock);      // replaced by another save since it was opened
            continue;
        }
        remove_stale_temporaries();
        rc = save_over(held.st_mode & 0777);
        file_close(&lock);
        return rc;
    }
    return STOCK_MISSING;
}
