/*
 * Checks the report of show_price_changes() as the exact bytes sent to the terminal, and the
 * player's counters after it. Most tests start from the four companies of set_up_market(), queue
 * the keys for the closing prompt, run the report and search the captured output. The counters
 * that choose a cell's text are cleared by the report itself, so a test has to set them up before
 * each run.
 */
#include "market/trading/trading_test_support.h"

#include "market/trading/trading.h"

namespace {

using namespace trading_test;

using PriceChanges = TradingSession;

// Returns an empty string when n is 0 or less.
std::string times(const std::string &part, int n) {
    std::string all;
    for (int i = 0; i < n; i++) all += part;
    return all;
}

// AAA: options crashed and a split; BBB: options -5, common +12, no preferred, bonds level;
// CCC: a split, preferred not traded; DDD: bonds crashed, a split.
void set_up_market() {
    list_company(0, "AAA");
    Company *b = list_company(1, "BBB");
    Company *c = list_company(2, "CCC");
    list_company(3, "DDD");
    player.holdings[0].crash_count[OPTIONS] = 1;
    player.holdings[0].split_count = 1;
    // With nothing issued the cell is a dash, so the last price of this kind can stay unset.
    b->total[PREFERRED] = 0;
    b->price[OPTIONS][0] = 5;
    b->price[COMMON][0] = 22;
    player.holdings[1].last_price[OPTIONS] = 10;
    player.holdings[1].last_price[COMMON] = 10;
    player.holdings[1].last_price[BONDS] = 10;
    // Hidden in the report: CCC also has a split, which show_cell() tests before the issue size.
    c->total[PREFERRED] = 0;
    player.holdings[2].split_count = 2;
    player.holdings[3].crash_count[BONDS] = 3;
    player.holdings[3].split_count = 1;
    // BBB is skipped to keep the last prices set above, which give 5 - 10 = -5, 22 - 10 = 12 and
    // 10 - 10 = 0.
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < KIND_COUNT; k++)
            if (i != 1) player.holdings[i].last_price[k] = 10;
}

TEST_F(PriceChanges, CellsShowCrashThenSplitThenDashThenDifference) {
    set_up_market();
    door_test_begin("\r");
    show_price_changes();
    const std::string out = door_test_output();
    // A cell is seven characters wide and CELL_ENDS adds the gap after it. The eight blanks
    // between CRASHED and SPLIT are therefore six of gap and two of padding inside "  SPLIT".
    const char *rows[] = {
        "\x1b[0m            AAA      CRASHED        SPLIT         SPLIT        SPLIT\r\n",
        "\x1b[0m            BBB        -5.00        12.00             -         0.00\r\n",
        "\x1b[0m            CCC        SPLIT        SPLIT         SPLIT        SPLIT\r\n",
        "\x1b[0m            DDD        SPLIT        SPLIT         SPLIT      CRASHED\r\n",
        // a company slot with no symbol and nothing issued
        "\x1b[0m" "            " "      " "      -" "      " "      -" "       " "      -" "      "
        "      -\r\n",
    };
    for (const char *row : rows) EXPECT_NE(std::string::npos, out.find(row)) << row;
    EXPECT_NE(std::string::npos,
              out.find("\x1b[1;37m                    PRICE CHANGES SINCE YOU WERE LAST ON\r\n\r\n"
                       "          Company     Options      Common       Preferred      Bonds\r\n"
                       "        ----------------------------------------------------------------\r\n"
                       "\x1b[0;37m\x1b[0m            AAA      "));
    EXPECT_NE(std::string::npos,
              out.find("\x1b[1;37m"
                       "        ----------------------------------------------------------------\r\n"
                       "\r\n                          Press [ENTER] to continue..."));
    // Red is a usable sign here because it is written only through set_colour(). The white codes
    // of the heading and the rules go out in every mode.
    EXPECT_EQ(std::string::npos, out.find("\x1b[0;31m"));   // no colour outside mode 2
}

// The colour code comes directly before its cell, and the gap after the cell keeps that colour. A
// dash is plain white, while an unchanged price is bright white.
TEST_F(PriceChanges, ColourFollowsTheCellInColourMode) {
    set_up_market();
    player.graphics_mode = 2;
    door_test_begin("\r");
    show_price_changes();
    const std::string out = door_test_output();
    EXPECT_NE(std::string::npos,
              out.find("\x1b[0m            AAA      \x1b[0;31mCRASHED      \x1b[1;32m  SPLIT       "));
    EXPECT_NE(std::string::npos,
              out.find("\x1b[0m            BBB      \x1b[0;31m  -5.00      \x1b[1;32m  12.00       "
                       "\x1b[0;37m      -      \x1b[1;37m   0.00\r\n"));
    EXPECT_NE(std::string::npos, out.find("\r\n\x1b[1;32m                          Press [ENTER]"));
}

TEST_F(PriceChanges, SymbolWithoutItsEndShowsThreeCharacters) {
    Company *c = list_company(0, "AAA");
    // The report prints the symbol with a precision of SYMBOL_SIZE - 1, so it stops after three
    // characters and needs no NUL. A plain %s would read on past the array.
    std::memcpy(c->symbol, "ABCD", SYMBOL_SIZE);   // a damaged record: no terminating NUL
    std::strcpy(c->name, "Zeta");
    door_test_begin("\r");
    show_price_changes();
    const std::string out = door_test_output();
    // The last price was not set for this company, so the whole current price of 10 shows as the
    // change.
    EXPECT_NE(std::string::npos, out.find("\x1b[0m            ABC        10.00"));
    EXPECT_EQ(std::string::npos, out.find("ABCD"));
    EXPECT_EQ(0, std::memcmp("ABCD", c->symbol, SYMBOL_SIZE));   // stored bytes kept
}

// One split_count serves all four cells of a row, so the report may clear it only after the whole
// row is written. last_price is not touched: it stays 10 although the price is now 5.
TEST_F(PriceChanges, CountersAreClearedOnceShown) {
    set_up_market();
    door_test_begin("\r");
    show_price_changes();
    for (int i = 0; i < COMPANY_COUNT; i++) {
        EXPECT_EQ(0, player.holdings[i].split_count) << i;
        for (int k = 0; k < KIND_COUNT; k++) EXPECT_EQ(0, player.holdings[i].crash_count[k]) << i;
    }
    EXPECT_EQ(10, player.holdings[1].last_price[OPTIONS]);   // compared again next time
}

TEST_F(PriceChanges, TypedTextAndPromptAreErased) {
    set_up_market();
    door_test_begin("abc\r");
    show_price_changes();
    const std::string out = door_test_output();
    // The 57 erasures are the 3 typed characters plus the 54 of REPORT_PROMPT_LENGTH. A change to
    // the prompt text or its indent has to change that constant as well.
    const std::string tail = "Press [ENTER] to continue...abc" + times("\b \b", 57);
    // With a shorter output the subtraction below would wrap and substr() would throw.
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(tail, out.substr(out.size() - tail.size()));
}

// finish_report_prompt() ends the session with status 1 here. The report runs in a child process,
// so the counters it clears there stay set in this one.
TEST_F(PriceChanges, HangUpAtThePromptEndsWithoutSaving) {
    set_up_market();
    EXPECT_EXIT(
        {
            door_test_begin("");
            show_price_changes();
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace
