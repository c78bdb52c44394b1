// Trades, the broker report and the start-of-session reports.
//
// All of these work on the session's one `player` record and the process's one `market`
// image in memory; nothing here touches a file. Money is whole dollars: products and sums
// are formed in 64 bits, and cash and unit counts are stored saturated to the int32 range.
#pragma once

#include <cstdint>

#include "common/records.h"
#include "market/rules/margin_rules.h"
#include "market/rules/trade_rules.h"

// One transaction of the stock trading menu: company (and, for a buy or a sale, security
// kind) chosen by the player, checked, quantity asked, applied to `player` and `market`, the
// market table's counts rewritten in place. Returns when done, refused or abandoned with a
// quantity of 0; a kind outside 0-4 does nothing. Ends the session (status 0) on a fatal
// event at the quantity prompt or at "Press [ENTER] to continue...".
void trade(int kind);

enum QuantityResult {
    QUANTITY_OK      =  0,
    QUANTITY_ILLEGAL = -1,   // below 0, above the maximum, or too large to hold
};
// Reads the answer to the quantity prompt: an empty line means `maximum`; otherwise the
// decimal number after optional blanks and an optional sign (no digits: 0).
int parse_quantity(const char *line, int32_t maximum, int32_t *quantity);

// "Brokers Report": $30 for a tip on one company. 1 when a report was shown, 0 when the
// player lacked the cash or declined. Draws one value from rand() per report.
int broker_report();

// The phrase (ending in "\r\n") that broker table 0-4 uses for a trend; trends outside 0-7
// use the nearest of them.
const char *broker_phrase(int table, int trend);

// The price-change report since the last visit; clears the crash and split counters of all
// twelve holdings. A fatal event at its prompt ends the session with status 1 (nothing saved).
void show_price_changes();

// Settles every margin call, selling other holdings when the cash falls short. Shows nothing
// and returns 0 when no call applies; otherwise 1 when the player was wiped out, else 0. A
// fatal event at its prompt ends the session with status 1 (nothing saved).
int margin_calls();
