// Player records moved many at a time: for passes over the whole of market.plr, one system
// call per block of records instead of one per record. The byte image of a record is the one
// of player_file.h.
#pragma once

#include <cstdint>

#include "common/le_bytes.h"
#include "common/records.h"

// The record's 556 file bytes into the fields, and back.
void player_decode(const unsigned char *bytes, Player *player);
void player_encode(const Player *player, unsigned char *bytes);

// Single fields read straight from a record's file bytes, for passes that need no more.
constexpr int PLAYER_AT_LAST_PLAYED = 32;   // DATE_SIZE bytes, maybe without a NUL
constexpr int PLAYER_AT_LAST_TRADED = 54;   // DATE_SIZE bytes, maybe without a NUL
constexpr int PLAYER_AT_NET_WORTH = 68;     // int32, least significant byte first
constexpr int PLAYER_AT_HOLDINGS = 76;      // holding i at PLAYER_AT_HOLDINGS + i * 40
constexpr int HOLDING_AT_HELD = 18;         // int32[4], within a holding
constexpr int HOLDING_AT_SHORT_SHARES = 34;   // int32, within a holding

inline int32_t player_bytes_net_worth(const unsigned char *bytes) {
    return get_le32(bytes + PLAYER_AT_NET_WORTH);
}

inline const char *player_bytes_last_played(const unsigned char *bytes) {
    return (const char *)bytes + PLAYER_AT_LAST_PLAYED;
}

inline const char *player_bytes_last_traded(const unsigned char *bytes) {
    return (const char *)bytes + PLAYER_AT_LAST_TRADED;
}

// A pass moves 64 KiB per read() or write(), counted from where it starts: transfers in
// whole large pages of the file cost the least to copy and, for writes, to flush to disk. A
// record may lie across two transfers.
constexpr int PLAYER_TRANSFER_SIZE = 64 * 1024;
constexpr int PLAYER_BLOCK_RECORDS = 118;   // the records of about one transfer
constexpr int PLAYER_BLOCK_SIZE = PLAYER_BLOCK_RECORDS * PLAYER_FILE_SIZE;

// Reads records in order from the descriptor's current position.
struct PlayerBlockReader {
    int fd;
    int have;                                // bytes in the buffer
    int at;                                  // offset of the next record in the buffer
    unsigned char buffer[PLAYER_TRANSFER_SIZE + PLAYER_FILE_SIZE];
};

void player_reader_init(PlayerBlockReader *reader, int fd);

// The next record into *player. Returns 1 for a whole record, 0 at the end of the file (a
// partial record before it is left unread), -1 when a read failed.
int player_reader_next(PlayerBlockReader *reader, Player *player);

// The same without decoding: *bytes points at the record's 556 file bytes in the buffer,
// good until the next call.
int player_reader_next_bytes(PlayerBlockReader *reader, const unsigned char **bytes);

// Every whole record now in the buffer at once (reading the next transfer first when none
// is): *bytes points at the first of *count records, one after the other, good until the
// next call. Returns as player_reader_next.
int player_reader_next_run(PlayerBlockReader *reader, const unsigned char **bytes, int *count);

// Writes records in order at the descriptor's current position.
struct PlayerBlockWriter {
    int fd;
    int have;                                // bytes waiting in the buffer
    int failed;                              // 1 once a write came short
    unsigned char buffer[PLAYER_TRANSFER_SIZE + PLAYER_FILE_SIZE];
};

void player_writer_init(PlayerBlockWriter *writer, int fd);

// Adds one record; a transfer goes out once there is one. Returns 0, or -1 once any write
// failed.
int player_writer_put(PlayerBlockWriter *writer, const Player *player);

// The same with a record's 556 file bytes as they are.
int player_writer_put_bytes(PlayerBlockWriter *writer, const unsigned char *bytes);

// Writes what waits in the buffer. Returns 0 when every record put so far was written whole,
// else -1.
int player_writer_flush(PlayerBlockWriter *writer);
