// The redo journal that makes a change of market.dat and market.plr all or nothing.
//
// A change (a trade, a session end, the daily step, an edit) is first written whole to
// market.jnl beside the data files: every write it is about to make, with the bytes it
// replaces, and a checksum over all of it. Only once that is on disk are the files touched;
// once they are on disk too the journal is emptied. A copy killed at any instant therefore
// leaves either a journal that is not whole (the files were never touched: it is thrown
// away) or a whole one, which the next copy to take the lock (data_lock.h) applies again
// from the start: the writes are whole images at fixed places, so applying them twice does
// no harm. A change whose writes fail in the copy making it (a full disk) is taken back
// with the replaced bytes, so both files stay as they were.
//
// A change writes only where the game's changes write: whole records at record places
// (market.dat's image at 0, market.lgd's record at 0, market.plr's records at multiples of
// PLAYER_FILE_SIZE), each
// inside the file's whole records or appended just at their end (over a partial record
// should the file end in one), market.act's entries only appended just at the end of its
// whole slots, and a rewrite replaces market.plr by whole records. A journal
// that says otherwise, however whole, is damaged: it is thrown away like one cut short, and
// the files stay as they are.
//
// Only ever used with market.lck held exclusively.
#pragma once

#include <cstdint>

#include "common/records.h"

enum JournalFile {
    JOURNAL_MARKET = 1,     // market.dat
    JOURNAL_PLAYERS = 2,    // market.plr
    JOURNAL_LEAGUE = 3,     // market.lgd: a board's league state, one record at 0
    JOURNAL_ACTIVITY = 4,   // market.act: a board's activity log, slots appended at its end
};

// market.lgd's one record (common/league/league_state.h): a write to it is the whole record.
constexpr int JOURNAL_LEAGUE_SIZE = 78;

// market.act's slot (common/league/activity_log.h), and the most one change appends to it.
constexpr int JOURNAL_ACTIVITY_SIZE = 128;
constexpr int JOURNAL_ACTIVITY_MAX = 65 * JOURNAL_ACTIVITY_SIZE;

constexpr int JOURNAL_MAX_WRITES = 5;

struct JournalWrite {
    int file;                                  // JournalFile
    int64_t offset;
    int length;                                // bytes of `after`
    const unsigned char *after;                // the new bytes
    int before_length;                         // bytes of `before`; see below
    const unsigned char *before;               // what they replace
};
// before_length: the bytes at offset before the change (at most `length`; fewer when the
// file ended there: the rest is cut off again on the way back), or JOURNAL_NO_FILE when the
// file did not exist (taking the change back removes it).
constexpr int JOURNAL_NO_FILE = -1;

struct JournalChange {
    int count;                                 // writes, at most JOURNAL_MAX_WRITES
    JournalWrite writes[JOURNAL_MAX_WRITES];
    int64_t players_rewrite_size;              // >= 0: market.tmp of that size replaces
                                               // market.plr after the writes; -1 none
};

void journal_change_init(JournalChange *change);

// Adds a write; the bytes are not copied, so they must stay until journal_commit returns.
void journal_add(JournalChange *change, int file, int64_t offset, const unsigned char *after,
                 int length, const unsigned char *before, int before_length);

enum JournalResult {
    JOURNAL_DONE       =  0,   // applied and on disk
    JOURNAL_NOT_MADE   = -1,   // nothing changed: the journal or a file write failed and was
                               // taken back
    JOURNAL_LEFT_OVER  = -2,   // applied in part and could not be taken back: the journal
                               // stays, and the next copy to take the lock finishes it
};

// Makes the change in the working directory. Returns a JournalResult; JOURNAL_NOT_MADE, with
// nothing written, for a change that writes where no change of the game writes (see above).
// When a file stopped the change, the file at fault and the reason are noted (data_fault.h).
int journal_commit(const JournalChange *change);

// 1 when market.jnl holds a change (it may be unfinished), else 0. An empty journal keeps its
// file; only its first bytes are cleared.
int journal_pending();

enum JournalState {
    JOURNAL_EMPTY      =  0,   // nothing left unfinished
    JOURNAL_WHOLE      =  1,   // a whole change: journal_finish applies it
    JOURNAL_NOT_WHOLE  =  2,   // cut short or damaged (a write out of place, checked
                               // against the files as they stand): journal_finish throws it
                               // away
    JOURNAL_UNREADABLE = -1,   // market.jnl is not a regular file, or could not be read
};

// What market.jnl holds, read without changing anything. For the sysop's tool, which reports
// an unfinished change before finishing it; market.lck must be held (shared is enough).
int journal_state();

// Applies a whole journal left behind, or throws away one that is not whole, and empties
// it; a damaged one that is whole but for a write out of place is written to the door log as
// it goes. 0 when nothing is left to do, -1 when applying failed (the journal stays; the file
// at fault and the reason are noted, data_fault.h).
int journal_finish();

// The checksum of the journal (64-bit FNV-1a), for tests of damaged journals.
uint64_t journal_checksum(const unsigned char *bytes, int64_t length);

// The named steps (os_calls.h) journal_commit reaches, in this order: the journal is on disk;
// each write to a data file is done; both files are flushed; the change is done (market.tmp
// renamed, when it has one), the journal not yet emptied.
constexpr char JOURNAL_STEP_WRITTEN[] = "journal: on disk";
constexpr char JOURNAL_STEP_FILE_WRITTEN[] = "journal: file written";
constexpr char JOURNAL_STEP_FILES_FLUSHED[] = "journal: files flushed";
constexpr char JOURNAL_STEP_DONE[] = "journal: change done";
