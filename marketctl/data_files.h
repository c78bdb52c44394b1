// market.dat and market.plr as the sysop's tool looks at them: what is there, however
// damaged. Read with market.lck held (ctl_lock.h), so the two files agree.
#pragma once

#include <cstdint>
#include <vector>

#include "common/player_scan.h"
#include "common/records.h"

enum DataFileState {
    DATA_FILE_WHOLE      =  0,   // market.dat: all 7958 bytes; market.plr: read to its end
    DATA_FILE_MISSING    = -1,   // no such file
    DATA_FILE_UNREADABLE = -2,   // not a regular file, or a read failed
};

struct MarketData {
    int state;                                 // DataFileState
    int64_t size;                              // bytes on file
    int have;                                  // bytes read, at most MARKET_FILE_SIZE
    unsigned char bytes[MARKET_FILE_SIZE];     // the first `have` of them
    Market image;                              // decoded when have == MARKET_FILE_SIZE
};

struct PlayerData {
    int state;                                 // DataFileState
    int64_t size;                              // bytes on file
    std::vector<Player> records;               // every whole record, in file order
    int64_t partial;                           // bytes of a record cut short at the end
};

// Reads market.dat in the working directory. Returns data->state.
int market_data_read(MarketData *data);

// market.plr from one end to the other, a block of records per read (player_scan.h), for the
// passes that keep no more of a record than they need: memory stays the same however many
// players there are. A stream holds a block buffer of about 64 KiB: keep it in static
// storage.
struct PlayerStream {
    int fd;            // while open, else -1
    int state;         // DataFileState; UNREADABLE once a read failed
    int64_t size;      // bytes on file when it was opened
    int64_t count;     // whole records handed out so far
    int64_t partial;   // at the end: bytes of a record cut short there
    PlayerScan scan;
};

// Opens market.plr in the working directory. Returns stream->state; the stream is open
// (and must be closed) only on DATA_FILE_WHOLE.
int player_stream_open(PlayerStream *stream);

// The next whole records, as many as one read brought, as their file bytes: *bytes points at
// *count records one after the other (good until the next call), the first of them record
// *first of the file, counted from 0. Each call reads the file once at most. Returns 1; 0
// when there are no more, with stream->state telling whether the file was read to its end
// (DATA_FILE_WHOLE, with stream->partial set) or not (DATA_FILE_UNREADABLE).
int player_stream_next(PlayerStream *stream, const unsigned char **bytes, int *count,
                       int64_t *first);

// Record `index` (counted from 0) read again, decoded, with one pread: the stream's place is
// not moved. 0, or -1 when it could not be read whole.
int player_stream_record(const PlayerStream *stream, int64_t index, Player *record);

// Closes the file (nothing when it is not open).
void player_stream_close(PlayerStream *stream);

// Reads market.plr in the working directory whole into data->records. Returns data->state.
int player_data_read(PlayerData *data);

// Units of each company and kind held by the records: held[4], and short shares on COMMON.
struct HeldUnits {
    int64_t held[COMPANY_COUNT][KIND_COUNT];
    int64_t short_shares[COMPANY_COUNT];
};
void held_units(const std::vector<Player> &records, HeldUnits *units);

// Adds (sign 1) or takes away (sign -1) the units one record holds.
void held_units_add(HeldUnits *units, const Player &record, int sign);

// Adds the units of `count` records, read from their file bytes one after the other.
void held_units_add_run(HeldUnits *units, const unsigned char *bytes, int count);
