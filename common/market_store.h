// market.dat read raw, for the copies that change it under market.lck (data_lock.h).
#pragma once

#include "common/records.h"

enum MarketStoreResult {
    MARKET_STORE_OK      =  0,   // whole: 7958 bytes (a longer file's further bytes ignored)
    MARKET_STORE_SHORT   = -1,   // there, but not a readable file of a whole market
    MARKET_STORE_MISSING = -2,   // no market.dat
};

// Reads market.dat in the working directory into bytes (MARKET_FILE_SIZE of them) and, when
// whole, decodes it into *image. Never blocks on a file that is not a regular one (such a
// file counts as unreadable). Returns a MarketStoreResult.
int market_store_read(unsigned char *bytes, Market *image);
