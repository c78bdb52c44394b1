#include "common/door_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

static char  log_path[1024];      // empty: not logging
static char  log_older[sizeof log_path + 2];
static int   log_node;
static off_t log_limit = DOOR_LOG_SIZE_LIMIT;

void door_log_open(const char *path, int node) {
    std::snprintf(log_path, sizeof log_path, "%s", path ? path : "market.log");
    std::snprintf(log_older, sizeof log_older, "%s.1", log_path);
    log_node = node;
}

void door_log_close() {
    log_path[0] = '\0';
    log_older[0] = '\0';
}

void door_log_paths(const char **current, const char **older) {
    *current = log_path;
    *older = log_older;
}

void door_log_set_size_limit(off_t bytes) {
    log_limit = bytes;
}

static int log_open_file() {
    return open(log_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

// The file behind fd has no room for `length` more bytes: renames it to "<path>.1" unless
// another node has done so already, and returns a descriptor of the file now at the path.
// The lock on the old file makes the check and the rename one step among nodes; it goes
// with the close.
static int log_rotate(int fd, size_t length) {
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_SETLKW, &lock) == 0) {
        struct stat held, named;
        if (fstat(fd, &held) == 0 && stat(log_path, &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino &&
            held.st_size + (off_t)length > log_limit) {
            rename(log_path, log_older);
        }
    }
    close(fd);
    return log_open_file();
}

void door_log(const char *format, ...) {
    if (log_path[0] == '\0')
        return;
    char line[DOOR_LOG_LINE_MAX];
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    size_t head = strftime(line, sizeof line, "%Y-%m-%d %H:%M:%S", &local);
    head += (size_t)std::snprintf(line + head, sizeof line - head, " node %d pid %ld ", log_node,
                                  (long)getpid());

    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line + head, sizeof line - head - 1, format, args);
    va_end(args);
    size_t length = head + (n < 0 ? 0 : (size_t)n);
    if (length > sizeof line - 2)
        length = sizeof line - 2;   // cut: room for the line end
    for (size_t i = head; i < length; i++)
        if ((unsigned char)line[i] < 32 || line[i] == 127)
            line[i] = ' ';
    while (length > head && line[length - 1] == ' ')
        length--;
    line[length++] = '\n';

    int fd = log_open_file();
    if (fd < 0)
        return;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size + (off_t)length > log_limit)
        fd = log_rotate(fd, length);
    if (fd < 0)
        return;
    ssize_t written = write(fd, line, length);
    (void)written;   // nothing to do about a full disk here
    close(fd);
}
