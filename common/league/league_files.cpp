/*
 * Writes, reads, moves and trims files in the league's folders so that a reader of a folder sees a
 * whole file under its final name or none. A write goes to a hidden temporary name beside its
 * target, is flushed, and only then renamed. Reads refuse links and special files and stop just
 * past a size limit. A move is a rename, and falls back on the bounded read and the careful write
 * when the two folders lie on different file systems. Failures come back as return codes, with the
 * folder trim alone reporting none.
 */
#include "common/league/league_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/fd_io.h"
#include "common/os_calls.h"

int league_file_put(const char *dir, const char *name, const unsigned char *bytes, int64_t size,
                    mode_t mode) {
    std::string final_path = std::string(dir) + "/" + name;
    // In the same folder as the target, so the rename stays within one file system. The leading
    // '.' keeps league_folder_trim and the day name parser from taking a half-written file for a
    // real one.
    std::string temporary = std::string(dir) + "/." + name + ".tmp";
    int fd;
    do {
        // O_TRUNC reuses a temporary file left by an interrupted run, and O_NOFOLLOW refuses a
        // symbolic link under that name.
        fd = os().open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                       mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    // Cleared so that a failed write which sets no errno can be told apart below.
    errno = 0;
    int rc = fd_write_at(fd, bytes, size, 0) == 0 && os().fsync(fd) == 0 ? 0 : -1;
    // Kept now, because close and unlink may change errno before it is handed back.
    int error = errno == 0 ? ENOSPC : errno;   // a write of no bytes: no room
    close(fd);
    if (rc == 0 && os().rename(temporary.c_str(), final_path.c_str()) != 0) {
        error = errno;
        rc = -1;
    }
    if (rc != 0) {
        os().unlink(temporary.c_str());
        errno = error;
        return -1;
    }
    (void)os().fsync_directory(dir);
    return 0;
}

int league_file_read(const char *path, int64_t limit, std::vector<unsigned char> *bytes,
                     int64_t *size) {
    struct stat named;
    // lstat looks at the link itself, and this comes before the open so that a device or a pipe
    // found here is not opened at all.
    if (lstat(path, &named) != 0)
        return -1;
    if (!S_ISREG(named.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    if (named.st_size > limit) {
        *size = named.st_size;
        return -2;
    }
    int fd;
    do {
        // The path may have changed since lstat: O_NONBLOCK keeps the open from waiting on a pipe
        // without a writer, and the opened file is checked again below.
        fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat status;
    int rc = -1;
    errno = EINVAL;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        // Read to the end, as far as one byte beyond the limit: a file that grew since
        // fstat is read as it is now.
        int64_t room = (status.st_size < limit ? status.st_size : limit) + 1;
        bytes->resize((size_t)room);
        int64_t got = fd_read_at(fd, bytes->data(), room, 0);
        while (got == room && room <= limit) {
            // A full buffer means there may be more, so it doubles, up to one byte beyond the
            // limit. With a limit of 65536 a room of 101 becomes 202, and one above 32768 becomes
            // 65537.
            room = room > limit / 2 ? limit + 1 : 2 * room;
            bytes->resize((size_t)room);
            int64_t more = fd_read_at(fd, bytes->data() + got, room - got, got);
            got = more < 0 ? -1 : got + more;
        }
        errno = EIO;
        // The one byte beyond the limit was read, which proves the file too large without reading
        // the rest.
        if (got > limit) {
            *size = got;
            rc = -2;
        } else if (got >= 0) {
            bytes->resize((size_t)got);
            *size = got;
            rc = 0;
        }
    }
    close(fd);
    return rc;
}

int league_file_get(const char *path, unsigned char *bytes, int64_t *size) {
    std::vector<unsigned char> read;
    int rc = league_file_read(path, LEAGUE_FILE_LIMIT, &read, size);
    if (rc == 0)
        memcpy(bytes, read.data(), read.size());
    return rc;
}

int league_file_move(const char *path, const char *dir, const char *name) {
    std::string to = std::string(dir) + "/" + name;
    if (os().rename(path, to.c_str()) == 0) {
        (void)os().fsync_directory(dir);
        return 0;
    }
    // Only a move across file systems goes on to the copy; other errors are returned as they are.
    if (errno != EXDEV)
        return -1;
    static unsigned char bytes[LEAGUE_FILE_LIMIT + 1];
    int64_t size = 0;
    if (league_file_get(path, bytes, &size) != 0 || league_file_put(dir, name, bytes, size) != 0)
        return -1;
    // The original goes last, once the copy is in place under its final name, so a failure on the
    // way does not lose the file.
    return os().unlink(path) == 0 ? 0 : -1;
}

void league_folder_trim(const char *dir, int keep) {
    DIR *folder = opendir(dir);
    if (folder == nullptr)
        return;
    struct Entry {
        struct timespec modified;
        std::string name;
    };
    std::vector<Entry> entries;
    while (struct dirent *e = readdir(folder)) {
        if (e->d_name[0] == '.')
            continue;
        struct stat status;
        std::string path = std::string(dir) + "/" + e->d_name;
        // lstat again, so links and folders are neither counted nor removed.
        if (lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            entries.push_back({status.st_mtim, e->d_name});
    }
    closedir(folder);
    if ((int)entries.size() <= keep)
        return;
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.modified.tv_sec != b.modified.tv_sec)
            return a.modified.tv_sec < b.modified.tv_sec;
        if (a.modified.tv_nsec != b.modified.tv_nsec)
            return a.modified.tv_nsec < b.modified.tv_nsec;
        return a.name < b.name;
    });
    // Sorted oldest first, so with 53 files and a keep of 50 the first three go.
    for (size_t i = 0; i + keep < entries.size(); i++)
        os().unlink((std::string(dir) + "/" + entries[i].name).c_str());
}

int league_make_folder(const char *dir) {
    std::string path = dir;
    // Stops at each '/' and at the end: "league/days" makes "league", then "league/days". Starting
    // at 1 skips the '/' of an absolute path.
    for (size_t at = 1; at <= path.size(); at++) {
        if (at < path.size() && path[at] != '/')
            continue;
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return -1;
    }
    // mkdir also gives EEXIST for a plain file of that name, so the result is checked to be a
    // folder.
    struct stat status;
    return stat(dir, &status) == 0 && S_ISDIR(status.st_mode) ? 0 : -1;
}
