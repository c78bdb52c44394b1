// The editor's field entries at the prompt line: prompts, refusals, stores and the redraw of
// the new value in place.
#include "door/opendoor.h"
#include "market/editor/editor.h"
#include "market/editor/editor_test_support.h"
#include "market/editor/field_entry.h"

namespace {

using FieldEntry = EditorTest;

// These indexes rely on the kinds and figures of the built-in market. The tests also expect its
// numbers, such as a common price of 145 for IGM and 23 for CCC, so a change to that data shows up
// here.
constexpr int IGM = 0;   // trades common and preferred only
constexpr int SBG = 4;   // trades bonds only
constexpr int CCC = 6;   // trades options, common and preferred

TEST_F(FieldEntry, AHoldingOfAKindTheCompanyDoesNotTradeIsRefusedWithoutAPrompt) {
    const struct { int company; int kind; const char *message; } cases[] = {
        {IGM, OPTIONS, "Error - That company does not offer options!"},
        {SBG, COMMON, "Error - That company does not offer common stock!"},
        {SBG, PREFERRED, "Error - That company does not offer preferred stock!"},
        {IGM, BONDS, "Error - That company does not offer bonds!"},
    };
    for (const auto &c : cases) {
        edit_player = Player{};
        // The typed 5 is bait: if the entry did ask, 5 would be stored and the zero check on the
        // holding would fail.
        begin("5\r");
        EXPECT_EQ(0, edit_player_holding(c.kind, c.company)) << c.message;
        EXPECT_EQ(0, edit_player.holdings[c.company].held[c.kind]) << c.message;
        EXPECT_EQ("  " + std::string(c.message), screen().row(23));
        EXPECT_EQ(std::string::npos, door_test_output().find("Enter new")) << c.message;
        door_test_end();
    }
}

TEST_F(FieldEntry, GivingAKindATotalLetsPlayersHoldIt) {
    // The first six answers go to the options prompts, 500 for the total and five empty ones. The
    // 25 is then left for the holding, which would have been refused while the total was 0.
    begin("500\r\r\r\r\r\r" "25\r");
    EXPECT_EQ(1, edit_company_stock(OPTIONS, IGM));
    EXPECT_EQ(500, market.companies[IGM].total[OPTIONS]);
    EXPECT_EQ(1, edit_player_holding(OPTIONS, IGM));
    EXPECT_EQ(25, edit_player.holdings[IGM].held[OPTIONS]);
}

TEST_F(FieldEntry, AnEmptyAnswerChangesNothingAndShowsNothing) {
    const Company before = market.companies[CCC];
    begin("\r\r\r\r\r\r");
    EXPECT_EQ(0, edit_company_stock(COMMON, CCC));
    // Comparing the whole record also catches a store into a field that the common prompts should
    // not reach.
    EXPECT_EQ(0, std::memcmp(&before, &market.companies[CCC], sizeof before));
    std::string out = door_test_output();
    EXPECT_EQ(std::string::npos, out.find("Error")) << out;
    // The refusal messages end in a bell character, so its absence is a second sign that nothing
    // was refused.
    EXPECT_EQ(std::string::npos, out.find('\x07'));
    // The trend is the last of the six prompts; finding it shows that empty answers do not end the
    // sequence early.
    EXPECT_NE(std::string::npos, out.find("Enter new common trend (0=bear - 9=bull): "));
}

TEST_F(FieldEntry, ARefusedAnswerShowsThePromptsMessageAndTheNextPromptFollows) {
    Company &c = market.companies[CCC];
    // A marker in the price history, there to show that storing a current price does not shift or
    // overwrite older ones.
    c.price[COMMON][3] = 44;
    // In prompt order: total -1 is below 0, available 70000 fits a count, price 40000 is above
    // 32767, initial price 32767 is the largest accepted, split price x parses as 0, and trend 10
    // is above 9. Three are stored and three refused.
    begin("-1\r" "70000\r" "40000\r" "32767\r" "x\r" "10\r");
    EXPECT_EQ(1, edit_company_stock(COMMON, CCC));
    EXPECT_EQ(100000, c.total[COMMON]);            // -1 refused
    EXPECT_EQ(70000, c.available[COMMON]);         // may exceed nothing: no comparison
    EXPECT_EQ(23, c.price[COMMON][0]);             // 40000 does not fit a price
    EXPECT_EQ(44, c.price[COMMON][3]);             // the history stays
    EXPECT_EQ(32767, c.initial_price[COMMON]);
    EXPECT_EQ(0, c.split_price);                   // letters mean 0
    std::string out = door_test_output();
    size_t quantity = out.find("Error - Illegal common stock quantity!\x07");
    size_t price = out.find("Error - Illegal common shares price!\x07");
    size_t trend = out.find("Error - Trend must be between 0 and 9!\x07");
    ASSERT_NE(std::string::npos, quantity);
    ASSERT_NE(std::string::npos, price);
    ASSERT_NE(std::string::npos, trend);
    // Positions in the output prove the order: each message was sent before the following prompt.
    EXPECT_LT(quantity, out.find("Enter new available shares count: "));
    EXPECT_LT(price, out.find("Enter new common shares initial price: "));
}

TEST_F(FieldEntry, CountsAndPricesOutsideTheirFieldsAreRefused) {
    // The values sit at the 32-bit edge. 4294967296 is 2 to the power 32, whose low 32 bits are
    // all 0, so narrowing it before the range check would store 0 in place of the expected 999.
    const struct { const char *keys; int32_t cash; int16_t short_price; } cases[] = {
        {"2147483647\r", INT32_MAX, 0},
        {"2147483648\r", 999, 0},
        {"4294967296\r", 999, 0},
    };
    for (const auto &c : cases) {
        edit_player = Player{};
        edit_player.cash = 999;
        begin(c.keys);
        edit_player_money();
        EXPECT_EQ(c.cash, edit_player.cash) << c.keys;
        door_test_end();
    }
    // Two empty answers pass over the share counts to reach the short price, where 32768 is one
    // more than 16 bits can hold.
    begin("\r\r" "32768\r");
    EXPECT_EQ(0, edit_player_holding(COMMON, IGM));
    EXPECT_NE(std::string::npos, door_test_output().find("Error - Illegal short shares price!"));
}

TEST_F(FieldEntry, TheCommonHoldingAsksAllThreeEvenAfterARefusal) {
    // The share count is skipped, -5 is refused and 40 is stored, so a single success out of three
    // makes the result 1.
    begin("\r" "-5\r" "40\r");
    EXPECT_EQ(1, edit_player_holding(COMMON, IGM));
    const Holding &h = edit_player.holdings[IGM];
    EXPECT_EQ(0, h.held[COMMON]);
    EXPECT_EQ(0, h.short_shares);
    EXPECT_EQ(40, h.short_price);
    std::string out = door_test_output();
    EXPECT_NE(std::string::npos, out.find("Error - Illegal short stock quantity!"));
    // The 36 columns are the entire common line: 7 and 8 for count and price, the same again for
    // the short shares, and three gaps of 2.
    EXPECT_EQ("      0  $ 145.00        0  $  40.00", screen().text_at(21, 7, 36));
}

TEST_F(FieldEntry, TheTrendAndTheSmallRangesTakeOnlyTheirValues) {
    // Set to a known value because the prompt quotes it.
    market.general_trend = 4;
    begin("10\r" "9\r");
    EXPECT_EQ(0, edit_general_trend());
    EXPECT_NE(std::string::npos,
              door_test_output().find("Current trend is 4, Enter new general trend (0=bear - 9=bull): "));
    EXPECT_NE(std::string::npos, door_test_output().find("Error - Trend must be between 0 and 9!"));
    EXPECT_EQ(1, edit_general_trend());
    EXPECT_EQ(9, market.general_trend);
    door_test_end();

    // A refused answer leaves the starting 1 in place, while 2 and 0 replace it. The letter q
    // counts as 0 and is stored, so it gives the same result as typing 0.
    const struct { const char *keys; int stored; int16_t mode; int16_t type; } cases[] = {
        {"3\r", 0, 1, 1}, {"-1\r", 0, 1, 1}, {"2\r", 1, 2, 2}, {"0\r", 1, 0, 0}, {"q\r", 1, 0, 0},
    };
    for (const auto &c : cases) {
        edit_player.graphics_mode = 1;
        market.companies[IGM].company_type = 1;
        // The keys are doubled because each case answers two prompts, the graphics mode and then
        // the company type.
        begin(std::string(c.keys) + c.keys);
        EXPECT_EQ(c.stored, edit_player_graphics_mode()) << c.keys;
        EXPECT_EQ(c.stored, edit_company_type(IGM)) << c.keys;
        EXPECT_EQ(c.mode, edit_player.graphics_mode) << c.keys;
        EXPECT_EQ(c.type, market.companies[IGM].company_type) << c.keys;
        door_test_end();
    }
}

TEST_F(FieldEntry, ChangesAreRedrawnInPlace) {
    // The old name and amount are longer than the new ones, so leftover characters would show if
    // the redraw did not blank them.
    std::strcpy(edit_player.name, "OLD NAME WITH MANY LETTERS");
    edit_player.cash = 123456789;
    // Eight answers for the eight entries called below, in the same order. The row of x is
    // accepted as a date because it has 11 characters.
    begin("newbie\r" "Mar 05 2005\r" "xxxxxxxxxxx\r" "2\r" "5000\r" "Acme\r" "a c\r" "2\r");
    edit_player_name();
    edit_player_last_played();
    edit_player_last_traded();
    edit_player_graphics_mode();
    edit_player_money();
    const kit::Screen &s = screen();
    EXPECT_EQ("NEWBIE" + std::string(25, ' '), s.text_at(22, 2, 31));
    EXPECT_EQ("Mar 05 2005", s.text_at(22, 3, 11));
    EXPECT_EQ("xxxxxxxxxxx", s.text_at(22, 4, 11));
    EXPECT_EQ("2", s.text_at(21, 12, 1));
    EXPECT_EQ("$5000.00" + std::string(10, ' '), s.text_at(21, 11, 18));
    EXPECT_STREQ("NEWBIE                         ", edit_player.name);

    edit_company_name(IGM);
    edit_company_symbol(IGM);
    edit_company_type(IGM);
    // screen() replays all output into one shared object, so s and t refer to the same screen. The
    // player checks must stay above this call, because the company name overwrites row 2.
    const kit::Screen &t = screen();
    EXPECT_EQ("Acme" + std::string(27, ' '), t.text_at(21, 2, 31));
    EXPECT_EQ("A C", t.text_at(21, 3, 3));
    EXPECT_EQ("Blue Chip  ", t.text_at(21, 4, 11));
    EXPECT_STREQ("Acme                           ", market.companies[IGM].name);
    EXPECT_STREQ("A C", market.companies[IGM].symbol);
}

TEST_F(FieldEntry, AStockEntryRedrawsItsLineAndItsPrice) {
    // Each group holds six answers: one for options, one for bonds, and an empty one for common
    // stock. The fifth answer is the conversion price 5 for options and the guaranteed value 11
    // for bonds.
    begin("1\r2\r3\r4\r5\r6\r" "7\r8\r9\r10\r11\r7\r" "\r\r\r\r\r\r");
    Company &c = market.companies[CCC];
    edit_company_stock(OPTIONS, CCC);
    edit_company_stock(BONDS, CCC);
    EXPECT_EQ(0, edit_company_stock(COMMON, CCC));
    const kit::Screen &s = screen();
    EXPECT_EQ("      1        2  $   3.00  $   4.00            6 - Mixed", s.text_at(21, 6, 57));
    EXPECT_EQ("$   5.00", s.text_at(30, 11, 8));
    EXPECT_EQ("      7        8  $   9.00  $  10.00            7 - Bull ", s.text_at(21, 9, 57));
    EXPECT_EQ("$  11.00", s.text_at(30, 12, 8));
    EXPECT_EQ(5, c.conversion_price);
    EXPECT_EQ(11, c.bond_value);
    EXPECT_EQ(7, c.trend[BONDS]);
    door_test_end();

    // Four empty answers keep the counts and prices, then 88 is the split price and 9 the trend.
    // The redrawn line must still show the untouched 100000 and 23.
    begin("\r\r\r\r88\r9\r");
    edit_company_stock(COMMON, CCC);
    EXPECT_EQ(" 100000   100000  $  23.00  $  23.00  $  88.00  9 - Bull ", screen().text_at(21, 7, 57));
}

// A warning that arrives while a prompt waits answers that prompt only.
TEST_F(FieldEntry, AFiveMinuteWarningLeavesThatValueAndTheNextPromptFollows) {
    // There are four answers for five prompts, since the warning uses up the first. The total
    // stays 1000, 50 goes to the available count and 9 to the price, and the last two prompts get
    // empty answers.
    begin("50\r9\r\r\r");
    od_control.time_left = 4;
    EXPECT_EQ(1, edit_company_stock(PREFERRED, CCC));
    const Company &c = market.companies[CCC];
    EXPECT_EQ(1000, c.total[PREFERRED]);
    EXPECT_EQ(50, c.available[PREFERRED]);
    EXPECT_EQ(9, c.price[PREFERRED][0]);
    EXPECT_NE(std::string::npos,
              door_test_output().find("WARNING - LESS THAN 5 MINUTES OF GAME TIME LEFT!!!"));
}

using FieldEntryDeath = EditorTest;

TEST_F(FieldEntryDeath, AHangUpAtAPromptEndsTheSession) {
    // In this style the child process runs the test program afresh instead of continuing from a
    // fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    market_loaded = 0;
    player_loaded = 0;
    EXPECT_SESSION_ENDS(
        {
            begin("");
            edit_player_name();
        },
        "ERROR - NO CARRIER, TERMINATING GAME!!!");
}

}  // namespace
