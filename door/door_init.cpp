// Opening and closing the session: od_control, od_init, od_exit_session.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "door/board_drop.h"
#include "door/charset.h"
#include "door/door_connection.h"
#include "door/door_console.h"
#include "door/door_core.h"
#include "door/drop_file.h"
#include "door/opendoor.h"
#include "door/window_size.h"
#include "doorlog/door_log.h"

namespace {

DoorControl door_control_defaults() {
    DoorControl control;
    memset(&control, 0, sizeof control);
    control.handle = -1;
    control.carrier_check_off = 1;
    control.inactivity_seconds = 200;
    control.page_seconds = 15;
    snprintf(control.page_log_path, sizeof control.page_log_path, "%s", "page.log");
    return control;
}

}   // namespace

DoorControl od_control = door_control_defaults();

namespace {

int exit_registered;

[[noreturn]] void door_start_failed(const char *what, const char *path) {
    door_log("door start failed: %s: %s", what, path[0] ? path : ".");
    fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, what, path[0] ? path : ".");
    exit(1);
}

void door_set_text(char *field, size_t size, const char *text) {
    snprintf(field, size, "%s", text);
}

// The caller's name, level and time from the board's drop file; exits when there is none.
int door_read_drop_file(DropFileInfo *info) {
    char found[DOOR_PATH_SIZE + 256];
    const char *path = od_control.drop_file_path;
    int format = drop_file_find(path, od_control.node, found, sizeof found);
    if (format == DROP_NOT_FOUND)
        door_start_failed("no drop file (DOOR32.SYS, DOOR.SYS or DORINFOn.DEF) found at", path);
    int rc = drop_file_read(found, format, info);
    if (rc == DROP_NOT_FOUND || rc == DROP_UNREADABLE)
        door_start_failed("cannot read the drop file", found);
    if (rc == DROP_NO_NAME)
        door_start_failed("the drop file names no caller", found);
    door_set_text(od_control.user_name, sizeof od_control.user_name, info->user_name);
    door_set_text(od_control.user_handle, sizeof od_control.user_handle, info->alias);
    static const char *const FORMATS[] = {"by its content", "DOOR32.SYS", "DOOR.SYS",
                                          "DORINFOn.DEF"};
    door_log("drop file %s (%s): name \"%s\", alias \"%s\", access level %u, minutes %d, "
             "comm type %d, handle %ld",
             found, FORMATS[info->format >= 0 && info->format <= 3 ? info->format : 0],
             info->user_name, info->alias, (unsigned)info->access_level, (int)info->time_left,
             info->comm_type, (long)info->handle);
    door_set_text(od_control.bbs_name, sizeof od_control.bbs_name, info->bbs_name);
    // The board's newer files beside it: the terminal size and the character set.
    BoardDropInfo board;
    const char *size_from = "", *charset_from = "";
    board_drops_beside(found, &board, &size_from, &charset_from);
    door_window_from_file(board.columns, board.rows, size_from);
    door_charset_from_board(board.charset, charset_from);
    od_control.access_level = info->access_level;
    od_control.time_left = info->time_left;
    if (od_control.node <= 0 && info->node > 0)
        od_control.node = info->node;
    return 0;
}

// The account's full name (up to its first comma) and login name from /etc/passwd. The file
// is read directly: the game is linked statically, and the name service's modules are not
// loaded into it. An account the file does not hold leaves both empty.
void door_account_names(uid_t uid, char *full, size_t full_size, char *login, size_t login_size) {
    full[0] = login[0] = '\0';
    FILE *file = fopen("/etc/passwd", "re");
    if (!file)
        return;
    const struct passwd *entry;
    while ((entry = fgetpwent(file)) != nullptr) {
        if (entry->pw_uid != uid)
            continue;
        if (entry->pw_gecos) {
            snprintf(full, full_size, "%s", entry->pw_gecos);
            char *comma = strchr(full, ',');
            if (comma)
                *comma = '\0';
        }
        if (entry->pw_name)
            snprintf(login, login_size, "%s", entry->pw_name);
        break;
    }
    fclose(file);
}

// The sysop at the console: the account's full name, else its login name (for an account
// kept elsewhere than /etc/passwd, the login's LOGNAME), else "Sysop".
void door_local_caller() {
    char name[256], login[256];
    door_account_names(getuid(), name, sizeof name, login, sizeof login);
    if (!login[0]) {
        const char *logname = getenv("LOGNAME");
        snprintf(login, sizeof login, "%s", logname ? logname : "");
    }
    char cleaned[DOOR_NAME_SIZE];
    drop_file_clean_name(name, strlen(name), cleaned, sizeof cleaned, DROP_NAME_MAX);
    if (!cleaned[0])
        drop_file_clean_name(login, strlen(login), cleaned, sizeof cleaned, DROP_NAME_MAX);
    if (!cleaned[0])
        snprintf(cleaned, sizeof cleaned, "%s", "Sysop");
    door_set_text(od_control.user_name, sizeof od_control.user_name, cleaned);
    od_control.access_level = DOOR_LOCAL_ACCESS_LEVEL;
    od_control.time_left = DOOR_LOCAL_TIME_LEFT;
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) == 0) {
        host[sizeof host - 1] = '\0';
        drop_file_clean_name(host, strlen(host), od_control.bbs_name, sizeof od_control.bbs_name,
                             DROP_NAME_MAX);
    }
}

void door_exit_at_exit() {
    od_exit_session();
}

}   // namespace

void od_init() {
    int remote = od_control.mode == 2 || od_control.remote != 0;
    if (door.transport == DOOR_TEST || door.transport == DOOR_NO_SESSION) {
        door_window_from_file(0, 0, "");   // until a drop file says otherwise
        door_charset_from_board(-1, "");
    }

    if (door.transport == DOOR_TEST) {
        // An in-memory session stays in memory; the caller's details come as in a real
        // start, except that a remote test without a drop-file path keeps what it set.
        if (remote) {
            od_control.remote = 1;
            DropFileInfo info;
            if (od_control.drop_file_path[0])
                door_read_drop_file(&info);
        } else {
            door_local_caller();
        }
        door.start_ms = door_now_ms();
        door.last_key_ms = door.start_ms;
        if (remote) {
            door_charset_start_remote();
            door_window_log(0);
        }
        return;
    }
    if (door.transport != DOOR_NO_SESSION)
        return;

    if (remote) {
        od_control.remote = 1;
        DropFileInfo info;
        door_read_drop_file(&info);
        DoorConnectionChoice chosen = door_connection_choose(
            od_control.handle, od_control.use_socket, info.comm_type, info.handle);
        const char *why = chosen.why;
        int fd = chosen.fd;
        door_signals_install(0);
        if (chosen.kind == DOOR_CONNECT_SOCKET) {
            od_control.use_socket = 1;
            od_control.handle = fd;
            // Screens go out in one write each and then wait for the caller: holding a
            // write back for the caller's delayed acknowledgement only slows them down.
            // A socket that is not TCP refuses the option, which changes nothing.
            int on = 1;
            (void)setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            door_open(DOOR_SOCKET, fd, fd, 1);
            door_log("connection: telnet on socket %d (%s)", fd, why);
        } else {
            door_log("connection: standard input and output, %s (%s)",
                     isatty(STDIN_FILENO) ? "a terminal" : "not a terminal", why);
            od_control.use_socket = 0;
            door_console_raw();   // a pty from the board; pipes stay as they are
            door_open(DOOR_STDIO, STDIN_FILENO, STDOUT_FILENO, 0);
        }
        door_charset_start_remote();
        if (chosen.kind == DOOR_CONNECT_SOCKET)
            door_pump(0, 0);   // takes in a window size the caller's client has sent by now
        door_window_log(0);
    } else {
        od_control.remote = 0;
        door_local_caller();
        door_signals_install(1);
        door_console_raw();
        door_open(DOOR_CONSOLE, STDIN_FILENO, STDOUT_FILENO, 0);
        door.utf8 = door_locale_is_utf8();
        door_charset_start_console(door.utf8);
        door_log("connection: the local console, %s", door.utf8 ? "UTF-8" : "code page 437");
    }
    if (!exit_registered) {
        exit_registered = 1;
        atexit(door_exit_at_exit);
    }
}

void od_exit_session() {
    door_flush();
    door_console_restore();
}
