// market.dat and market.plr read whole, as the sysop's tool looks at them: what is there,
// however damaged. Read with market.lck held (ctl_lock.h), so the two files agree.
#pragma once

#include <cstdint>
#include <vector>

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

// Reads market.plr in the working directory, a block at a time (player_scan.h). Returns
// data->state.
int player_data_read(PlayerData *data);

// Units of each company and kind held by the records: held[4], and short shares on COMMON.
struct HeldUnits {
    int64_t held[COMPANY_COUNT][KIND_COUNT];
    int64_t short_shares[COMPANY_COUNT];
};
void held_units(const std::vector<Player> &records, HeldUnits *units);
