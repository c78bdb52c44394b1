#include "doorlog/door_log.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "doorlog/cp437_utf8.h"

namespace {

char log_path[1024];   // empty: not logging
char log_older[sizeof log_path + 2];
int log_node;
off_t log_limit = DOOR_LOG_SIZE_LIMIT;
DoorLogRefusal log_refused;
int log_failure_said;   // the one line on standard error has been written
int log_parked = -1;    // a game file found at the path once opened: never closed
int log_given_up;       // ... and no more lines go to the path

}   // namespace

void door_log_open(const char *path, int node, DoorLogRefusal refused) {
    std::snprintf(log_path, sizeof log_path, "%s", path ? path : "market.log");
    std::snprintf(log_older, sizeof log_older, "%s.1", log_path);
    log_node = node;
    log_refused = refused;
    log_failure_said = 0;
    log_given_up = 0;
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

namespace {

int same_file(const struct stat *a, const struct stat *b) {
    return a->st_dev == b->st_dev && a->st_ino == b->st_ino;
}

// Whether standard error is the caller's line: the same file as standard input or output,
// as at the sysop's console or for a stdio door whose board put all three on its pty. A
// closed standard error counts too: there is nowhere to say anything.
int stderr_is_callers_line() {
    struct stat error, other;
    if (fstat(STDERR_FILENO, &error) != 0)
        return 1;
    return (fstat(STDIN_FILENO, &other) == 0 && same_file(&error, &other)) ||
           (fstat(STDOUT_FILENO, &other) == 0 && same_file(&error, &other));
}

// Says once that the log lost a line and why. A board that has closed its end of standard
// error must not end the session with SIGPIPE, so the signal is ignored for the write.
void log_failed(const char *why) {
    if (log_failure_said)
        return;
    log_failure_said = 1;
    if (stderr_is_callers_line())
        return;
    char text[sizeof log_path + 256];
    int length = std::snprintf(text, sizeof text,
                               "%s: cannot write the door log %s: %s; "
                               "the game goes on without it\n",
                               program_invocation_short_name, log_path, why);
    if (length <= 0)
        return;
    if ((size_t)length >= sizeof text)
        length = (int)sizeof text - 1;
    struct sigaction ignore, before;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    ssize_t written = write(STDERR_FILENO, text, (size_t)length);
    (void)written;   // nowhere further to say it
    sigaction(SIGPIPE, &before, nullptr);
}

// What a path that is no plain file is, for the line on standard error.
const char *kind_of(const struct stat *status) {
    if (S_ISLNK(status->st_mode))
        return "it is a symbolic link";
    if (S_ISDIR(status->st_mode))
        return "it is a directory";
    if (S_ISFIFO(status->st_mode))
        return "it is a named pipe";
    if (S_ISCHR(status->st_mode) || S_ISBLK(status->st_mode))
        return "it is a device";
    return "it is not a plain file";
}

const char GAME_FILE[] = "it is one of the game's files";

// Opens the log for one line: a plain file, never through a symbolic link, never one of the
// game's other files, never waiting in open(). A game file is recognised before it is opened:
// closing a descriptor of a file drops every fcntl lock this process holds on it, such as
// the data lock during a save. Returns the descriptor, or -1 with the reason in *why.
int log_open_file(const char **why) {
    struct stat status;
    if (log_given_up) {
        *why = GAME_FILE;
        return -1;
    }
    if (lstat(log_path, &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            *why = kind_of(&status);
            return -1;
        }
        if (log_refused != nullptr && log_refused(&status, log_path)) {
            *why = GAME_FILE;
            return -1;
        }
    } else if (log_refused != nullptr && log_refused(nullptr, log_path)) {
        *why = GAME_FILE;
        return -1;
    }
    int fd = open(log_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                  0600);
    if (fd < 0) {
        *why = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
        return -1;
    }
    // Something put in the path's place since the look above is looked at again.
    // A plain file: the writes may wait as any file's do.
    int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        *why = "it is not a plain file";
        close(fd);
        return -1;
    }
    if (log_refused != nullptr && log_refused(&status, log_path)) {
        // Put there between the look and the open. Closing this descriptor would drop the
        // locks the process holds on that file, so it stays open, and the log is given up.
        *why = GAME_FILE;
        log_parked = fd;
        log_given_up = 1;
        return -1;
    }
    return fd;
}

// The file behind fd has no room for `length` more bytes: renames it to "<path>.1" unless
// another node has done so already, and returns a descriptor of the file now at the path
// (opened as every line's), or -1 with the reason in *why. The lock on the old file makes
// the check and the rename one step among nodes; it goes with the close. The rename moves a
// name and writes no file: whatever "<path>.1" was before, a link to a game file included,
// only that name is replaced.
int log_rotate(int fd, size_t length, const char **why) {
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_SETLKW, &lock) == 0) {
        struct stat held, named;
        if (fstat(fd, &held) == 0 && lstat(log_path, &named) == 0 && same_file(&held, &named) &&
            held.st_size + (off_t)length > log_limit)
            rename(log_path, log_older);
    }
    close(fd);
    return log_open_file(why);
}

// The length bytes of text as UTF-8 from code page 437 into out (room bytes at most),
// control characters (a NUL too) as blanks; a character that does not fit whole ends it.
// Returns the bytes written.
size_t log_text_utf8(const char *text, size_t length, char *out, size_t room) {
    size_t used = 0;
    for (size_t i = 0; i < length; i++) {
        unsigned char c = (unsigned char)text[i];
        unsigned char bytes[3];
        size_t n = 1;
        if (c < 32 || c == 127)
            bytes[0] = ' ';
        else
            n = cp437_to_utf8(c, bytes);
        if (used + n > room)
            break;
        std::memcpy(out + used, bytes, n);
        used += n;
    }
    return used;
}

}   // namespace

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

    char text[DOOR_LOG_LINE_MAX];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    size_t given = n < 0 ? 0 : (size_t)n < sizeof text ? (size_t)n : sizeof text - 1;
    size_t length = head + log_text_utf8(text, given, line + head, sizeof line - 2 - head);
    while (length > head && line[length - 1] == ' ')
        length--;
    line[length++] = '\n';

    const char *why = "";
    int fd = log_open_file(&why);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size + (off_t)length > log_limit)
        fd = log_rotate(fd, length, &why);
    if (fd < 0) {
        log_failed(why);
        return;
    }
    ssize_t written = write(fd, line, length);
    if (written < 0)
        log_failed(std::strerror(errno));
    else if ((size_t)written < length)
        log_failed("a line could be written only in part");
    close(fd);
}
