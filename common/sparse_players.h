// Test support: market.plr files of more than 4 GiB made sparse, a few real records on both
// sides of the 2 GiB and 4 GiB marks and holes (zero bytes on reading) everywhere else. The
// marks are where a position kept in an int32_t or a uint32_t would break.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/statfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <linux/magic.h>

#include "common/fd_io.h"
#include "common/player_block.h"
#include "common/records.h"

constexpr int64_t MARK_2_GIB = INT64_C(1) << 31;
constexpr int64_t MARK_4_GIB = INT64_C(1) << 32;

// The position of the last record of a file of whole records that begins before the mark: it
// reaches over the mark, and the record after it begins past it.
constexpr int64_t record_below(int64_t mark) {
    return (mark - 1) / PLAYER_FILE_SIZE * PLAYER_FILE_SIZE;
}

// Writes the record's file bytes at the byte position of the file at path (made if missing,
// mode 0600), leaving the rest of it as it is; past the end the file grows with a hole.
// Returns 0, or -1 when the file system would not take it.
inline int put_player_at(const char *path, int64_t position, const Player &player) {
    unsigned char bytes[PLAYER_FILE_SIZE];
    player_encode(&player, bytes);
    int fd = open(path, O_WRONLY | O_CREAT, 0600);
    if (fd < 0)
        return -1;
    int rc = fd_write_at(fd, bytes, PLAYER_FILE_SIZE, position);
    if (close(fd) != 0)
        rc = -1;
    return rc;
}

// The record at the byte position of the file at path into *player. Returns 0, or -1 when
// no whole record is there (*player then untouched).
inline int get_player_at(const char *path, int64_t position, Player *player) {
    unsigned char bytes[PLAYER_FILE_SIZE];
    int fd = open(path, O_RDONLY);
    if (fd < 0)
        return -1;
    int64_t got = fd_read_at(fd, bytes, PLAYER_FILE_SIZE, position);
    close(fd);
    if (got != PLAYER_FILE_SIZE)
        return -1;
    player_decode(bytes, player);
    return 0;
}

// A directory on tmpfs, where the holes of a sparse file read at memory speed and take no
// memory: a pass over 4 GiB of holes takes a fraction of a second there, but many seconds on
// a disk file system (which also fills the page cache with them). $TMPDIR when it is on
// tmpfs, else /dev/shm when it is; nullptr when neither is.
inline const char *hole_friendly_dir() {
    const char *candidates[] = {std::getenv("TMPDIR"), "/dev/shm"};
    for (const char *dir : candidates) {
        struct statfs status;
        if (dir != nullptr && *dir != '\0' && statfs(dir, &status) == 0 &&
            status.f_type == TMPFS_MAGIC && access(dir, W_OK | X_OK) == 0)
            return dir;
    }
    return nullptr;
}
