/*
 * Plays the broker report through a simulated session and checks the screen text, the fee and the
 * wording of the tip. Each test lists a company, sets the player's cash and scripts the answers
 * before it calls broker_report. Where the tip's wording matters, the random generator is seeded
 * so that the first draw lands in a chosen range, which fixes the vocabulary used. That works only
 * as long as nothing else draws a random number between the seeding and the tip.
 */
#include "market/trading/trading_test_support.h"

#include "market/trading/trading.h"

namespace {

using namespace trading_test;

using BrokerReport = TradingSession;

// A seed whose first draw, reduced to 0-127, falls in [low, high].
unsigned seed_drawing(int low, int high) {
    // Tries seeds upward until one fits, so the range must lie within 0-127 or the search does not
    // end. The search has already used up the matching draw, so callers pass the result to srand
    // again.
    for (unsigned seed = 1;; seed++) {
        std::srand(seed);
        const int draw = std::rand() & 127;
        if (draw >= low && draw <= high) return seed;
    }
}

TEST_F(BrokerReport, TwentyNineDollarsAreRefused) {
    list_company(0, "ABC");
    // One dollar below the fee. The cash is checked before the yes/no question, so no answer is
    // scripted.
    player.cash = 29;
    door_test_begin("");
    EXPECT_EQ(0, broker_report());
    EXPECT_NE(std::string::npos,
              door_test_output().find("Sorry, insufficient funds for broker report!\x07"));
    EXPECT_EQ(29, player.cash);
}

TEST_F(BrokerReport, DecliningCostsNothing) {
    list_company(0, "ABC");
    player.cash = 500;
    door_test_begin("no\r");
    EXPECT_EQ(0, broker_report());
    EXPECT_NE(std::string::npos, door_test_output().find("Spend $30 on brokers report ([Y]/N): "));
    EXPECT_EQ(500, player.cash);
}

TEST_F(BrokerReport, EnterBuysAndTheFeeIsPaidEvenWithoutInformation) {
    list_company(4, "ABC");
    std::strcpy(market.companies[4].name, "Abacus Computing");
    current_company = 4;
    // Exactly the fee, which is enough because only less than 30 is refused; the cash ends at 0.
    player.cash = 30;
    std::srand(seed_drawing(40, 127));
    // The three Enters take the default Yes, keep company 4 as the choice and end the final wait.
    door_test_begin("\r\r\r");
    EXPECT_EQ(1, broker_report());
    const std::string out = door_test_output();
    EXPECT_NE(std::string::npos, out.find("  Brokers Report on Abacus Computing...\r\n"));
    EXPECT_NE(std::string::npos, out.find("  No information available\r\n"));
    EXPECT_EQ(std::string::npos, out.find("expected to be"));
    EXPECT_EQ(0, player.cash);
    EXPECT_EQ(4, current_company);
}

TEST_F(BrokerReport, NameFillingItsWholeFieldShowsThirtyOneCharacters) {
    Company *c = list_company(0, "ABC");
    std::memset(c->name, 'N', NAME_SIZE);            // a damaged record: no terminating NUL
    // This text would show up in the output if printing ran on from the name into the history. No
    // seed is needed, since the heading is printed whatever is drawn.
    std::strcpy(c->history[0], "History");
    player.cash = 100;
    door_test_begin("\r\r\r");
    EXPECT_EQ(1, broker_report());
    const std::string out = door_test_output();
    EXPECT_NE(std::string::npos,
              out.find("  Brokers Report on " + std::string(NAME_SIZE - 1, 'N') + "...\r\n"));
    EXPECT_EQ(std::string::npos, out.find("History"));
}

TEST_F(BrokerReport, TipNamesEachTradedKindInTheDrawnVocabulary) {
    // One row per vocabulary, with the draws that pick it and the phrases expected for trends 1, 9
    // and 0. In the first row trend 9 is read as 7 and gives "lightly sold".
    const struct { int low, high; const char *options, *common, *bonds; } tables[] = {
        {0, 2, "unchanged", "lightly sold", "heavily bought"},
        {3, 5, "moderately bought", "unchanged", "unchanged"},
        {6, 17, "sold", "bought", "sold"},
        {18, 31, "traded moderately", "traded heavily", "traded heavily"},
        {32, 39, "moderately sold", "heavily bought", "heavily sold"},
    };
    for (const auto &t : tables) {
        Company *c = list_company(0, "ABC");
        c->total[PREFERRED] = 0;          // not traded: no preferred line
        c->trend[OPTIONS] = 1;
        c->trend[COMMON] = 9;             // above the tables: read as 7
        c->trend[BONDS] = 0;
        player.cash = 100;
        std::srand(seed_drawing(t.low, t.high));
        door_test_begin("\r\r\r");
        EXPECT_EQ(1, broker_report());
        const std::string out = door_test_output();
        EXPECT_NE(std::string::npos,
                  out.find(std::string("  Options are expected to be ") + t.options + "\r\n"))
            << "draws " << t.low << "-" << t.high;
        EXPECT_NE(std::string::npos,
                  out.find(std::string("  Common shares are expected to be ") + t.common + "\r\n"))
            << "draws " << t.low << "-" << t.high;
        EXPECT_EQ(std::string::npos, out.find("Preferred shares")) << "draws " << t.low;
        EXPECT_NE(std::string::npos,
                  out.find(std::string("  Bonds are expected to be ") + t.bonds + "\r\n"))
            << "draws " << t.low << "-" << t.high;
        // The fee is taken once per report: 100 - 30 = 70.
        EXPECT_EQ(70, player.cash);
        door_test_end();
    }
}

TEST_F(BrokerReport, FirstVocabularySkipsOptionsWhenNoneAreAvailable) {
    const struct { int low, high; int options_line; } cases[] = {
        {0, 2, 0},      // the first table looks at the options available
        {32, 39, 1},    // the others at the options issued
    };
    for (const auto &t : cases) {
        Company *c = list_company(0, "ABC");
        // The options issued stay above zero, so only a vocabulary that looks at the available
        // count drops the options line.
        c->available[OPTIONS] = 0;
        player.cash = 100;
        std::srand(seed_drawing(t.low, t.high));
        door_test_begin("\r\r\r");
        broker_report();
        const std::string out = door_test_output();
        // The search result becomes 0 or 1 and must equal options_line, so the same check covers
        // both the missing and the present line.
        EXPECT_EQ(t.options_line, out.find("  Options are expected") != std::string::npos)
            << "draws " << t.low << "-" << t.high;
        EXPECT_NE(std::string::npos, out.find("  Common shares are expected")) << t.low;
        door_test_end();
    }
}

}  // namespace
