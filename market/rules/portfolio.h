// A new portfolio: what a first session (or one after being wiped out) starts with, the
// opening gift, and the units a wiped-out record hands back to the market.
#pragma once

#include <cstdint>

#include "common/records.h"

constexpr int32_t NEW_PLAYER_CASH = 2000;
constexpr int32_t GIFT_SHARES = 10;

// The opening gift, in the order it is given: 10 common shares of a company, or the cash in
// their place when the market cannot spare them.
struct OpeningGift {
    int company;
    int32_t cash_instead;
};
constexpr int OPENING_GIFT_COUNT = 2;
extern const OpeningGift OPENING_GIFTS[OPENING_GIFT_COUNT];

// Turns the record into a new portfolio for `name` (at most 31 characters taken): dates
// "never", counters 0, cash 2000, nothing held, last prices from the priced market. The
// graphics mode is left as it is. No gift yet.
void fresh_portfolio(Player *record, const char *name, const Market *priced);

// One company's opening gift to the record: its shares, taken from the company's available
// common, while more than 10 are available; else the cash instead. Returns the shares given
// (GIFT_SHARES or 0).
int32_t opening_gift(Player *record, int index, Company *company, int32_t cash_instead);

// Gives every unit the record holds, short shares included, back to the market's available
// counts.
void give_back_holdings(const Player *record, Market *counts);
