// Trades, the broker report and the start-of-session reports.
//
// All of these work on the session's one `player` record and the process's one `market`
// image in memory; nothing here touches a file. Money is whole dollars: products and sums
// are formed in 64 bits, and cash and unit counts are stored saturated to the int32 range.
#pragma once

#include <cstdint>

#include "common/records.h"

enum TradeKind {
    TRADE_BUY        = 0,
    TRADE_SELL       = 1,
    TRADE_BUY_SHORT  = 2,   // buy back shares sold short
    TRADE_SELL_SHORT = 3,
    TRADE_OPTION     = 4,   // exercise options
};
constexpr int TRADE_KIND_COUNT = 5;

// One transaction of the stock trading menu: company (and, for a buy or a sale, security
// kind) chosen by the player, checked, quantity asked, applied to `player` and `market`, the
// market table's counts rewritten in place. Returns when done, refused or abandoned with a
// quantity of 0; a kind outside 0-4 does nothing. Ends the session (status 0) on a fatal
// event at the quantity prompt or at "Press [ENTER] to continue...".
void trade(int kind);

// Checks a transaction of `kind` on `security` (ignored for kinds 2-4, which work on common
// shares) against the company and the player's holding in it. Returns the refusal text
// ("Sorry, ...") or null when allowed, with *maximum set to the largest quantity allowed.
// The maximum is never below 0, and is 0 when the price per unit (price, deposit, conversion
// price) is 0. Changes nothing.
const char *trade_limit(int kind, int security, const Company *company,
                        const Holding *holding, int32_t cash, int32_t *maximum);

// Applies a checked quantity (0 <= quantity <= the maximum of trade_limit) to the cash, the
// holding and the company's available counts. Does not stamp `last_traded`, draws nothing.
void trade_apply(int kind, int security, Company *company, Holding *holding, int32_t *cash,
                 int32_t quantity);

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

// 1 when the short position in the company has risen far enough for a margin call.
int margin_call_applies(const Company *company, const Holding *holding);

// Settles every margin call, selling other holdings when the cash falls short. Shows nothing
// and returns 0 when no call applies; otherwise 1 when the player was wiped out, else 0. A
// fatal event at its prompt ends the session with status 1 (nothing saved).
int margin_calls();
