// The pieces of the session end that work on files and records, each usable on its own.
// end_session (session.h) runs them in order.
#pragma once

#include <cstdint>

#include "common/records.h"

// Books one played session on the record: time_used grows by now - start (plus 86400 when
// the session ran past midnight), calls_today by 1, last_played becomes `date`, and
// `reserved` keeps `now` (the time of day the session was booked: the reference of the wait
// between sessions).
void book_session(Player *record, const char *date, int start, int now);

// The scoring summary's net worths: *current is the cash plus everything held at today's
// prices, *start the starting cash plus everything held at the prices of the last visit.
// Clears each holding's crash counts and sets its last prices to today's, as it goes; split
// counts stay. The record's net_worth becomes *current.
void score_holdings(Player *record, int32_t starting, int32_t *start, int32_t *current);

enum SaveResult {
    SAVE_OK      =  0,
    SAVE_SKIPPED =  1,   // nothing to save: start-up never loaded it
    SAVE_STALE   =  2,   // market: another copy moved the market to a later day; not written
    SAVE_FAILED  = -1,   // could not be opened, written or flushed (logged to market.err)
};

// Saves the market image at the session end, only when start-up read or made it. When the
// stored market.dat carries a later date than the image (the session ran past midnight and
// another copy ran the day's update), the image is stale and is not written; the stored
// market is then in *stored for save_player_at_end. A failed save is logged.
int save_market_at_end(Market *stored);

// Saves `player` at the session end, only when start-up found or created it: under the
// exclusive lock the record is found again by name and written there, else written after
// the last whole record. When stale_market is not null (the market moved on during the
// session), the day's events of that market are applied to the record first, with the
// session's market date as the previous update date. A failed save is logged.
int save_player_at_end(const Market *stale_market);

// The ranking of the top-ten bulletin: slots 0-9 best first, slot 10 takes a candidate.
constexpr int TOP_TEN_SLOTS = 11;
struct TopTen {
    int32_t net_worth[TOP_TEN_SLOTS];   // -1: empty slot
    int32_t position[TOP_TEN_SLOTS];    // byte position of the record in market.plr
};

void top_ten_clear(TopTen *table);
// Takes the record into the list when its net worth is greater than slot 9's; equal net
// worths keep the order in which they were offered.
void top_ten_offer(TopTen *table, int32_t net_worth, int32_t position);

// Ranks every record of market.plr and rewrites the bulletin file named in the configuration
// (nothing when the name is empty or a file cannot be opened). A name that is one of the
// game's own files (bulletin_target_allowed) is never written; that, and a bulletin that
// could not be opened or written whole, is logged. Returns 0 when written, -1 when not.
int write_top_ten_bulletin();
