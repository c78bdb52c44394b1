// market.act: a board's activity log, every change to a player's record on a board in a league.
//
// Kept only beside a league.cfg that reads; a game directory without one never has it. The
// log is appended to inside the same journaled change (journal.h, JOURNAL_ACTIVITY) that saves
// the records it speaks of, so a record saved is never without its entry, nor an entry without
// its record. Nothing is ever written inside the log's whole entries: entries are only added
// at its end.
//
// The file is a sequence of 128-byte slots, little-endian. Slot 0 is the header:
//   at  size  field
//    0     8  magic "VTXACT" 0x1a 0x00
//    8     2  format version (1)
//   10     2  slot size (128)
//   12    32  league name from league.cfg when the log was begun, NUL-padded
//   44     9  board tag from league.cfg, NUL-padded
//   53    67  zero
//  120     8  checksum: 64-bit FNV-1a of bytes 0-119
// Every further slot is one entry:
//   at  size  field
//    0     8  serial: 1 for the log's first entry, each next one 1 more, never a gap
//    8     4  league season (market.lgd's when the entry was saved; 0 before any day)
//   12     4  league day in the season (likewise; 0 before any day)
//   16     8  time the change was made, seconds since 1970 UTC
//   24    32  the player's name as the record stores it (for a day: zero)
//   56     2  type (ActivityType)
//   58     2  company index 0-11, or -1
//   60     2  kind of security (SecurityKind), or -1
//   62     2  zero
//   64     4  quantity (units; see the types)
//   68     4  price per unit, dollars (see the types)
//   72     4  the player's cash after the change
//   76     4  zero
//   80     8  digest before (see the types; else 0)
//   88     8  digest after: activity_record_digest of the record after the change, as a save
//             at that moment writes it (activity_record_as_saved); the last entry of a save
//             carries exactly the record that save wrote
//   96    12  record date: the market date the player's record had been brought up to when
//             the change was made (the session's; a day: the day's date; an edit, repair or
//             reset: market.dat's date as the change leaves it); NUL-padded printable text,
//             empty only where no date could be read
//  108    12  price date: the date of the market image whose prices and counts the change
//             used (the session's image, which keeps its own day's prices when another copy
//             moved the market on; a day, an edit, a repair or a reset: as the record date)
//  120     8  checksum: 64-bit FNV-1a of bytes 0-119
//
// The entries of one save are in the order the changes were made. Changes that waited in the
// session for their save (a new portfolio and its gifts, margin calls, reports) come first,
// each with the record as it stood when it was made; only the save's last entry is the record
// as written. A league day applied while the session was open (an ACTIVITY_DAY entry before
// them) was given to the record inside that save, after the changes that waited and before
// the save's own trade or booking: the waiting entries keep the dates they were made at, the
// save's own entry carries the record date the record was brought up to and the image's
// price date. The time is when the change was made; a replay orders
// entries by serial, never by time.
#pragma once

#include <cstdint>

#include "common/records.h"

extern const char ACTIVITY_LOG_PATH[];   // "market.act", in the game directory

constexpr int ACTIVITY_SLOT_SIZE = 128;
constexpr int ACTIVITY_VERSION = 1;
constexpr int ACTIVITY_TAG_SIZE = 9;

enum ActivityType {
    ACTIVITY_NEW_PLAYER = 1,        // a new portfolio (first session, or after being wiped out);
                                    // cash after is the opening cash before the gifts
    ACTIVITY_GIFT = 2,              // one company's opening gift: quantity common shares given,
                                    // or 0 and price the cash given in their place
    ACTIVITY_BUY = 3,               // quantity of kind bought at price (today's price)
    ACTIVITY_SELL = 4,              // quantity of kind sold at price
    ACTIVITY_SHORT_SALE = 5,        // quantity of common sold short at price
    ACTIVITY_BUY_BACK = 6,          // quantity of common bought back at price
    ACTIVITY_EXERCISE = 7,          // quantity of options exercised at price (the conversion price)
    ACTIVITY_MARGIN_BUY_BACK = 8,   // a margin call: quantity short common bought back at price
    ACTIVITY_MARGIN_SALE = 9,       // a margin call's forced sale: quantity of kind at price;
                                    // with company -1 the calls settled from the cash (a call
                                    // the cash cannot meet leaves cash after 0)
    ACTIVITY_REPORT = 10,           // broker's reports bought in a row: quantity reports at price
    ACTIVITY_SESSION_END = 11,      // the session booked and saved
    ACTIVITY_DAY = 12,              // a league day applied: the rewrite of every record is the
                                    // game's own. Quantity: players the purge dropped; digest
                                    // before: digest64 of their stored names (32 bytes each),
                                    // in file order
    ACTIVITY_EDIT = 13,             // the sysop's editor changed the record: digest before is the
                                    // record as it was (0 for a new one)
    ACTIVITY_REPAIR = 14,           // marketctl repair rewrote market.plr (records dropped):
                                    // quantity the records after; digests before and after:
                                    // activity_players_digest of market.plr before and after
    ACTIVITY_RESET = 15,            // marketctl reset: the market or the players started
                                    // afresh (fields as for a repair); a replay begins every
                                    // player again from here. The log goes on, serials unbroken
};

struct ActivityEntry {
    int64_t serial;
    int32_t season;
    int32_t day;
    int64_t time;
    char name[NAME_SIZE];
    int16_t type;
    int16_t company;
    int16_t kind;
    int32_t quantity;
    int32_t price;
    int32_t cash;
    uint64_t digest_before;
    uint64_t digest_after;
    char record_date[DATE_SIZE];
    char price_date[DATE_SIZE];
};

struct ActivityHeader {
    char league[NAME_SIZE];
    char tag[ACTIVITY_TAG_SIZE];
};

// The 64-bit FNV-1a digest, carried on from `hash` (start with ACTIVITY_DIGEST_START).
constexpr uint64_t ACTIVITY_DIGEST_START = 1469598103934665603ULL;   // DIGEST64_START
uint64_t activity_digest_more(uint64_t hash, const unsigned char *bytes, int64_t length);

// The record as a save at this moment writes it: a record not yet dated today is dated today
// with no session counted and worth what it holds (the net worth given).
void activity_record_as_saved(const Player *record, const char *today, int32_t net_worth,
                              Player *saved);

// The digest of a record's file bytes (market.plr's 556).
uint64_t activity_record_digest(const Player *record);

// The digest of a player file's whole records (digest64 over their bytes in file order; a
// partial record at the end is left out) and their count. 0, or -1 when it cannot be read
// (a missing file is 0 records).
int activity_players_digest(const char *path, uint64_t *digest, int64_t *records);

void activity_header_encode(const ActivityHeader *header, unsigned char slot[ACTIVITY_SLOT_SIZE]);
// 0 and *header filled when sound (magic, version, slot size, checksum); else -1.
int activity_header_decode(const unsigned char slot[ACTIVITY_SLOT_SIZE], ActivityHeader *header);

void activity_entry_encode(const ActivityEntry *entry, unsigned char slot[ACTIVITY_SLOT_SIZE]);
// 0 and *entry filled when the checksum holds, the serial is 1 or more, the type is known,
// company and kind in range and both dates NUL-padded printable text; else -1.
int activity_entry_decode(const unsigned char slot[ACTIVITY_SLOT_SIZE], ActivityEntry *entry);

// --- reading: strictly, entry by entry

enum ActivityReadResult {
    ACTIVITY_ENTRY = 1,         // *entry is the next one
    ACTIVITY_END = 0,           // the log ends after whole, sound entries
    ACTIVITY_NO_LOG = -1,       // no market.act
    ACTIVITY_DAMAGED = -2,      // a bad header, a damaged entry, a serial out of order, or a
                                // cut-short tail: nothing from there on is to be trusted
    ACTIVITY_UNREADABLE = -3,   // not a regular file, or a read failed
};

struct ActivityReader {
    int fd;
    int64_t size;
    int64_t at;            // where the next entry begins
    int64_t next_serial;   // the serial it must carry
    ActivityHeader header;
};

// Opens a log (the path) and reads its header. ACTIVITY_END when open, else the failure.
int activity_reader_open(ActivityReader *reader, const char *path);
// The next entry. A ActivityReadResult; once DAMAGED or UNREADABLE, always that.
int activity_reader_next(ActivityReader *reader, ActivityEntry *entry);
void activity_reader_close(ActivityReader *reader);

// --- appending, for the journaled change that saves the records

constexpr int ACTIVITY_APPEND_MAX = 64;   // entries in one change

struct ActivityAppend {
    int64_t offset;      // where the bytes go: the end of the log's whole slots
    int before_length;   // a partial slot at the end, or JOURNAL_NO_FILE for a new log
    int length;          // bytes to write
    unsigned char before[ACTIVITY_SLOT_SIZE];
    unsigned char bytes[(ACTIVITY_APPEND_MAX + 1) * ACTIVITY_SLOT_SIZE];
    int64_t next_serial;
    int32_t season;
    int32_t day;
};

// With market.lck held exclusively: 1 and *append ready to take entries when the game
// directory is a board of a league (league.cfg reads); 0 when it is not (nothing to log);
// -1 when the log is there but cannot be read or is damaged (the change must not be made: it
// would leave a saved record without its entry; the callers note market.act as the file at
// fault with EBADMSG).
int activity_append_begin(ActivityAppend *append);
// Adds one entry, its serial, season and day filled in. -1 when the change is full.
int activity_append_add(ActivityAppend *append, const ActivityEntry *entry);

// The append as the change's write to market.act; the bytes stay in *append, which must
// stay until the change is committed.
struct JournalChange;
void activity_append_to(const ActivityAppend *append, JournalChange *change);

// An entry of the type made now, about no company or kind, every other field 0.
void activity_entry_begin(ActivityEntry *entry, int type);
