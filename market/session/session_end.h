// The pieces of the session end that work on files and records, each usable on its own.
// end_session (market/screens/session_exit.h) runs them in order.
#pragma once

#include <cstdint>

#include "common/records.h"

// Books one played session on the record: time_used grows by now - start (plus 86400 when
// the session ran past midnight), calls_today by 1, last_played becomes `date`, and
// `reserved` keeps `now` (the time of day the session was booked: the reference of the wait
// between sessions).
void book_session(Player *record, const char *date, int start, int now);

// The scoring summary's net worths: *current is the cash plus everything held at today's
// prices, *start the starting net worth given (starting_net_worth at the session's start).
// Clears each holding's crash counts and sets its last prices to today's, as it goes; split
// counts stay. The record's net_worth becomes *current.
void score_holdings(Player *record, int32_t starting, int32_t *start, int32_t *current);

// The ranking of the top-ten bulletin (ranking.h): slots 0-9 best first; slot 10 is spare.
constexpr int TOP_TEN_SLOTS = 11;
struct TopTen {
    int32_t net_worth[TOP_TEN_SLOTS];   // -1: empty slot
    int64_t position[TOP_TEN_SLOTS];    // byte position of the record in market.plr
};

void top_ten_clear(TopTen *table);
// Takes the record into the list when its net worth is greater than slot 9's; equal net
// worths keep the order in which they were offered. ranking_offer with ten places.
void top_ten_offer(TopTen *table, int32_t net_worth, int64_t position);

// Offers every whole record of the player file open on fd to the table, from where fd reads.
// Returns 0 when the file was ranked to its end, -1 when a read failed on the way.
int top_ten_rank(int fd, TopTen *table);

// Ranks every record of market.plr and rewrites the bulletin file named in the configuration
// (nothing when the name is empty or a file cannot be opened). While another copy holds
// market.plr or the bulletin, it waits for it, blocked, up to DATA_LOCK_SAVE_WAIT_MS. Control
// bytes in a name are written as blanks. A name that is one of the game's own files
// (bulletin_target_allowed) is never written; that, and a bulletin that could not be opened
// or written whole, is logged. A market.plr whose reading fails leaves the bulletin as it
// was, and is logged. Returns 0 when written, -1 when not.
int write_top_ten_bulletin();
