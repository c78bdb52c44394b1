// Reading market.plr from one end to the other, a block of records per read() call.
//
// The passes over the whole file (the start-up lookup, the top-ten ranking, the session-end
// search by name, the editor's record list) would otherwise pay one system call per 556-byte
// record. A scan hands out exactly the records, and the byte positions, that read_player after
// file_tell would give on the same descriptor: each whole record in order, stopping at the
// first record that is not whole (a partial record at the end is never handed out).
//
// The descriptor's own offset runs ahead of the scan (it is wherever the last block ended):
// seek before any other transfer on it. A scan holds a block buffer of about 64 KiB, so keep
// one in static storage rather than on the stack.
#pragma once

#include <cstdint>

#include "common/player_block.h"
#include "common/player_names.h"
#include "common/records.h"

struct PlayerScan {
    PlayerBlockReader reader;   // the block and the record codec of player_block.h
    int64_t next;               // byte position of the next record; -1 when unknown
};

// Starts a scan at the descriptor's current position (0 just after file_open).
void player_scan_begin(PlayerScan *scan, int fd);

enum PlayerScanResult {
    SCAN_RECORD =  1,   // a whole record and its position
    SCAN_END    =  0,   // no further whole record: end of file, or a partial record there
    SCAN_FAILED = -1,   // a read failed, or the position could not be known
};

// The next whole record into *record and the byte position where it begins into *position.
// Returns a PlayerScanResult; on SCAN_END and SCAN_FAILED neither output is touched.
// Positions are 64-bit throughout: a file of more than 2 GiB (some 3.86 million players) is
// read to its end like any other.
int player_scan_next(PlayerScan *scan, Player *record, int64_t *position);

// The next whole record as its file bytes (good until the next call), not decoded.
int player_scan_next_bytes(PlayerScan *scan, const unsigned char **bytes, int64_t *position);

// The whole records that follow, as many as one read brought (at least one), as their file
// bytes: *bytes points at the first of *count records, one after the other, the first
// beginning at *position; good until the next call. For passes that look at a field or two
// of every record.
int player_scan_next_run(PlayerScan *scan, const unsigned char **bytes, int *count,
                         int64_t *position);

// The next whole record whose name matches the key (player_names.h), decoded; the records
// before it are passed over by their name field alone. SCAN_END when none is left (the
// position of the end is then player_scan_position).
int player_scan_find(PlayerScan *scan, const NameKey *key, Player *record, int64_t *position);

// Where the next record begins: after SCAN_END, the end of the last whole record, which is
// where a new record is appended (over a partial one). -1 when it could not be known.
int64_t player_scan_position(const PlayerScan *scan);
