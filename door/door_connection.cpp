/*
 * Picks the descriptors for a session by probing them with getsockopt, fstat and fcntl, without
 * opening, closing or changing one. A candidate stream socket is found first, the command line's
 * handle before DOOR32.SYS's; with none, the choice is stdio. A candidate above descriptor 2 is
 * taken at once, while 0 to 2 must pass further checks. Each path leaves its reason in why.
 */
#include "door/door_connection.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

// 1 when fd is an open stream socket.
int door_is_stream_socket(int fd) {
    if (fd < 0)
        return 0;
    int type = 0;
    socklen_t length = sizeof type;
    // getsockopt fails on a pipe, terminal or closed descriptor, and a datagram socket has another
    // type, so each gives 0.
    return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
}

// 1 when both descriptors are open on the same file (socket, pipe, terminal).
int door_same_file(int a, int b) {
    struct stat sa, sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

int door_is_open(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

}   // namespace

DoorConnectionChoice door_connection_choose(int32_t handle, int use_socket, int door32_comm_type,
                                      int32_t door32_handle) {
    DoorConnectionChoice c = {DOOR_CONNECT_STDIO, -1, ""};
    int fd = -1;
    const char *named = "", *as_socket = "";
    // A handle of 0 or more that fails here rules out DOOR32.SYS too, because the second branch
    // needs a negative one.
    if (use_socket && door_is_stream_socket(handle)) {
        fd = handle;
        named = "the command line's handle";
        as_socket = "the command line's handle is a stream socket";
    } else if (handle < 0 && door32_comm_type == 2 && door_is_stream_socket(door32_handle)) {
        fd = door32_handle;
        named = "no handle given; DOOR32.SYS";
        as_socket = "no handle given; DOOR32.SYS names this stream socket";
    } else {
        snprintf(c.why, sizeof c.why, "%s",
                 handle >= 0 ? "the command line's handle is not a stream socket"
                             : "no handle given, and the drop file names no stream socket");
        return c;
    }
    if (fd > STDERR_FILENO) {
        c.kind = DOOR_CONNECT_SOCKET;
        c.fd = fd;
        snprintf(c.why, sizeof c.why, "%s", as_socket);
        return c;
    }
    if (door_same_file(STDIN_FILENO, fd) && door_same_file(STDOUT_FILENO, fd)) {
        c.kind = DOOR_CONNECT_SOCKET;
        c.fd = fd;
        snprintf(c.why, sizeof c.why,
                 "%s names stream socket %d, which is standard input and output too", named, fd);
    } else if (!door_is_open(STDOUT_FILENO)) {
        c.kind = DOOR_CONNECT_SOCKET;
        c.fd = fd;
        snprintf(c.why, sizeof c.why,
                 "%s names stream socket %d, and standard output is closed", named, fd);
    } else {
        snprintf(c.why, sizeof c.why,
                 "%s names stream socket %d, but standard input and output are not that one "
                 "socket: the board's own standard input and output", named, fd);
    }
    return c;
}
