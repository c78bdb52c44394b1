// The player editor's access to market.plr. Nothing stays open between commands: every load
// and every write-back opens the file, does its one job and closes it again, so other copies
// of the game (session ends, the daily rewrite) are never kept out for longer than that.
#pragma once

#include <cstdint>

#include "common/records.h"

enum PlayerRecordResult {
    RECORD_OK       =  0,
    RECORD_NO_FILE  = -1,   // market.plr could not be opened (missing, or held by another copy)
    RECORD_END      = -2,   // no whole record at the position
    RECORD_NO_SEEK  = -3,   // the position could not be reached
    RECORD_NO_WRITE = -4,   // the record was not written whole and flushed
};

// The record the player editor shows.
struct EditedRecord {
    int64_t position;               // byte position in market.plr
    char    stored_name[NAME_SIZE]; // the name it carries on file, to find it again
    int     own;                    // 1: the caller's record (the session's copy is shown)
    int     changed;                // a field was changed since it was loaded or written
};

// Loads the record at position into *buffer and describes it in *record (changed cleared).
// The caller's own record is the first record named like the caller; it is shown from the
// session's copy in memory, which is newer than the file. A caller not yet in the file (a new
// player) is shown just past the last whole record. The file is opened in update mode when
// `update` is set (the editor's first load, which so checks it may write), else for reading;
// a busy file is waited for a few seconds. Returns a PlayerRecordResult; on failure *buffer
// and *record are unchanged.
int load_player_record(int64_t position, int update, Player *buffer, EditedRecord *record);

// Writes the buffer back when record->changed is set (else does nothing and returns
// RECORD_OK). The caller's own record goes into the session's copy first, so the rest of the
// session and its end use the edited values. Before writing, the record at the position must
// still carry the name it had when loaded; when it does not (another copy's daily rewrite
// moved it), the record is found by that name and written there, and a record no longer in the
// file goes to the end of it. record->position follows the record. Returns a PlayerRecordResult;
// the changed flag is cleared in any case.
int write_back_player_record(const Player *buffer, EditedRecord *record);
