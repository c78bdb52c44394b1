#include "common/file_access.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/fd_io.h"
#include "common/le_bytes.h"
#include "common/os_calls.h"

namespace {

int last_attempts = 0;
int last_not_plain = 0;

}   // namespace

void file_init(FileHandle *handle, const char *path) {
    size_t length = path ? strnlen(path, FILE_PATH_SIZE - 1) : 0;
    memcpy(handle->path, path ? path : "", length);
    handle->path[length] = '\0';
    handle->fd = -1;
    handle->stream = nullptr;
    handle->state = 0;
    handle->binary = 0;
}

namespace {

// Descriptor access and stream mode of each open mode. Rewrite opens without truncating:
// the file is emptied only once the locks are held, so a writer that loses the race never
// empties a file another copy is using.
int mode_flags(int mode, const char **stream_mode) {
    switch (mode) {
    case FILE_READ:    *stream_mode = "r";  return O_RDONLY;
    case FILE_REWRITE: *stream_mode = "w+"; return O_RDWR;
    case FILE_APPEND:  *stream_mode = "a+"; return O_RDWR | O_APPEND;
    case FILE_UPDATE:  *stream_mode = "r+"; return O_RDWR;
    default:           *stream_mode = nullptr; return -1;
    }
}

// A lock refused because another holder has it, as against a lock kind this file system
// does not offer.
int is_conflict(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EACCES || error == EINTR;
}

// Takes the whole-file flock and the whole-file fcntl lock without waiting. Returns 0 when
// neither was refused by another holder and at least one was granted (a lock kind the file
// system does not offer is done without); else the errno of the refusal, the record lock's
// first. Granting the file when only one of the two was won would let two copies racing
// for it each win a different one and both go ahead.
int take_locks(int fd, int mode) {
    int shared = (mode == FILE_READ);
    int flock_error = flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0 ? 0 : errno;

    struct flock record;
    memset(&record, 0, sizeof record);
    record.l_type = shared ? F_RDLCK : F_WRLCK;
    record.l_whence = SEEK_SET;
    record.l_start = 0;
    record.l_len = 0;
    int record_error = fcntl(fd, F_SETLK, &record) == 0 ? 0 : errno;

    if (is_conflict(record_error))
        return record_error;
    if (is_conflict(flock_error))
        return flock_error;
    if (flock_error == 0 || record_error == 0)
        return 0;
    return record_error;
}

// Whether the open file is still the one the path names. Files the game replaces whole (the
// daily rewrite of market.plr, every save of market.dat) are renamed over the old file while
// the replacing copy holds its locks; a copy that opened the old file just before would get
// its locks once they are let go, on a file no name points to any more, and a write there
// would be lost.
int still_named(int fd, const char *path) {
    struct stat held, named;
    return fstat(fd, &held) == 0 && stat(path, &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

}   // namespace

// The open itself is non-blocking: a named pipe in a game file's place would otherwise wait
// in open() for a writer or a reader that never comes, and signals do not end that wait. A
// pipe, a device or a directory is no game file, so it counts as unreadable.
int file_plain_descriptor(int fd) {
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

namespace {

// One open of the path with the locks. Returns the descriptor, or -1 with the error in
// *error. A file replaced between the open and the locks counts as busy for this attempt, so
// the next attempt opens the new one.
int open_attempt(const FileHandle *handle, int flags, int mode, int *error) {
    int fd = os().open(handle->path, flags | O_NONBLOCK, 0600);
    if (fd < 0) {
        *error = errno;
        if (errno == EISDIR)
            last_not_plain = 1;
        return -1;
    }
    if (!file_plain_descriptor(fd)) {
        last_not_plain = 1;
        close(fd);
        *error = EINVAL;   // unreadable: tried again like a refused file, then busy
        return -1;
    }
    os().step("file opened, not yet locked");
    int lock_error = take_locks(fd, mode);
    if (lock_error == 0 && !still_named(fd, handle->path))
        lock_error = EAGAIN;
    if (lock_error == 0 && mode == FILE_REWRITE) {
        if (os().ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0)
            lock_error = errno ? errno : EIO;
    }
    if (lock_error != 0) {
        close(fd);
        *error = lock_error;
        return -1;
    }
    return fd;
}

}   // namespace

int file_open(FileHandle *handle, int mode, int binary, int create) {
    const char *base_mode = nullptr;
    int flags = mode_flags(mode, &base_mode);
    handle->fd = -1;
    handle->stream = nullptr;
    last_attempts = 0;
    last_not_plain = 0;
    if (flags < 0) {
        handle->state = 0;
        return FILE_BUSY;
    }
    char stream_mode[4];
    size_t base_length = strlen(base_mode);
    memcpy(stream_mode, base_mode, base_length);
    if (binary)
        stream_mode[base_length++] = 'b';
    stream_mode[base_length] = '\0';

    int creation_tried = 0;
    handle->state = -3;
    for (;;) {
        int error = 0;
        last_attempts++;
        int fd = open_attempt(handle, flags, mode, &error);
        if (fd >= 0) {
            handle->fd = fd;
            handle->state = mode + 1;
            handle->binary = binary;
            handle->stream = fdopen(fd, stream_mode);
            if (handle->stream == nullptr) {
                close(fd);
                handle->fd = -1;
                handle->state = 0;
                return FILE_NO_STREAM;
            }
            return FILE_OK;
        }
        handle->fd = -1;
        switch (error) {
        case ENOENT:
            if (create && !creation_tried) {
                flags |= O_CREAT;
                creation_tried = 1;
                handle->state -= 1;     // the creating attempt comes on top
                continue;
            }
            handle->state = 0;
            return FILE_MISSING;
        case EEXIST:
            handle->state = 0;
            return FILE_EXISTS;
        case EMFILE:
        case ENFILE:
            handle->state = 0;
            return FILE_TOO_MANY;
        default:                        // busy, interrupted, refused or anything else
            handle->state += 1;
            if (handle->state < 0)
                continue;
            handle->state = 0;
            return FILE_BUSY;
        }
    }
}

int file_open_attempts() {
    return last_attempts;
}

int file_open_found_no_plain_file() {
    return last_not_plain;
}

void file_close(FileHandle *handle) {
    if (handle->state == 0)
        return;
    if (handle->stream != nullptr)
        fclose(handle->stream);
    else if (handle->fd >= 0)
        close(handle->fd);
    handle->stream = nullptr;
    handle->fd = -1;
    handle->state = 0;
}

int64_t file_tell(int fd) {
    off_t at = lseek(fd, 0, SEEK_CUR);
    return at < 0 ? -1 : (int64_t)at;
}

int isdir(const char *path) {
    char copy[256];
    size_t length = strnlen(path, sizeof copy);
    if (length >= sizeof copy)
        return 0;
    memcpy(copy, path, length + 1);
    if (length >= 2 && copy[length - 1] == '/')
        copy[length - 1] = '\0';
    struct stat status;
    return stat(copy, &status) == 0 && S_ISDIR(status.st_mode) ? 1 : 0;
}

char *upper_case(char *text) {
    for (char *p = text; *p; p++)
        *p = (char)toupper((unsigned char)*p);
    return text;
}

int read_int32(int fd, int32_t *destination) {
    unsigned char bytes[4];
    int n = fd_read_full(fd, bytes, 4);
    if (n == 4)
        *destination = get_le32(bytes);
    return n;
}

int read_int16(int fd, int16_t *destination) {
    unsigned char bytes[2];
    int n = fd_read_full(fd, bytes, 2);
    if (n == 2)
        *destination = get_le16(bytes);
    return n;
}

int write_int32(int fd, const int32_t *source) {
    unsigned char bytes[4];
    put_le32(bytes, *source);
    return fd_write_full(fd, bytes, 4);
}

int write_int16(int fd, const int16_t *source) {
    unsigned char bytes[2];
    put_le16(bytes, *source);
    return fd_write_full(fd, bytes, 2);
}
