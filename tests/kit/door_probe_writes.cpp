/*
 * Stands between the program and its output calls: the linker's --wrap turns a call to write into
 * __wrap_write, which counts it and hands the same arguments to __real_write. The totals are never
 * reset, so a reader measures a stretch of work by subtracting two snapshots.
 */
#include "tests/kit/door_probe_writes.h"

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

ProbeWrites counted = {0, 0};

// Runs before the real call, so a call that fails or sends less still counts in full. Descriptor 2
// is left out so that diagnostics don't change the figures.
void count(int fd, size_t bytes) {
    if (fd == 2) return;
    counted.calls++;
    counted.bytes += (long)bytes;
}

}   // namespace

ProbeWrites probe_writes() {
    return counted;
}

extern "C" {
ssize_t __real_write(int fd, const void *buffer, size_t length);
ssize_t __real_send(int fd, const void *buffer, size_t length, int flags);
ssize_t __real_sendto(int fd, const void *buffer, size_t length, int flags, const sockaddr *to, socklen_t to_length);
ssize_t __real_sendmsg(int fd, const msghdr *message, int flags);
ssize_t __real_writev(int fd, const iovec *parts, int count);

ssize_t __wrap_write(int fd, const void *buffer, size_t length) {
    count(fd, length);
    return __real_write(fd, buffer, length);
}

ssize_t __wrap_send(int fd, const void *buffer, size_t length, int flags) {
    count(fd, length);
    return __real_send(fd, buffer, length, flags);
}

ssize_t __wrap_sendto(int fd, const void *buffer, size_t length, int flags, const sockaddr *to,
                      socklen_t to_length) {
    count(fd, length);
    return __real_sendto(fd, buffer, length, flags, to, to_length);
}

// One call however many parts it gathers; the byte count is the sum of their lengths.
ssize_t __wrap_sendmsg(int fd, const msghdr *message, int flags) {
    size_t total = 0;
    for (size_t i = 0; i < message->msg_iovlen; i++) total += message->msg_iov[i].iov_len;
    count(fd, total);
    return __real_sendmsg(fd, message, flags);
}

// The last parameter is n because one named count would hide the function called below.
ssize_t __wrap_writev(int fd, const iovec *parts, int n) {
    size_t total = 0;
    for (int i = 0; i < n; i++) total += parts[i].iov_len;
    count(fd, total);
    return __real_writev(fd, parts, n);
}
}
