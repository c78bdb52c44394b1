/*
 * Runs trade() from scripted keystrokes and checks both the text the caller would see and the
 * figures left behind. Each test lists a company, adjusts the global player and market, hands the
 * whole key string to door_test_begin, calls trade(), and only then reads the captured output.
 * Position checks on that output prove the order of prompts, redrawn counts and confirmation,
 * while the cash, holding and available counts prove the arithmetic. The keys must match the
 * prompts one for one, because a script that runs out at a prompt ends the session.
 */
#include "market/trading/trading_test_support.h"

#include "door/opendoor.h"
#include "market/trading/trading.h"

namespace {

using namespace trading_test;

using TradeFlow = TradingSession;

// Keys: Enter on the company the arrow starts on; "2" then Enter picks common stock.
const std::string PICK_COMPANY = "\r";
const std::string PICK_COMMON = "2\r";

TEST_F(TradeFlow, EnterBuysTheOfferedMaximum) {
    Company *c = list_company(3, "ABC");
    // At 7 a share, 100 in cash buys 100 / 7 = 14 shares with 2 left over, which is the maximum
    // the prompt must offer. The empty answer takes it, and the last Enter in the script is for
    // the pause after the confirmation.
    c->price[COMMON][0] = 7;
    current_company = 3;
    player.cash = 100;
    door_test_begin(PICK_COMPANY + PICK_COMMON + "\r" + "\r");
    trade(TRADE_BUY);
    const std::string out = door_test_output();
    EXPECT_NE(std::string::npos, out.find("\x1b[0m  Enter quantity to trade (0-[14]): "));
    EXPECT_NE(std::string::npos, out.find("  Transaction complete..."));
    EXPECT_EQ(100 - 14 * 7, player.cash);
    EXPECT_EQ(14, player.holdings[3].held[COMMON]);
    EXPECT_EQ(1000 - 14, c->available[COMMON]);
    EXPECT_STREQ("Mar 05 2024", player.last_traded);
}

TEST_F(TradeFlow, ZeroQuantityChangesNothingAndDoesNotCountAsTraded) {
    Company *c = list_company(0, "ABC");
    // One bond costs 500 and the cash is 499, so the maximum is 0 and the empty answer means a
    // quantity of 0. That path must leave last_traded at the value SetUp gave it.
    c->price[BONDS][0] = 500;
    player.cash = 499;
    door_test_begin(PICK_COMPANY + "1\r" + "\r");   // "1" jumps to the last kind, bonds
    trade(TRADE_BUY);
    const std::string out = door_test_output();
    EXPECT_NE(std::string::npos, out.find("Enter quantity to trade (0-[0]): "));
    EXPECT_EQ(std::string::npos, out.find("Transaction complete"));
    EXPECT_EQ(499, player.cash);
    EXPECT_EQ(0, player.holdings[0].held[BONDS]);
    EXPECT_EQ(1000, c->available[BONDS]);
    EXPECT_STREQ("Jan 01 1900", player.last_traded);
}

TEST_F(TradeFlow, IllegalQuantitiesAskAgain) {
    list_company(0, "ABC");
    player.cash = 1000;
    player.holdings[0].held[COMMON] = 20;
    // Against a maximum of 20, 21 is too many, 4294967297 (2^32 + 1) must not wrap to 1, and -3 is
    // below zero. The fourth answer, 3x, reads as 3, hence three refusals but four prompts, and
    // the sale brings in 3 * 10.
    door_test_begin(PICK_COMPANY + PICK_COMMON + "21\r" + "4294967297\r" + "-3\r" + "3x\r" + "\r");
    trade(TRADE_SELL);
    const std::string out = door_test_output();
    EXPECT_EQ(3u, count_of(out, "Sorry, that is not a legal quantity\x07"));
    EXPECT_EQ(4u, count_of(out, "Enter quantity to trade (0-[20]): "));
    EXPECT_EQ(17, player.holdings[0].held[COMMON]);
    EXPECT_EQ(1030, player.cash);
}

TEST_F(TradeFlow, RefusalShowsItsMessageAndAsksNothing) {
    // Only the plain sale asks for a security kind, so only its script has a second selection. No
    // script has keys beyond the selections: a refusal has to return without waiting for another
    // answer.
    const struct { int kind; const char *keys; const char *message; } cases[] = {
        {TRADE_SELL, "\r2\r", "Sorry, you do not currently hold any common shares!"},
        {TRADE_BUY_SHORT, "\r", "Sorry, you do not currently hold any short shares!"},
        {TRADE_OPTION, "\r", "Sorry, you do not currently hold any options!"},
    };
    // The passes share one player and market without a reset, which works because the holdings
    // start at zero and a refusal changes nothing.
    for (const auto &t : cases) {
        list_company(0, "ABC");
        player.cash = 1000;
        door_test_begin(t.keys);
        trade(t.kind);
        const std::string out = door_test_output();
        EXPECT_NE(std::string::npos, out.find(std::string("\x1b[0m  ") + t.message + "\x07"))
            << t.message;
        EXPECT_EQ(std::string::npos, out.find("Enter quantity")) << t.message;
        EXPECT_EQ(1000, player.cash) << t.message;
        EXPECT_EQ(0, short_column) << t.message;
        // Each pass opens its own door session, so it is closed here before the next begins;
        // TearDown closes again after the last one.
        door_test_end();
    }
}

TEST_F(TradeFlow, ShortSaleShowsTheShortColumnOnlyDuringTheTransaction) {
    Company *c = list_company(2, "SHO");
    // The deposit is half the price in whole dollars, 21 / 2 = 10, so 100 in cash allows 10
    // shares. The odd price shows the rounding: four shares take 40 from the cash, while
    // short_price keeps the full 21.
    c->price[COMMON][0] = 21;
    current_company = 2;
    player.cash = 100;
    player.graphics_mode = 2;
    door_test_begin(PICK_COMPANY + "4\r" + "\r");
    trade(TRADE_SELL_SHORT);
    const std::string out = door_test_output();
    const size_t header = out.find("Shares Short");
    const size_t prompt = out.find("Enter quantity to trade (0-[10]): ");
    const size_t green_count = out.find("\x1b[0;32m");
    const size_t done = out.find("  Transaction complete...");
    // Searching from the end finds the last heading drawn, which must come after the confirmation
    // to show that the common column was put back.
    const size_t common_header = out.rfind("Common");
    ASSERT_NE(std::string::npos, header);
    ASSERT_NE(std::string::npos, prompt);
    ASSERT_NE(std::string::npos, done);
    EXPECT_LT(header, prompt);
    // the new short count is written green, after the answer and before the confirmation
    const size_t count = out.find("        4", prompt);
    ASSERT_NE(std::string::npos, count);
    // The backward search takes the nearest green escape before the count. If there were none it
    // would give npos, the largest size_t, and this comparison would fail.
    EXPECT_LT(out.rfind("\x1b[0;32m", count), count);
    EXPECT_GT(out.rfind("\x1b[0;32m", count), prompt);
    EXPECT_LT(count, done);
    EXPECT_NE(std::string::npos, green_count);
    EXPECT_GT(common_header, done);
    EXPECT_EQ(0, short_column);
    EXPECT_EQ(4, player.holdings[2].short_shares);
    EXPECT_EQ(21, player.holdings[2].short_price);
    EXPECT_EQ(100 - 4 * 10, player.cash);
    EXPECT_EQ(996, c->available[COMMON]);
}

TEST_F(TradeFlow, ShortCountIsBoldWithoutColour) {
    Company *c = list_company(0, "SHO");
    c->price[COMMON][0] = 8;
    player.holdings[0].short_shares = 6;
    player.holdings[0].short_price = 10;
    player.graphics_mode = 1;
    // Buying back is bounded by the shares held short, not by cash, so all 6 are offered to a
    // player with nothing.
    player.cash = 0;
    door_test_begin(PICK_COMPANY + "2\r" + "\r");
    trade(TRADE_BUY_SHORT);
    const std::string out = door_test_output();
    EXPECT_NE(std::string::npos, out.find("Enter quantity to trade (0-[6]): "));
    // The search starts at the prompt so that only a count written after the answer can match.
    const size_t count = out.find("        4", out.find("Enter quantity"));
    ASSERT_NE(std::string::npos, count);
    const size_t bold = out.rfind("\x1b[1m", count);
    ASSERT_NE(std::string::npos, bold);
    EXPECT_GT(bold, out.find("Enter quantity"));
    EXPECT_EQ(std::string::npos, out.find("\x1b[0;32m"));
    EXPECT_EQ(4, player.holdings[0].short_shares);
    EXPECT_EQ(10, player.holdings[0].short_price);
    // Two shares return their deposit of 2 * 10 / 2 = 10, plus the 20 they were sold for, less the
    // 16 they cost now, leaving 14.
    EXPECT_EQ((2 * 10) / 2 + 2 * 10 - 2 * 8, player.cash);
}

TEST_F(TradeFlow, ExerciseRewritesTheOptionsCountThenTheCommonCount) {
    Company *c = list_company(0, "OPT");
    // Cash is the limit here: 50 / 5 = 10 of the 123 options can be exercised. Ten options go back
    // to the available pool (1010) and ten common shares leave it (990).
    c->conversion_price = 5;
    player.holdings[0].held[OPTIONS] = 123;
    player.holdings[0].held[COMMON] = 40;
    player.cash = 50;
    door_test_begin(PICK_COMPANY + "\r" + "\r");
    trade(TRADE_OPTION);
    const std::string out = door_test_output();
    const size_t prompt = out.find("Enter quantity to trade (0-[10]): ");
    ASSERT_NE(std::string::npos, prompt);
    const size_t options = out.find("      113", prompt);
    const size_t common = out.find("       50", prompt);
    ASSERT_NE(std::string::npos, options);
    ASSERT_NE(std::string::npos, common);
    EXPECT_LT(options, common);
    EXPECT_EQ(0, player.cash);
    EXPECT_EQ(113, player.holdings[0].held[OPTIONS]);
    EXPECT_EQ(50, player.holdings[0].held[COMMON]);
    EXPECT_EQ(1010, c->available[OPTIONS]);
    EXPECT_EQ(990, c->available[COMMON]);
}

TEST_F(TradeFlow, FiveMinuteWarningAtThePromptAbandonsTheTrade) {
    list_company(0, "ABC");
    // At 10 a share the maximum is 100, so 5000 is refused. The following 5 would be legal, so
    // only the warning can keep this trade from completing.
    player.cash = 1000;
    // Five minutes left at the start: the warning falls due once the refusal's pause has
    // let time pass, and interrupts the second answer.
    door_test_begin(PICK_COMPANY + PICK_COMMON + "5000\r" + "5\r");
    od_control.time_left = 5;
    trade(TRADE_BUY);
    const std::string out = door_test_output();
    const size_t refusal = out.find("Sorry, that is not a legal quantity");
    const size_t warning = out.find("WARNING - LESS THAN 5 MINUTES OF GAME TIME LEFT!!!");
    ASSERT_NE(std::string::npos, refusal);
    ASSERT_NE(std::string::npos, warning);
    EXPECT_LT(refusal, warning);
    EXPECT_EQ(std::string::npos, out.find("Transaction complete"));
    EXPECT_EQ(1000, player.cash);
    EXPECT_EQ(0, player.holdings[0].held[COMMON]);
    EXPECT_STREQ("Jan 01 1900", player.last_traded);
}

TEST_F(TradeFlow, HangUpAtThePromptEndsAPlayedSession) {
    list_company(0, "ABC");
    player.cash = 1000;
    // The keys stop before the quantity, so trade() ends the process. The death test runs that in
    // a child process, leaving the test program alive to check for status 0.
    EXPECT_EXIT(
        {
            door_test_begin(PICK_COMPANY + PICK_COMMON);
            trade(TRADE_BUY);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
