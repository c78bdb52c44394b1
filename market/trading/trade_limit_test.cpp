/*
 * Checks trade_limit(), which either returns a refusal text or sets the largest quantity a trade
 * may have. A table covers the refusals and bounds of each trade kind, starting from a company
 * with everything on offer and an empty holding. Separate tests cover values near the 32-bit
 * limit. The direct formula for buying back short shares is compared with a plain count down over
 * many random positions.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "market/trading/trading.h"

namespace {

// A company that trades every kind: 1000 units of each issued and available.
Company traded_company() {
    // With these figures the limit of half the issue is 500 units, and each $10 of cash buys one
    // unit.
    Company c;
    std::memset(&c, 0, sizeof c);
    std::strcpy(c.symbol, "TST");
    for (int k = 0; k < KIND_COUNT; k++) {
        c.total[k] = 1000;
        c.available[k] = 1000;
        c.price[k][0] = 10;
    }
    c.conversion_price = 10;
    return c;
}

Holding empty_holding() {
    Holding h;
    std::memset(&h, 0, sizeof h);
    return h;
}

// One table row: the trade, the changes to the starting records and the expected answer. A kind of
// -1 leaves that field of the company or holding as it was. The short position and the conversion
// price have no such marker and are written for every row, so a row that does not care about the
// conversion price must still give 10.
struct LimitCase {
    const char *what;
    int kind, security;
    int32_t cash;
    // changes from the traded company and the empty holding
    int price_kind;  int16_t price;      // price_kind -1: none
    int total_kind;  int32_t total;      // total_kind -1: none
    int avail_kind;  int32_t available;  // avail_kind -1: none
    int held_kind;   int32_t held;       // held_kind -1: none
    int32_t short_shares; int16_t short_price; int16_t conversion;
    // Compared as text, so the wording must match trade_limit.cpp exactly.
    const char *refusal;                 // null: allowed
    int32_t maximum;
};

// Copies of the texts in trade_limit.cpp, which are static there and cannot be reached from here.
const char *const NO_OPTIONS  = "Sorry, that company does not trade options!";
const char *const NO_COMMON   = "Sorry, that company does not trade common stock!";
const char *const NO_PREF     = "Sorry, that company does not trade preferred stock!";
const char *const NO_BONDS    = "Sorry, that company does not trade bonds!";

// Some rows depend on the order of the checks: "sell short: no common" also has 3 shares short,
// yet the missing issue is reported first. In "half the issue" the cap is 101 / 2 - 40 = 10; in
// "more than half held" it is 500 - 700 = -200, offered as 0. In "steep rise" 11 shares cost 11 *
// 100 - 16 * 10 = 940, which 1000 covers, while 12 would cost 1200 - 180 = 1020.
const LimitCase CASES[] = {
    // buy
    {"buy: cash bound", TRADE_BUY, COMMON, 100, COMMON, 7, -1, 0, -1, 0, -1, 0, 0, 0, 10, nullptr, 14},
    {"buy: price above cash", TRADE_BUY, BONDS, 99, BONDS, 100, -1, 0, -1, 0, -1, 0, 0, 0, 10, nullptr, 0},
    {"buy: half the issue", TRADE_BUY, PREFERRED, 100000, -1, 0, PREFERRED, 101, -1, 0, PREFERRED, 40, 0, 0, 10, nullptr, 10},
    {"buy: half already held", TRADE_BUY, COMMON, 100000, -1, 0, -1, 0, -1, 0, COMMON, 500, 0, 0, 10, nullptr, 0},
    {"buy: more than half held", TRADE_BUY, COMMON, 100000, -1, 0, -1, 0, -1, 0, COMMON, 700, 0, 0, 10, nullptr, 0},
    {"buy: available", TRADE_BUY, OPTIONS, 100000, -1, 0, -1, 0, OPTIONS, 5, -1, 0, 0, 0, 10, nullptr, 5},
    {"buy: price 0", TRADE_BUY, COMMON, 100000, COMMON, 0, -1, 0, -1, 0, -1, 0, 0, 0, 10, nullptr, 0},
    {"buy: cash below 0", TRADE_BUY, COMMON, -50, -1, 0, -1, 0, -1, 0, -1, 0, 0, 0, 10, nullptr, 0},
    {"buy: no options", TRADE_BUY, OPTIONS, 100, -1, 0, OPTIONS, 0, -1, 0, -1, 0, 0, 0, 10, NO_OPTIONS, 0},
    {"buy: no common", TRADE_BUY, COMMON, 100, -1, 0, COMMON, 0, -1, 0, -1, 0, 0, 0, 10, NO_COMMON, 0},
    {"buy: no preferred", TRADE_BUY, PREFERRED, 100, -1, 0, PREFERRED, 0, -1, 0, -1, 0, 0, 0, 10, NO_PREF, 0},
    {"buy: no bonds", TRADE_BUY, BONDS, 100, -1, 0, BONDS, 0, -1, 0, -1, 0, 0, 0, 10, NO_BONDS, 0},
    // sell
    {"sell: everything held", TRADE_SELL, PREFERRED, 0, -1, 0, -1, 0, -1, 0, PREFERRED, 25, 0, 0, 10, nullptr, 25},
    {"sell: kind not traded before not held", TRADE_SELL, BONDS, 0, -1, 0, BONDS, 0, -1, 0, -1, 0, 0, 0, 10, NO_BONDS, 0},
    {"sell: no options held", TRADE_SELL, OPTIONS, 0, -1, 0, -1, 0, -1, 0, -1, 0, 0, 0, 10, "Sorry, you do not currently hold any options!", 0},
    {"sell: no common held", TRADE_SELL, COMMON, 0, -1, 0, -1, 0, -1, 0, -1, 0, 0, 0, 10, "Sorry, you do not currently hold any common shares!", 0},
    {"sell: no preferred held", TRADE_SELL, PREFERRED, 0, -1, 0, -1, 0, -1, 0, -1, 0, 0, 0, 10, "Sorry, you do not currently hold any preferred stocks!", 0},
    {"sell: no bonds held", TRADE_SELL, BONDS, 0, -1, 0, -1, 0, -1, 0, -1, 0, 0, 0, 10, "Sorry, you do not currently hold any bonds!", 0},
    // buy back short
    {"buy back: no common before no short", TRADE_BUY_SHORT, OPTIONS, 0, -1, 0, COMMON, 0, -1, 0, -1, 0, 0, 0, 10, NO_COMMON, 0},
    {"buy back: nothing short", TRADE_BUY_SHORT, OPTIONS, 0, -1, 0, -1, 0, -1, 0, -1, 0, 0, 0, 10, "Sorry, you do not currently hold any short shares!", 0},
    {"buy back: after a fall, everything", TRADE_BUY_SHORT, COMMON, 0, COMMON, 30, -1, 0, -1, 0, -1, 0, 100, 50, 10, nullptr, 100},
    {"buy back: after a steep rise, what the cash covers", TRADE_BUY_SHORT, COMMON, 1000, COMMON, 100, -1, 0, -1, 0, -1, 0, 100, 10, 10, nullptr, 11},
    {"buy back: cash below 0 covers nothing", TRADE_BUY_SHORT, COMMON, -5, COMMON, 20, -1, 0, -1, 0, -1, 0, 10, 10, 10, nullptr, 0},
    // sell short
    {"sell short: already short", TRADE_SELL_SHORT, COMMON, 1000, -1, 0, -1, 0, -1, 0, -1, 0, 3, 10, 10, "Sorry, you already hold short shares!", 0},
    {"sell short: no common", TRADE_SELL_SHORT, COMMON, 1000, -1, 0, COMMON, 0, -1, 0, -1, 0, 3, 10, 10, NO_COMMON, 0},
    {"sell short: half-price deposit", TRADE_SELL_SHORT, COMMON, 100, COMMON, 21, -1, 0, -1, 0, -1, 0, 0, 0, 10, nullptr, 10},
    {"sell short: $1 share, deposit 0", TRADE_SELL_SHORT, COMMON, 100000, COMMON, 1, -1, 0, -1, 0, -1, 0, 0, 0, 10, nullptr, 0},
    {"sell short: none available", TRADE_SELL_SHORT, COMMON, 100000, -1, 0, -1, 0, COMMON, 0, -1, 0, 0, 0, 10, nullptr, 0},
    {"sell short: common held counts to half", TRADE_SELL_SHORT, COMMON, 100000, -1, 0, -1, 0, -1, 0, COMMON, 495, 0, 0, 10, nullptr, 5},
    // exercise options
    {"exercise: no common", TRADE_OPTION, COMMON, 1000, -1, 0, COMMON, 0, -1, 0, OPTIONS, 5, 0, 0, 10, NO_COMMON, 0},
    {"exercise: no options", TRADE_OPTION, COMMON, 1000, -1, 0, -1, 0, -1, 0, -1, 0, 0, 0, 10, "Sorry, you do not currently hold any options!", 0},
    {"exercise: cash at the conversion price", TRADE_OPTION, COMMON, 55, -1, 0, -1, 0, -1, 0, OPTIONS, 100, 0, 0, 10, nullptr, 5},
    {"exercise: conversion price 0", TRADE_OPTION, COMMON, 100000, -1, 0, -1, 0, -1, 0, OPTIONS, 100, 0, 0, 0, nullptr, 0},
    {"exercise: options held", TRADE_OPTION, COMMON, 100000, -1, 0, -1, 0, -1, 0, OPTIONS, 3, 0, 0, 10, nullptr, 3},
    {"exercise: common available", TRADE_OPTION, COMMON, 100000, -1, 0, -1, 0, COMMON, 2, OPTIONS, 100, 0, 0, 10, nullptr, 2},
    {"exercise: half the common issue", TRADE_OPTION, COMMON, 100000, -1, 0, COMMON, 20, -1, 0, OPTIONS, 100, 0, 0, 10, nullptr, 10},
};

TEST(TradeLimit, RefusalsAndMaximumsByKind) {
    for (const LimitCase &t : CASES) {
        // Built anew for each row, so that no change carries over into the next one.
        Company c = traded_company();
        Holding h = empty_holding();
        if (t.price_kind >= 0) c.price[t.price_kind][0] = t.price;
        if (t.total_kind >= 0) c.total[t.total_kind] = t.total;
        if (t.avail_kind >= 0) c.available[t.avail_kind] = t.available;
        if (t.held_kind >= 0) h.held[t.held_kind] = t.held;
        h.short_shares = t.short_shares;
        h.short_price = t.short_price;
        c.conversion_price = t.conversion;
        // A value trade_limit() cannot give, so a call that leaves the maximum unset does not pass
        // by chance.
        int32_t maximum = -99;
        const char *refusal = trade_limit(t.kind, t.security, &c, &h, t.cash, &maximum);
        if (t.refusal == nullptr) {
            // The streamed text is evaluated only when the check fails, so a null refusal is not
            // printed.
            EXPECT_EQ(nullptr, refusal) << t.what << ": " << refusal;
            EXPECT_EQ(t.maximum, maximum) << t.what;
        } else {
            // A failure here ends the whole test, so the rows after it are not run.
            ASSERT_NE(nullptr, refusal) << t.what;
            EXPECT_STREQ(t.refusal, refusal) << t.what;
        }
    }
}

// trade_limit() replaces the security with COMMON for anything but a plain buy or sale. The
// OPTIONS argument and the empty option issue therefore do not lead to a refusal, and the 4
// options held are the bound.
TEST(TradeLimit, ExerciseIsCommonShareCheckedEvenWithoutAnOptionIssue) {
    Company c = traded_company();
    Holding h = empty_holding();
    c.total[OPTIONS] = 0;
    h.held[OPTIONS] = 4;
    int32_t maximum = 0;
    EXPECT_EQ(nullptr, trade_limit(TRADE_OPTION, OPTIONS, &c, &h, 1000, &maximum));
    EXPECT_EQ(4, maximum);
}

TEST(TradeLimit, LargeIssuesAndCashDoNotOverflow) {
    Company c = traded_company();
    Holding h = empty_holding();
    c.total[COMMON] = INT32_MAX;
    c.available[COMMON] = INT32_MAX;
    c.price[COMMON][0] = 1;
    // Three below half the issue: INT32_MAX / 2 is 1073741823 and the holding is 1073741820. The
    // cash alone would buy 2147483647 shares at $1.
    h.held[COMMON] = INT32_MAX / 2 - 3;
    int32_t maximum = 0;
    EXPECT_EQ(nullptr, trade_limit(TRADE_BUY, COMMON, &c, &h, INT32_MAX, &maximum));
    EXPECT_EQ(3, maximum);   // m + H formed in 32 bits would wrap below half the issue
}

// The buy-back bound as a count down from the short position, for comparison.
int32_t counted_buy_back(int32_t cash, int32_t s, int16_t sp, int16_t cp) {
    // n is 64 bits wide, so the products are too. The half in n / 2 is cut off, which makes the
    // value rise and fall between odd and even counts.
    auto value = [&](int64_t n) { return (n + n / 2) * sp - n * cp; };
    // The whole position is tried first, as in buy_back_maximum().
    if (cash + value(s) >= 0) return s;
    // The first hit from above is the answer even though smaller counts may fail. With no cash, 3
    // shares short at 10 and a price of 14, 3 gives -2 and 2 gives +2, so the result is 2,
    // although 1 would give -4.
    for (int64_t n = s - 1; n >= 0; n--)
        if (cash + value(n) >= 0) return (int32_t)n;
    // Reached only with cash below 0, since buying back 0 shares costs nothing. trade_limit() also
    // ends at 0 there, by raising its -1.
    return 0;
}

// The ranges give 3 * sp - 2 * cp both signs, so both branches of buy_back_below() are used, and
// cash below 0 occurs as well. The fixed seed repeats the same positions with the same C library,
// so a failure can be run again.
TEST(TradeLimit, BuyBackMaximumIsTheLargestCoveredCount) {
    std::srand(12345);
    for (int i = 0; i < 20000; i++) {
        const int32_t cash = std::rand() % 4000 - 200;
        // At least 1, because a position of 0 is refused and has no maximum to compare.
        const int32_t s = std::rand() % 300 + 1;
        const int16_t sp = (int16_t)(std::rand() % 120);
        const int16_t cp = (int16_t)(std::rand() % 250);
        Company c = traded_company();
        Holding h = empty_holding();
        c.price[COMMON][0] = cp;
        h.short_shares = s;
        h.short_price = sp;
        int32_t maximum = -1;
        // Stops at the first mismatch and prints its four inputs, instead of reporting thousands
        // of them.
        ASSERT_EQ(nullptr, trade_limit(TRADE_BUY_SHORT, COMMON, &c, &h, cash, &maximum));
        ASSERT_EQ(counted_buy_back(cash, s, sp, cp), maximum)
            << "cash " << cash << " short " << s << " at " << sp << " now " << cp;
    }
}

// A count down from INT32_MAX would take about two billion steps to reach this answer. The formula
// finds it per parity: 1000000 / 63997 gives 15 pairs, or 30 shares, and (1000000 - 31999) / 63997
// also gives 15 pairs, or 31 shares with the odd one.
TEST(TradeLimit, BuyBackOfAHugePositionIsBoundedAtOnce) {
    Company c = traded_company();
    Holding h = empty_holding();
    c.price[COMMON][0] = 32000;
    h.short_shares = INT32_MAX;
    h.short_price = 1;
    int32_t maximum = -1;
    ASSERT_EQ(nullptr, trade_limit(TRADE_BUY_SHORT, COMMON, &c, &h, 1000000, &maximum));
    // each pair of shares costs 2 * 32000 - 3 = 63997, an odd one 31999 more
    EXPECT_EQ(31, maximum);
}

}  // namespace
