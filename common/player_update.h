// The daily rewrite of market.plr: the day's market events applied to every stored player, and
// players who stayed away too long dropped.
#pragma once

#include <cstdint>

#include "common/records.h"

// Units that leave players' hands and go back to the companies' available counts: the
// holdings of a dropped player and the bonds that mature at a month's turn.
struct ReturnedUnits {
    int64_t units[COMPANY_COUNT][KIND_COUNT];
    int64_t dropped;          // players the rewrite dropped (the 30-day purge)
    uint64_t dropped_names;   // digest64 of their stored names (32 bytes each), in file order
};

// Applies one day's market events from `image` to one player, in this order: the crash and
// split counters; crashed holdings emptied (a short position in a crashed common stock is
// settled at a buy-back price of 0: cash += (short_price x short_shares) / 2, then
// += short_price x short_shares, short_shares := 0); split holdings doubled (short_shares
// doubled, short_price (short_price + 1) / 2); and, when the month abbreviation of `today`
// differs from that of `previous_update`, the month end: bonds pay the greater of their price
// and the bond value and are gone, blue-chip common pays price x held / 50 and preferred
// price x held / 25. Money and counts are worked in 64 bits and kept within int32, counters
// within int16. The matured bonds are added to *returned when it is not null. No purge.
// Used by update_players for every kept record, and by a session end that finds the daily
// rewrite ran while its session was open.
void update_player_record(Player *player, const Market *image, const char *today,
                          const char *previous_update, ReturnedUnits *returned);
void update_player_record(Player *player, const Market *image, const char *today,
                          const char *previous_update);

// Adds the returned units to image's available counts, never beyond a company's total (an
// available count already at or above its total stays as it is).
void return_units(Market *image, const ReturnedUnits *returned);

// 1 when a player last seen on `last_played` is dropped on `today`: the day number of
// last_played plus 30 is below today's (an unreadable date counts as long ago). Else 0.
int player_expired(const char *last_played, const char *today);

// Rewrites market.plr in the working directory for the new day `today`, with the market
// events of the global `market` (just updated) and `previous_update`, the market's date before
// this update. Every whole record is read in order; an expired player is dropped and his
// holdings, as the day's crashes and splits leave them (short shares included), go back to the
// market; every other record gets update_player_record and is written to market.tmp. A
// partial record at the end of the file is dropped. market.tmp is never followed through a
// symbolic link; it is flushed to disk and renamed over market.plr while the shared lock on
// market.plr is still held. Returns 0 when market.plr was replaced, and only then adds the
// returned units to `market` (the caller saves it again). Returns -1 when market.plr is
// missing or busy, market.tmp cannot be made, or any read, write, flush or the rename fails:
// then market.tmp is removed (unless another process holds it), market.plr and `market` are
// untouched. Prints nothing.
int update_players(const char *today, const char *previous_update);

// As update_players, but while market.plr or market.tmp is busy (another copy of the game
// holds it) tries again every few milliseconds for up to wait_ms milliseconds.
int update_players_waiting(const char *today, const char *previous_update, int wait_ms);

enum RewriteResult {
    REWRITE_READY      =  0,   // market.tmp holds the new day's players, flushed to disk
    REWRITE_NO_PLAYERS = -2,   // there is no market.plr (or no plain file there): nothing to rewrite
    REWRITE_FAILED     = -1,   // market.tmp could not be made, read or written; removed again
};

// The first half of update_players: the new day's market.plr written whole to market.tmp and
// flushed to disk, but not renamed; *size gets its size and *returned the units that go back
// to the market (not yet added to `market`). The caller renames market.tmp over market.plr
// together with saving the market (journal.h), with market.lck held exclusively. Returns a
// RewriteResult.
int prepare_player_rewrite(const char *today, const char *previous_update,
                           ReturnedUnits *returned, int64_t *size);
