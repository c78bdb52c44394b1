// The once-a-day step of start-up: check the market's date, move the market, save it, rewrite
// the players and save the market again, as one step that only one copy of the game runs at a
// time.
//
// Copies of the game started together on a new day all see yesterday's market. The step runs
// under an exclusive lock on market.lck (a file that is only ever locked, never written or
// renamed) and reads market.dat again under it, so the first copy moves the market and the
// others, once they get the lock, find it current and take it over as it is.
#pragma once

#include "common/records.h"

// Moves the global `market` one day and stamps it with `today`; with move_prices false (the
// built-in market, no market.dat yet) it leaves the prices alone. The game's update_market_on.
typedef int (*DailyMarketUpdate)(const char *today, bool move_prices);

enum DailyStepResult {
    DAILY_STEPPED      =  0, // moved, saved, market.plr rewritten, saved again
    DAILY_CURRENT      =  1, // market.dat was already moved today (or later): its image adopted
    DAILY_FRESH        =  2, // no market.dat: the built-in market, drifted and stamped, saved
    DAILY_PLAYERS_KEPT =  3, // moved and saved, but market.plr could not be rewritten (missing,
                             // busy or failed) and stays as it was
    DAILY_BUSY         = -1, // the wait for market.lck ran out; `market` untouched
    DAILY_UNREADABLE   = -2, // market.dat exists but could not be read whole within the wait;
                             // `market` perhaps partly overwritten
    DAILY_NOT_SAVED    = -3, // moved in memory, but market.dat could not be saved; market.plr
                             // left alone (the moved image may still be played and saved later)
};

constexpr int DAILY_STEP_WAIT_MS = 5000;   // for market.lck, then for market.dat, market.plr

// Runs the step in the working directory for the session's date `today`. Under the lock the
// global `market` is set to the built-in companies and market.dat is read over it (tried
// again while another copy is saving it). A market dated today or later (by day number, so a
// session that started before midnight never moves a market already moved, nor dates it
// back) is adopted as read. A market dated earlier, or with an unreadable date, is moved with
// update(today, true) and saved; only when that save succeeded are the players rewritten
// (update_players with the date read as the previous update) and the market saved again with
// the units that came back to it. With no market.dat, update(today, false) makes the first
// market, which is saved and followed by the players' rewrite the same way. previous_update,
// when not null, receives the market's date as read under the lock (DATE_SIZE bytes).
// Returns a DailyStepResult. Prints nothing.
int daily_step(const char *today, DailyMarketUpdate update, char *previous_update);

// As daily_step, waiting up to wait_ms milliseconds for each of the lock, a readable
// market.dat and market.plr.
int daily_step_waiting(const char *today, DailyMarketUpdate update, char *previous_update,
                       int wait_ms);
