// The company record, the market image and market.dat.
#pragma once

#include "common/records.h"

// The process's one image of market.dat. Start-up fills it with the built-in set and then the
// file; trading, the daily update and the editor change it in place.
extern Market market;

// Record transfers through a raw descriptor: one buffered read or write per record; the
// result is the running byte total (662 / 7958 when whole; after a short transfer the bytes
// of the fields that arrived whole plus the short count of the first that did not). Fields
// that did not arrive whole are left unchanged in memory.
int read_company(int fd, Company *company);
int write_company(int fd, const Company *company);
int read_market(int fd, Market *image);
int write_market(int fd, const Market *image);

// The 7958 file bytes of a whole market, and back.
void market_encode(const Market *image, unsigned char *bytes);
void market_decode(const unsigned char *bytes, Market *image);

enum StockDataResult {
    STOCK_OK      =  0,
    STOCK_SHORT   = -1,  // read: exists but not readable whole (busy, short); write: short write
    STOCK_MISSING = -2,  // read: no such file; write: could not be opened or created
};

// Reads market.dat in the working directory whole into `market`. 0 when all 7958 bytes
// arrived (more bytes are ignored); -1 when the file exists but could not be read whole (held
// by a writer, unreadable, short), the image perhaps partly overwritten; -2 when there is no
// such file, the image untouched. Prints nothing.
int read_stock_data();

// 1 when the name is one a market save gives its temporary file ("market.dat." and six
// letters or digits), else 0.
int is_market_save_temporary(const char *name);

// Saves `market` as market.dat: under the exclusive lock on market.dat the image goes to a
// unique temporary file in the same directory (market.dat.XXXXXX), is flushed to disk and
// renamed over market.dat, which keeps its permission bits; a missing market.dat is created
// (0600) only once the whole image is on disk. Readers never see a short file, and a failed
// save leaves the old file whole (or none, as before). Temporary files of killed saves are
// removed. 0 when saved and flushed; -1 when a write, the flush or the rename failed; -2 when
// market.dat could not be opened (busy: another copy holds it) or no file could be created.
// Prints nothing. The working directory must be writable.
int write_stock_data();
