// Finding the caller's record in market.plr at start-up, or starting a new portfolio.
#pragma once

#include "common/records.h"

enum PlayerLookup {
    LOOKUP_FOUND     =  0,   // the caller's record, as stored
    LOOKUP_NEW       =  1,   // not in the file: a new player with a new portfolio
    LOOKUP_WIPED_OUT =  2,   // found with too little left: holdings returned, a new portfolio
    LOOKUP_NO_FILE   = -1,   // market.plr could not be opened: the record in memory unchanged
};

// 1 when the record's net worth plus the margin held on its short sales (each company's
// short_shares x short_price halved on its own) is 99 or less.
int player_wiped_out(const Player *record);

// Gives every unit the record holds, short shares included, back to the market's available
// counts.
void return_holdings(const Player *record);

// Turns the record into a new portfolio for caller_name: dates "never", counters 0, cash
// 2000, last prices from the market, and the opening gift of 10 common shares of the first
// and of the eighth company (each only when more than 10 are available, else 1500 or 250 in
// cash). The graphics mode is left as it is.
void new_portfolio(Player *record);

// At start-up, on `player`: reads market.plr (waiting a little while another copy holds
// it), finds the caller by name (upper-casing both names as it compares them), and for a
// wiped-out player shows the notice, returns the holdings and starts a new portfolio; a
// caller not found gets a new portfolio with graphics mode 0. Sets player_position and
// player_loaded (not for LOOKUP_NO_FILE). Returns a PlayerLookup.
int find_or_create_player();
