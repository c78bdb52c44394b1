/*
 * Checks margin_call_applies() and broker_phrase() by direct calls on values built in place, with
 * no session or terminal set up.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "market/trading/trading.h"

namespace {

// The cases come mostly in pairs, one dollar below the limit and exactly on it, so a change from
// "at least" to "more than" fails. The limits at the band edges are 30 * 7 / 5 = 42 and 80 * 6 / 5
// = 96.
TEST(MarginCallApplies, RiseAllowedDependsOnThePriceBand) {
    const struct { int32_t shares; int16_t short_price, price; int called; } cases[] = {
        {10, 29, 45, 0}, {10, 29, 46, 1},      // below 30: 60% (29 * 8 / 5 = 46)
        {10, 30, 41, 0}, {10, 30, 42, 1},      // 30 to 79: 40%
        {10, 79, 109, 0}, {10, 79, 110, 1},    // 79 * 7 / 5 = 110.6, truncated after multiplying
        {10, 80, 95, 0}, {10, 80, 96, 1},      // 80 and above: 20%
        {10, 4, 6, 1},                         // 4 * 8 / 5 = 6, where 4 / 5 * 8 would be 0
        {0, 29, 500, 0},                       // nothing short: never called
    };
    for (const auto &c : cases) {
        Company company;
        Holding holding;
        std::memset(&company, 0, sizeof company);
        std::memset(&holding, 0, sizeof holding);
        holding.short_shares = c.shares;
        holding.short_price = c.short_price;
        company.price[COMMON][0] = c.price;
        EXPECT_EQ(c.called, margin_call_applies(&company, &holding))
            << c.shares << " short at " << c.short_price << ", now " << c.price;
    }
}

// With 4 as first argument, 7, 8 and 9 must give the same phrase, while -1 must not end up with
// that phrase. The line end is part of the returned text.
TEST(BrokerPhrase, TrendsBeyondTheTablesUseTheLastColumn) {
    EXPECT_STREQ("heavily bought\r\n", broker_phrase(4, 7));
    EXPECT_STREQ("heavily bought\r\n", broker_phrase(4, 8));
    EXPECT_STREQ("heavily bought\r\n", broker_phrase(4, 9));
    EXPECT_STREQ("lightly sold\r\n", broker_phrase(0, 9));
    EXPECT_STREQ("heavily sold\r\n", broker_phrase(4, -1));
}

}  // namespace
