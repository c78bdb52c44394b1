/*
 * Moves text between memory and single files in one folder, answering with a result code and, when
 * something is refused or fails, a message in *error. Writing goes through a temporary file in the
 * same folder, so the closing rename stays on one file system and swaps the name in one step. The
 * folder itself is flushed by a separate call, which belongs after the last publish.
 */
#include "marketctl/scoreboard_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/fd_io.h"

int scoreboard_publish(const std::string &dir, const std::string &name, const std::string &text,
                       std::string *error) {
    std::string temporary = dir + "/." + name + ".XXXXXX";
    // mkstemp fills in the XXXXXX in place and creates the file for its owner alone, hence the
    // fchmod below, which the umask does not affect.
    int fd = mkstemp(&temporary[0]);
    if (fd < 0) {
        *error = dir + ": " + strerror(errno);
        return SCOREBOARD_FILE_FAILED;
    }
    bool written = fchmod(fd, 0644) == 0 &&
                   fd_write_full(fd, (const unsigned char *)text.data(), (int)text.size()) ==
                       (int)text.size() &&
                   fsync(fd) == 0;
    // Kept now because close and unlink may overwrite errno before the message is built.
    int saved = errno;
    if (close(fd) != 0 && written) {
        written = false;
        saved = errno;
    }
    std::string path = dir + "/" + name;
    if (written && rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        saved = errno;
    }
    if (!written) {
        unlink(temporary.c_str());
        *error = path + ": " + strerror(saved);
        return SCOREBOARD_FILE_FAILED;
    }
    return SCOREBOARD_FILE_OK;
}

int scoreboard_sysop_part(const std::string &dir, const std::string &name, std::string *text,
                          std::string *error) {
    std::string path = dir + "/" + name;
    text->clear();
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);   // a FIFO never blocks
    if (fd < 0) {
        if (errno == ENOENT)
            return SCOREBOARD_FILE_MISSING;
        *error = path + ": " + strerror(errno);
        return SCOREBOARD_FILE_FAILED;
    }
    struct stat status;
    int rc = SCOREBOARD_FILE_OK;
    // Looks at the open descriptor, not the path, so the file checked is the one read.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        *error = path + ": not a regular file";
        rc = SCOREBOARD_FILE_REFUSED;
    } else if (status.st_size > SCOREBOARD_PART_LIMIT) {
        *error = path + ": larger than " + std::to_string(SCOREBOARD_PART_LIMIT) + " bytes";
        rc = SCOREBOARD_FILE_REFUSED;
    } else {
        text->resize((size_t)status.st_size);
        int got = fd_read_full(fd, (unsigned char *)&(*text)[0], (int)status.st_size);
        if (got < 0) {
            *error = path + ": " + strerror(errno);
            rc = SCOREBOARD_FILE_FAILED;
        } else {
            text->resize((size_t)got);   // a file cut shorter while it was read
        }
    }
    close(fd);
    if (rc != SCOREBOARD_FILE_OK)
        text->clear();
    return rc;
}

bool scoreboard_sysop_has(const std::string &dir, const std::string &name) {
    struct stat status;
    // lstat also counts a symbolic link whose target is gone.
    return lstat((dir + "/" + name).c_str(), &status) == 0;
}

void scoreboard_sync_dir(const std::string &dir) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}
