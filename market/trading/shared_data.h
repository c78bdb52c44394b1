// The session's changes to the files every copy of the game shares.
//
// The session plays on its own image of the market (`market`) and its own copy of the caller's
// record (`player`). It never writes the image back whole: it remembers the market as it last
// read or wrote it (the base) and, under the data lock, carries only what it changed itself
// into market.dat as it stands at that moment (market_merge.h): its trades as amounts, the
// sysop's edits as the fields changed. Each such change and the caller's record go to the two
// files together, as one change (journal.h).
//
// A trade is checked against the stored counts at the moment it is made, so two callers can
// never both take the last units. A session that runs across midnight, after another copy
// moved the market on, gets the day's events on the caller's record once (the same per-record
// step as the daily rewrite), and its trades go to the new day's market. On a board in a
// league every day applied meanwhile is given, in order (league_replay.h).
#pragma once

#include <cstdint>

#include "common/records.h"

// The market as this session last read or wrote it.
extern Market market_base;

// Start-up, once the market is loaded: the base becomes the image, and the date of the market
// the caller's record belongs to is taken from it.
void shared_data_start();

// The date of the market whose events the caller's record has had (NUL-terminated).
const char *shared_data_record_date();

// Start-up, with the market just read under the lock: which market.plr goes with it.
void shared_data_note_market_read();

// Start-up, once the caller's record was found or is to be created: which market.plr it was
// found in (its place is player_position, or the end of the file for a new one), so a save
// checks it there instead of searching the whole file. fd is the open market.plr; -1
// forgets the file (a save then searches it).
void shared_data_note_player_file(int fd);

// Reads the stored market and takes its counts into the image (keeping the session's own
// changes not yet saved), so what a trade offers is what is there now. Nothing when the read
// fails. Holds the lock shared for the moment of the read.
void shared_data_refresh();

enum SharedSaveResult {
    SHARED_SAVED   =  0,
    SHARED_SKIPPED =  1,   // nothing loaded, nothing to save
    SHARED_FAILED  = -1,   // not saved: logged to market.err, both files as they were
};

// Saves the session's changes and the caller's record (each only when start-up loaded it) as
// one change. A failure is logged. Returns a SharedSaveResult.
int shared_data_save();

// One trade, checked again against the stored counts and saved at once with the caller's
// record: the quantity is lowered to what the stored market still allows (to 0 when it allows
// nothing). The trade is applied to the image and the record, last_traded stamped when at
// least one unit moved. Returns the quantity traded; SHARED_FAILED and nothing changed when
// the save failed (logged). Without a loaded market (nothing to save) the trade is applied as
// asked.
int32_t shared_data_trade(int kind, int security, int company, int32_t quantity);
