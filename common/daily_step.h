// The once-a-day step of start-up: check the market's date, move the market and rewrite the
// players, as one step that only one copy of the game runs at a time.
//
// Copies of the game started together on a new day all see yesterday's market. The step runs
// under the exclusive data lock and reads market.dat again under it, so the first copy moves
// the market and the others, once they get the lock, find it current and take it over as it
// is.
#pragma once

#include "common/journal.h"
#include "common/records.h"

// Moves the global `market` one day and stamps it with `today`; with move_prices false (the
// built-in market, no market.dat yet) it leaves the prices alone. The game's update_market_on.
typedef int (*DailyMarketUpdate)(const char *today, bool move_prices);

enum DailyStepResult {
    DAILY_STEPPED           =  0, // moved; market.dat and market.plr changed together
    DAILY_CURRENT           =  1, // market.dat was already moved today (or later): its image adopted
    DAILY_FRESH             =  2, // no market.dat: the built-in market, drifted and stamped, saved
    DAILY_BUSY              = -1, // the wait for market.lck ran out; `market` untouched
    DAILY_UNREADABLE        = -2, // market.dat exists but is not a whole market (or a change
                                  // left unfinished by a killed copy cannot be finished)
    DAILY_NOT_SAVED         = -3, // market.dat could not be written: neither file changed, and
                                  // `market` holds the market as stored (not moved)
    DAILY_PLAYERS_NOT_SAVED = -4, // the new market.plr could not be written: neither file
                                  // changed, `market` as stored (not moved)
};

constexpr int DAILY_STEP_WAIT_MS = 5000;   // for market.lck (shared, then exclusive) in all

// Runs the step in the working directory for the session's date `today`, holding market.lck
// exclusively (data_lock.h) from the date check until both files are in place, so no copy
// reads the market between the step's writes. Under the lock the global `market` is set to
// the built-in companies and market.dat is read over it. A market dated today or later (by
// day number, so a session that started before midnight never moves a market already moved,
// nor dates it back) is adopted as read. A market dated earlier, or with an unreadable date,
// is moved with update(today, true); with no market.dat, update(today, false) makes the first
// market. The players' new day (update_players' rewrite, with the date read as the previous
// update) is written to market.tmp, the units that come back are added to the market, and the
// market and the new market.plr go into place as one change (journal.h): a copy killed at any
// instant leaves the day applied wholly or not at all. previous_update, when not null,
// receives the market's date as read under the lock (DATE_SIZE bytes). Returns a
// DailyStepResult. Prints nothing.
int daily_step(const char *today, DailyMarketUpdate update, char *previous_update);

// As daily_step, waiting up to wait_ms milliseconds for the lock.
int daily_step_waiting(const char *today, DailyMarketUpdate update, char *previous_update,
                       int wait_ms);

// The step itself, with market.lck already held exclusively: as daily_step once it has the
// lock. Returns a DailyStepResult (never DAILY_BUSY).
int daily_step_locked(const char *today, DailyMarketUpdate update, char *previous_update);

// The second half of the step, for a day's market made another way (a board in a league
// takes the league's): with market.lck held exclusively, the global `market` the new day's
// market and `before` market.dat as read (MARKET_FILE_SIZE bytes, the market it replaces),
// the players' new day (the rewrite for `today`, `previous` the date of the market it
// replaces) is made, the units that come back are added to `market`, and market.dat, the
// new market.plr and the `extra` write (nullptr: none) go into place as one change.
// DAILY_STEPPED (also when the change is left in the journal, for the next copy to finish),
// DAILY_NOT_SAVED or DAILY_PLAYERS_NOT_SAVED (nothing changed, `market` as `before` holds
// it). Prints nothing.
// `more` (nullptr: none) may add writes to the change once the rewrite is made (a board in a
// league logs the day and whom the purge dropped, activity_log.h); -1 from it: not made.
struct ReturnedUnits;
struct JournalChange;
typedef int (*DailyStepMore)(const ReturnedUnits *returned, JournalChange *change);
int daily_step_commit(const char *today, const char *previous, const unsigned char *before,
                      const JournalWrite *extra, DailyStepMore more);
