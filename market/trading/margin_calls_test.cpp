/*
 * Runs margin_calls() against the shared player and market records, then checks both the printed
 * report and the records left behind. The tests list companies, set prices and short positions,
 * queue the typed keys with door_test_begin() and read the screen text back with
 * door_test_output(). The keys have to be queued before the call, because a report that shows a
 * call stops at an Enter prompt. A result of 0 means the player can go on; 1 means that even
 * selling everything did not cover what was due.
 */
#include "market/trading/trading_test_support.h"

#include "market/trading/trading.h"

namespace {

using namespace trading_test;

using MarginCalls = TradingSession;

// Same text as REPORT_RULE, written out so that the expected output does not follow a change to
// that macro.
const char RULE[] = "        ----------------------------------------------------------------\r\n";

// A short price of 29 is called from 29 * 8 / 5 = 46, so 45 is the highest price without a call.
// The empty output shows that heading and prompt are left out too, not just the company row.
TEST_F(MarginCalls, NoCallShowsNothing) {
    Company *c = list_company(0, "AAA");
    c->price[COMMON][0] = 45;
    player.holdings[0].short_shares = 10;
    player.holdings[0].short_price = 29;   // called only at 46
    player.cash = 5;
    door_test_begin("\r");
    EXPECT_EQ(0, margin_calls());
    EXPECT_EQ("", door_test_output());
    EXPECT_EQ(10, player.holdings[0].short_shares);
    EXPECT_EQ(5, player.cash);
}

TEST_F(MarginCalls, CashAloneCoversTheCall) {
    Company *c = list_company(0, "AAA");
    // The price sits exactly on the limit for a short price of 50, so this also fixes that
    // reaching the limit is enough for a call.
    c->price[COMMON][0] = 70;              // 50 * 7 / 5
    player.holdings[0].short_shares = 10;
    player.holdings[0].short_price = 50;
    player.holdings[0].held[COMMON] = 4;
    player.cash = 1000;
    player.graphics_mode = 2;
    door_test_begin("\r");
    EXPECT_EQ(0, margin_calls());
    const std::string out = door_test_output();
    // Matched as one unbroken run, which fixes the order of heading, row, rule and prompt as well
    // as their text. The colour in front of the prompt belongs to graphics mode 2; the wipe-out
    // test below expects the same prompt without it.
    EXPECT_NE(std::string::npos,
              out.find(std::string("\x1b[1;37m                             NOTICE: MARGIN CALL\r\n\r\n"
                                   "                        Company     Shares Short      Cost\r\n") +
                       RULE + "\x1b[0;37m"
                       "                          AAA               10         700.00\r\n"
                       "\x1b[1;37m" + RULE + "\x1b[0;37m"
                       "\r\n\x1b[1;36;40m                          Press [ENTER] to continue..."));
    EXPECT_EQ(std::string::npos, out.find("Insufficient"));
    // The deposit of 10 * 50 / 2 = 250 comes back and the full cost of 10 * 70 = 700 is charged,
    // leaving 550. The short price itself is not credited, unlike a TRADE_BUY_SHORT in
    // trade_apply(), which would end at 1050.
    EXPECT_EQ(1000 + 250 - 700, player.cash);
    EXPECT_EQ(0, player.holdings[0].short_shares);
    EXPECT_EQ(4, player.holdings[0].held[COMMON]);
    EXPECT_EQ(1010, c->available[COMMON]);
}

// AAA needs 400 against 100 cash and a 100 deposit, so BBB is sold for the missing 200. FFF then
// adds 400 due and a 100 deposit, and the 300 from CCC closes the gap exactly. Meeting the amount
// to the dollar is enough, so DDD is left alone.
TEST_F(MarginCalls, ForcedSalesFollowEachCallUntilTheCashCoversWhatIsDue) {
    Company *a = list_company(0, "AAA");
    Company *b = list_company(1, "BBB");
    Company *c = list_company(2, "CCC");
    list_company(3, "DDD");
    Company *f = list_company(5, "FFF");
    a->price[COMMON][0] = 40;
    f->price[COMMON][0] = 40;
    b->price[BONDS][0] = 20;
    for (int i : {0, 5}) {
        player.holdings[i].short_shares = 10;   // deposit 100 back, cost 400
        player.holdings[i].short_price = 20;
    }
    player.holdings[1].held[COMMON] = 10;        // 100
    player.holdings[1].held[BONDS] = 5;          // 100
    player.holdings[2].held[PREFERRED] = 30;     // 300
    player.holdings[3].held[OPTIONS] = 10;       // never needed
    player.cash = 100;
    door_test_begin("\r");
    EXPECT_EQ(0, margin_calls());
    const std::string out = door_test_output();
    const size_t call_a = out.find("                          AAA               10         400.00\r\n");
    const size_t sale_b = out.find("        Insufficient Funds, selling holdings in BBB\r\n");
    const size_t call_f = out.find("                          FFF               10         400.00\r\n");
    const size_t sale_c = out.find("        Insufficient Funds, selling holdings in CCC\r\n");
    // These checks must come before the order checks: npos is the largest size_t, so a missing
    // later text would still satisfy EXPECT_LT.
    ASSERT_NE(std::string::npos, call_a);
    ASSERT_NE(std::string::npos, sale_b);
    ASSERT_NE(std::string::npos, call_f);
    ASSERT_NE(std::string::npos, sale_c);
    EXPECT_LT(call_a, sale_b);
    EXPECT_LT(sale_b, call_f);
    EXPECT_LT(call_f, sale_c);
    EXPECT_EQ(std::string::npos, out.find("holdings in DDD"));
    EXPECT_EQ(std::string::npos, out.find("wiped out"));
    EXPECT_EQ(0, player.cash);                   // 800 raised, 800 due, paid at the end
    EXPECT_EQ(10, player.holdings[3].held[OPTIONS]);
    EXPECT_EQ(0, player.holdings[1].held[COMMON]);
    EXPECT_EQ(0, player.holdings[1].held[BONDS]);
    EXPECT_EQ(0, player.holdings[2].held[PREFERRED]);
    EXPECT_EQ(1010, b->available[COMMON]);
    EXPECT_EQ(1005, b->available[BONDS]);
    EXPECT_EQ(1030, c->available[PREFERRED]);
    EXPECT_EQ(1010, a->available[COMMON]);
    EXPECT_EQ(1010, f->available[COMMON]);
}

// The deposit of 500 and the sales of 10 * 10 + 3 * 10 = 130 raise 630 against 5000 due.
TEST_F(MarginCalls, EverythingSoldAndStillShortWipesThePlayerOut) {
    Company *a = list_company(0, "AAA");
    Company *c = list_company(2, "CCC");
    a->price[COMMON][0] = 50;
    player.holdings[0].short_shares = 100;      // deposit 500 back, cost 5000
    player.holdings[0].short_price = 10;
    player.holdings[2].held[COMMON] = 10;
    player.holdings[2].held[OPTIONS] = 3;
    player.cash = 0;
    door_test_begin("\r");
    EXPECT_EQ(1, margin_calls());
    const std::string out = door_test_output();
    EXPECT_NE(std::string::npos, out.find("                          AAA              100        5000.00\r\n"
                                          "        Insufficient Funds, selling holdings in CCC\r\n"));
    EXPECT_NE(std::string::npos,
              out.find(std::string("\x1b[1;37m") + RULE +
                       "\x1b[0;37m        Insufficient Funds, you are wiped out\r\n\r\n"
                       "                          Press [ENTER] to continue..."));
    // Cash ends at 0, not at 630 - 5000 = -4370: the uncovered rest is not carried as a debt. The
    // 100 shares still go back to the company's available stock.
    EXPECT_EQ(0, player.cash);
    EXPECT_EQ(0, player.holdings[2].held[COMMON]);
    EXPECT_EQ(0, player.holdings[2].held[OPTIONS]);
    EXPECT_EQ(1010, c->available[COMMON]);
    EXPECT_EQ(1003, c->available[OPTIONS]);
    EXPECT_EQ(1100, a->available[COMMON]);
}

// One share short at 10 is called at 16, and the cash covers its cost of 50, so the run gets as
// far as the prompt. EXPECT_EXIT runs the block in a child process, which keeps the exit from
// ending the test program.
TEST_F(MarginCalls, HangUpAtThePromptEndsWithoutSaving) {
    Company *a = list_company(0, "AAA");
    a->price[COMMON][0] = 50;
    player.holdings[0].short_shares = 1;
    player.holdings[0].short_price = 10;
    player.cash = 100;
    EXPECT_EXIT(
        {
            door_test_begin("");
            margin_calls();
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace
