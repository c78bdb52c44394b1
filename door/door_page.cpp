// Paging the sysop.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "door/door_core.h"
#include "door/key_decoder.h"
#include "door/opendoor.h"

namespace {

// One line for the sysop: on standard error, which boards keep in their log, and appended
// to the page log, one write so that lines from several nodes never mix.
void page_notify() {
    char stamp[32] = "";
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local))
        strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    char line[160];
    int length = snprintf(line, sizeof line, "%s node %d: %s is paging the sysop\n", stamp,
                          (int)od_control.node, od_control.user_name);
    if (length <= 0)
        return;
    if ((size_t)length >= sizeof line)
        length = (int)sizeof line - 1;
    if (door.transport != DOOR_TEST) {
        ssize_t n = write(STDERR_FILENO, line, (size_t)length);
        (void)n;
    }
    if (od_control.page_log_path[0]) {
        // Never waits in open() for the reader of a named pipe; only a plain file is a log.
        int fd = open(od_control.page_log_path,
                      O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
        struct stat status;
        if (fd >= 0 && (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
            close(fd);
            fd = -1;
        }
        if (fd >= 0) {
            ssize_t n = write(fd, line, (size_t)length);
            (void)n;
            close(fd);
        }
    }
}

// Uses up the key that ended the ringing, a whole cursor-key sequence included.
void page_take_key() {
    unsigned char bytes[KEY_SEQUENCE_MAX];
    size_t length = door.queue_length < KEY_SEQUENCE_MAX ? door.queue_length : KEY_SEQUENCE_MAX;
    for (size_t i = 0; i < length; i++)
        bytes[i] = (unsigned char)door_queue_peek(i);
    DoorInputEvent event;
    size_t used = 1;
    key_decode(bytes, length, 1, &event, &used);
    door_queue_drop(used);
}

}   // namespace

void od_page() {
    static const char PAGING[] = "Paging the sysop...";
    door_output(PAGING, sizeof PAGING - 1);
    page_notify();
    for (int32_t second = 0; second < od_control.page_seconds; second++) {
        door_output("\a.", 2);
        int64_t until = door_now_ms() + 1000;
        for (;;) {
            if (door_due_event(0))
                return;   // left for the game's next read
            if (door.queue_length > 0) {
                page_take_key();
                return;
            }
            int64_t left = until - door_now_ms();
            if (left <= 0)
                break;
            door_pump(left, 0);
        }
    }
    door_flush();
}
