// The caller's changes on a board in a league, for the activity log (activity_log.h).
//
// Changes the session makes to the record in memory between saves (a new portfolio and its
// gifts, margin calls, broker's reports) wait here, each with the record's digest as a save
// at that moment would write it; the next save (a trade or the session end) appends them,
// then its own entry, in the journaled change that saves the record. A board without a league
// takes the notes all the same and never writes them.
#pragma once

#include <cstdint>

#include "common/league/activity_log.h"

// Notes a change just made to the global `player` (cash after and digest taken now).
void session_activity_note(int type, int company, int kind, int32_t quantity, int32_t price);

// The notes waiting, oldest first, and how many.
const ActivityEntry *session_activity_waiting(int *count);

// The waiting notes are saved (or the session has nothing to save them into).
void session_activity_clear();

// One entry about the global `player`, as saved on `today` now, dated with the market date
// the record has been brought up to and the image's date (the prices it was made at).
void session_activity_entry(int type, int company, int kind, int32_t quantity, int32_t price,
                            ActivityEntry *entry);
