// Which descriptors a remote session talks over, decided from what the descriptors are.
//
// A stream socket named by the command line's handle (with use_socket set) or, when no
// handle is given, by DOOR32.SYS (comm type 2) is the caller's telnet socket, used both
// ways. A socket that is one of the standard descriptors is that only when standard input
// and standard output are both that very socket (same device and inode), or standard
// output is not open at all; otherwise the name points at the board's own standard input
// and output (a socket pair per stream, say, with DOOR32.SYS saying "socket 0"), and the
// session reads standard input and writes standard output. Anything else: standard input
// and output.
#pragma once

#include <cstddef>
#include <cstdint>

enum DoorConnectionKind {
    DOOR_CONNECT_STDIO  = 0,   // read standard input, write standard output
    DOOR_CONNECT_SOCKET = 1,   // the telnet socket `fd`, both ways
};

struct DoorConnectionChoice {
    int  kind;        // DoorConnectionKind
    int  fd;          // DOOR_CONNECT_SOCKET: the socket; -1 otherwise
    char why[160];    // for the door log: what the descriptors were
};

// handle and use_socket as od_control holds them after the door start (handle -1: none);
// door32_comm_type and door32_handle from DOOR32.SYS (-1 for other drop files).
DoorConnectionChoice door_connection_choose(int32_t handle, int use_socket, int door32_comm_type,
                                      int32_t door32_handle);
