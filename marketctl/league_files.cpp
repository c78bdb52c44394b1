/*
 * Puts a file into a folder through a hidden temporary and reads files back with a size bound. A
 * caller first writes the temporary, may record the pending copy, and then renames with the same
 * dir and name, since the temporary's path is worked out afresh from them. Failures come back as
 * -1 with the reason in errno.
 */
#include "marketctl/league_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/fd_io.h"
#include "common/os_calls.h"

std::string league_temporary_path(const std::string &dir, const std::string &name) {
    return dir + "/." + name;
}

int league_write_temporary(const std::string &dir, const std::string &name, const void *data,
                           size_t size) {
    std::string temporary = league_temporary_path(dir, name);
    int fd = os().open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                       0644);
    if (fd < 0)
        return -1;
    bool written = fd_write_full(fd, (const unsigned char *)data, (int)size) == (int)size &&
                   os().fsync(fd) == 0;
    // Saved here because close and unlink may overwrite it; a failure that left errno at 0 is
    // reported as ENOSPC.
    int error = errno;
    written = close(fd) == 0 && written;
    if (!written) {
        os().unlink(temporary.c_str());
        errno = error == 0 ? ENOSPC : error;
        return -1;
    }
    return 0;
}

int league_rename_temporary(const std::string &dir, const std::string &name) {
    std::string temporary = league_temporary_path(dir, name), path = dir + "/" + name;
    if (os().rename(temporary.c_str(), path.c_str()) != 0)
        return -1;
    os().fsync_directory(dir.c_str());
    return 0;
}

int league_read_file(const std::string &path, size_t limit, std::string *data) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; fstat then rejects it
    // by type.
    int fd = os().open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    struct stat status;
    int rc = -1;
    if (fstat(fd, &status) != 0) {
        // errno as fstat left it
    } else if (!S_ISREG(status.st_mode)) {
        errno = EINVAL;
    } else if ((size_t)status.st_size > limit) {
        errno = EFBIG;
    } else {
        data->assign(limit + 1, '\0');
        // One byte more than allowed is asked for: with limit 10, getting 11 shows that the file
        // grew after fstat.
        int got = fd_read_full(fd, (unsigned char *)&(*data)[0], (int)(limit + 1));
        if (got >= 0 && (size_t)got <= limit) {
            data->resize((size_t)got);
            rc = 0;
        } else if (got >= 0) {
            errno = EFBIG;
        }
    }
    int error = errno;
    close(fd);
    errno = error;
    return rc;
}

void league_split_path(const std::string &path, std::string *dir, std::string *name) {
    size_t slash = path.rfind('/');
    *dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
}
