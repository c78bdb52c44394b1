/*
 * Applies each kind of transaction to a small set of records in memory and checks cash, units held
 * and units available afterwards. trade_apply() does not check the quantity, so the tests pass
 * amounts that the records can bear, as trade_limit() ensures for a real trade.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "market/trading/trading.h"

namespace {

// Holds together the three things one trade_apply() call changes, so that a test can run several
// trades in a row on the same state.
struct Book {
    Company company;
    Holding holding;
    int32_t cash;
};

// The prices all differ, so using the price of the wrong kind changes the cash result. The common
// price is odd to make the rounding of the half-price deposit visible.
Book fresh_book() {
    Book b;
    std::memset(&b, 0, sizeof b);
    for (int k = 0; k < KIND_COUNT; k++) {
        b.company.total[k] = 1000;
        b.company.available[k] = 500;
        b.holding.held[k] = 20;
    }
    b.company.price[OPTIONS][0] = 3;
    b.company.price[COMMON][0] = 21;
    b.company.price[PREFERRED][0] = 40;
    b.company.price[BONDS][0] = 95;
    b.company.conversion_price = 17;
    b.cash = 2000;
    return b;
}

// Both trades run on one book: 7 * 40 = 280 leaves 1720, and selling 20 bonds at 95 brings it to
// 3620.
TEST(TradeApply, BuyAndSellMoveCashUnitsAndAvailable) {
    Book b = fresh_book();
    trade_apply(TRADE_BUY, PREFERRED, &b.company, &b.holding, &b.cash, 7);
    EXPECT_EQ(2000 - 7 * 40, b.cash);
    EXPECT_EQ(27, b.holding.held[PREFERRED]);
    EXPECT_EQ(493, b.company.available[PREFERRED]);
    EXPECT_EQ(20, b.holding.held[COMMON]);

    trade_apply(TRADE_SELL, BONDS, &b.company, &b.holding, &b.cash, 20);
    EXPECT_EQ(2000 - 7 * 40 + 20 * 95, b.cash);
    EXPECT_EQ(0, b.holding.held[BONDS]);
    EXPECT_EQ(520, b.company.available[BONDS]);
}

TEST(TradeApply, ShortSaleTakesHalfPriceDepositAndBuyBackSettlesOnTheShortPrice) {
    Book b = fresh_book();
    trade_apply(TRADE_SELL_SHORT, COMMON, &b.company, &b.holding, &b.cash, 3);
    EXPECT_EQ(2000 - 3 * (21 / 2), b.cash);   // 30: the deposit is halved per share first
    EXPECT_EQ(3, b.holding.short_shares);
    EXPECT_EQ(21, b.holding.short_price);
    EXPECT_EQ(497, b.company.available[COMMON]);
    // Shares sold short are counted apart from shares held, so the 20 held stay as they are.
    EXPECT_EQ(20, b.holding.held[COMMON]);

    b.company.price[COMMON][0] = 15;
    trade_apply(TRADE_BUY_SHORT, COMMON, &b.company, &b.holding, &b.cash, 1);
    // Buying back one share gives 10 of deposit and 21 - 15 = 6 of gain, so 1970 becomes 1986.
    EXPECT_EQ(1970 + 21 / 2 + 21 - 15, b.cash);
    EXPECT_EQ(2, b.holding.short_shares);
    EXPECT_EQ(21, b.holding.short_price);      // the rest stays short at the old price
    EXPECT_EQ(498, b.company.available[COMMON]);

    trade_apply(TRADE_BUY_SHORT, COMMON, &b.company, &b.holding, &b.cash, 2);
    EXPECT_EQ(1986 + (2 * 21) / 2 + 2 * 21 - 2 * 15, b.cash);
    EXPECT_EQ(0, b.holding.short_shares);
}

TEST(TradeApply, BuyBackRefundHalvesTheWholeDepositNotEachShare) {
    Book b = fresh_book();
    b.holding.short_shares = 3;
    b.holding.short_price = 11;
    // With the current price equal to the short price the gain is 0, which leaves the deposit as
    // the only change in cash.
    b.company.price[COMMON][0] = 11;
    trade_apply(TRADE_BUY_SHORT, COMMON, &b.company, &b.holding, &b.cash, 3);
    EXPECT_EQ(2000 + 33 / 2, b.cash);          // 16, where 3 * (11 / 2) would give 15
}

// The company takes back the 6 options and gives out 6 common shares, so its two available counts
// move in opposite directions. The charge is the conversion price of 17, not the common price of
// 21.
TEST(TradeApply, ExerciseTurnsOptionsIntoCommonShares) {
    Book b = fresh_book();
    trade_apply(TRADE_OPTION, COMMON, &b.company, &b.holding, &b.cash, 6);
    EXPECT_EQ(2000 - 6 * 17, b.cash);
    EXPECT_EQ(14, b.holding.held[OPTIONS]);
    EXPECT_EQ(26, b.holding.held[COMMON]);
    EXPECT_EQ(506, b.company.available[OPTIONS]);
    EXPECT_EQ(494, b.company.available[COMMON]);
}

TEST(TradeApply, HugeSaleSaturatesCashInsteadOfWrapping) {
    Book b = fresh_book();
    b.cash = 2000000000;
    b.holding.held[BONDS] = 1000000;
    b.company.price[BONDS][0] = 32767;
    b.company.available[BONDS] = INT32_MAX - 5;
    // The proceeds of 1000000 * 32767 do not fit in 32 bits, so the product must be formed in 64
    // bits before saturate_int32() cuts the sum. The count held still comes out exact.
    trade_apply(TRADE_SELL, BONDS, &b.company, &b.holding, &b.cash, 1000000);
    EXPECT_EQ(INT32_MAX, b.cash);
    EXPECT_EQ(INT32_MAX, b.company.available[BONDS]);
    EXPECT_EQ(0, b.holding.held[BONDS]);
}

}  // namespace
