// Whole-buffer transfers on a raw descriptor, the one system-call path of every record
// transfer.
#pragma once

#include <cstdint>

// Reads up to size bytes, going on after short reads until end of file or an error.
// Returns the bytes read (size when whole, less only at end of file), or -1 when any read
// failed, whatever came before it. Interrupted reads are repeated.
int fd_read_full(int fd, unsigned char *buffer, int size);

// Writes size bytes, going on after short writes until a write moves nothing or fails.
// Returns the bytes written (size when whole), or -1 when the very first write failed
// with nothing written. Interrupted writes are repeated.
int fd_write_full(int fd, const unsigned char *buffer, int size);

// The same at a byte position, leaving the descriptor's own offset alone. fd_read_at returns
// the bytes read (fewer only at the end of the file) or -1 on any failure; fd_write_at
// returns 0 when every byte was written, else -1.
int64_t fd_read_at(int fd, unsigned char *buffer, int64_t size, int64_t offset);
int fd_write_at(int fd, const unsigned char *buffer, int64_t size, int64_t offset);

// A record total: the byte count of a transfer, 0 when it failed outright.
inline int fd_total(int count) {
    return count < 0 ? 0 : count;
}
