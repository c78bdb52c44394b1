// The rules of one trade: what a player may do with a company's securities, and what doing it
// changes. Pure: each works on the company, the holding and the cash it is given, so the game
// and the league coordinator's replay of a board apply exactly the same arithmetic.
#pragma once

#include <cstdint>

#include "common/records.h"

enum TradeKind {
    TRADE_BUY = 0,
    TRADE_SELL = 1,
    TRADE_BUY_SHORT = 2,   // buy back shares sold short
    TRADE_SELL_SHORT = 3,
    TRADE_OPTION = 4,   // exercise options
};
constexpr int TRADE_KIND_COUNT = 5;

// Checks a transaction of `kind` on `security` (ignored for kinds 2-4, which work on common
// shares) against the company and the player's holding in it. Returns the refusal text
// ("Sorry, ...") or null when allowed, with *maximum set to the largest quantity allowed.
// The maximum is never below 0, and is 0 when the price per unit (price, deposit, conversion
// price) is 0. Changes nothing.
const char *trade_limit(int kind, int security, const Company *company, const Holding *holding,
                        int32_t cash, int32_t *maximum);

// Applies a checked quantity (0 <= quantity <= the maximum of trade_limit) to the cash, the
// holding and the company's available counts. Does not stamp `last_traded`, draws nothing.
void trade_apply(int kind, int security, Company *company, Holding *holding, int32_t *cash,
                 int32_t quantity);
