/*
 * Tests the pieces of the session end directly, without ending a process. Booking and scoring run
 * on a record in memory, and the top-ten table is fed by hand or from a sparse player file. The
 * bulletin tests go the whole way: they write market.plr, call write_top_ten_bulletin and compare
 * the text it leaves. Tests that touch files first create a SessionWorkDir, and those that use the
 * session's globals reset them before setting their own values.
 */
#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "common/market_file.h"
#include "common/patient_open.h"
#include "common/sparse_players.h"
#include "market/session/config.h"
#include "market/session/session_end.h"
#include "market/session/session_test_support.h"
#include "market/trading/net_worth.h"

namespace {

TEST(BookSession, RunsAcrossMidnight) {
    Player p = make_player("A", 0);
    p.time_used = 100;
    p.calls_today = 2;
    // From 23:50, second 85800, to 00:10, second 600: 600 + 86400 - 85800 = 1200 seconds, added to
    // the 100 already used.
    book_session(&p, "Mar 06 2005", 23 * 3600 + 50 * 60, 10 * 60);
    EXPECT_EQ(100 + 1200, p.time_used);
    EXPECT_EQ(3, p.calls_today);
    EXPECT_STREQ("Mar 06 2005", p.last_played);
    EXPECT_EQ(600, p.reserved);   // the time of day of the booking: the next wait's reference
}

TEST(BookSession, SameDaySession) {
    Player p = make_player("A", 0);
    book_session(&p, "Mar 05 2005", 3600, 3600 + 75);
    EXPECT_EQ(75, p.time_used);
    EXPECT_EQ(1, p.calls_today);
    EXPECT_EQ(3675, p.reserved);
}

TEST(ScoreHoldings, ValuesHoldingsAndResetsTheCountersOfTheVisit) {
    SessionWorkDir dir;
    reset_session_state("A");
    Player p = make_player("A", 0);
    p.cash = 1000;
    Holding *h = &p.holdings[3];
    h->held[COMMON] = 10;
    h->last_price[COMMON] = 50;
    h->crash_count[OPTIONS] = 1;
    h->split_count = 1;
    // Today's price differs from the last price of 50, so the result shows which one was used:
    // 1000 + 10 * 70 = 1700, where the old price would give 1500.
    market.companies[3].price[COMMON][0] = 70;
    int32_t start = 0, current = 0;
    score_holdings(&p, 1400, &start, &current);
    // every other holding is empty, so only company 3 counts
    EXPECT_EQ(1400, start);
    EXPECT_EQ(1000 + 700, current);
    EXPECT_EQ(current, p.net_worth);
    EXPECT_EQ(0, h->crash_count[OPTIONS]);
    EXPECT_EQ(1, h->split_count);
    EXPECT_EQ(70, h->last_price[COMMON]);
    // Bonds are not held here, yet their last price must follow today's as well.
    EXPECT_EQ(market.companies[3].price[BONDS][0], h->last_price[BONDS]);
}

// What the caller started with: the cash and holdings at the start, at their last prices. A
// new player's gift (priced at today's prices) counts; what is bought later does not.
TEST(ScoreHoldings, TheStartingNetWorthIsWhatWasHeldAtTheStart) {
    reset_session_state("A");
    Player p = make_player("A", 0);
    p.cash = 2000;
    p.holdings[0].held[COMMON] = 10;
    p.holdings[0].last_price[COMMON] = 145;
    p.holdings[7].held[COMMON] = 10;
    p.holdings[7].last_price[COMMON] = 26;
    p.holdings[5].last_price[BONDS] = 999;   // a price, but nothing held
    // 2000 + 10 * 145 + 10 * 26 = 3710; the bond price of 999 adds nothing, as none are held.
    EXPECT_EQ(3710, starting_net_worth(&p));
    p.cash = INT32_MAX;
    p.holdings[1].held[BONDS] = INT32_MAX;
    p.holdings[1].last_price[BONDS] = 30000;
    EXPECT_EQ(INT32_MAX, starting_net_worth(&p));
}

// The bonds alone are worth INT32_MAX * 30000, far beyond 32 bits. The sum must stop at INT32_MAX,
// since a wrapped one could turn negative and drop the richest player from the ranking.
TEST(ScoreHoldings, HugeHoldingsSaturateInsteadOfWrapping) {
    reset_session_state("A");
    Player p = make_player("A", 0);
    p.cash = INT32_MAX;
    p.holdings[0].held[BONDS] = INT32_MAX;
    market.companies[0].price[BONDS][0] = 30000;
    int32_t start = 0, current = 0;
    score_holdings(&p, 0, &start, &current);
    EXPECT_EQ(INT32_MAX, current);
}

// Reads the ten ranked slots only and skips the empty ones, so a short list gives a short vector.
std::vector<int64_t> listed(const TopTen &t) {
    std::vector<int64_t> positions;
    for (int i = 0; i < 10; i++)
        if (t.net_worth[i] != -1)
            positions.push_back(t.position[i]);
    return positions;
}

// The list grows as 0, then 556 0, then 556 0 1112; the second 700 goes behind the first and ahead
// of both 500s.
TEST(TopTen, TiesKeepFileOrder) {
    TopTen t;
    top_ten_clear(&t);
    top_ten_offer(&t, 500, 0);
    top_ten_offer(&t, 700, 556);
    top_ten_offer(&t, 500, 1112);
    top_ten_offer(&t, 700, 1668);
    EXPECT_EQ((std::vector<int64_t>{556, 1668, 0, 1112}), listed(t));
}

// Once ten places hold 100, slot 9 holds 100 too, and another 100 is not greater. The offer of 101
// goes to the head, moves the rest down by one and drops position 9.
TEST(TopTen, TheEleventhOfEqualWorthIsDropped) {
    TopTen t;
    top_ten_clear(&t);
    for (int i = 0; i < 11; i++)
        top_ten_offer(&t, 100, i);
    EXPECT_EQ((std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), listed(t));
    top_ten_offer(&t, 101, 42);   // a richer one pushes the last out
    EXPECT_EQ((std::vector<int64_t>{42, 0, 1, 2, 3, 4, 5, 6, 7, 8}), listed(t));
}

// Offers rising, falling and at random with many ties: the list is always the ten richest
// of all offered, equal worths in the order offered.
TEST(TopTen, ListsTheTenRichestOfEveryOfferInOrder) {
    struct Offers {
        const char *what;
        int32_t (*worth)(int i);
    };
    // Rising puts each new offer at the head, and falling takes nothing after the tenth. The few
    // values are 0 to 12, each offered at least 38 times, so all ten places go to the earliest
    // offers worth 12. The spread has no ties but starts with -20, which must stay out.
    const Offers cases[] = {
        {"rising", [](int i) { return (int32_t)i; }},
        {"falling", [](int i) { return (int32_t)(1000 - i); }},
        {"few values", [](int i) { return (int32_t)((i * 7919) % 13); }},
        {"spread", [](int i) { return (int32_t)((i * 104729L) % 997) - 20; }},
    };
    for (const Offers &c : cases) {
        SCOPED_TRACE(c.what);
        TopTen t;
        top_ten_clear(&t);
        std::vector<std::pair<int32_t, int64_t>> all;   // (worth, position)
        for (int i = 0; i < 500; i++) {
            top_ten_offer(&t, c.worth(i), i * 556);
            // The model leaves out what the table can't hold: -1 marks an empty slot there.
            if (c.worth(i) > -1)
                all.push_back({c.worth(i), i * 556});
        }
        std::stable_sort(all.begin(), all.end(),
                         [](const std::pair<int32_t, int64_t> &a,
                            const std::pair<int32_t, int64_t> &b) { return a.first > b.first; });
        std::vector<int64_t> expected;
        for (size_t i = 0; i < all.size() && i < 10; i++)
            expected.push_back(all[i].second);
        EXPECT_EQ(expected, listed(t));
    }
}

// Empty slots hold -1 and an offer must be greater than slot 9's worth, so -1 and -7 fail while 0
// gets in.
TEST(TopTen, MinusOneAndBelowAreNeverListed) {
    TopTen t;
    top_ten_clear(&t);
    top_ten_offer(&t, -1, 0);
    top_ten_offer(&t, -7, 556);
    top_ten_offer(&t, 0, 1112);
    EXPECT_EQ((std::vector<int64_t>{1112}), listed(t));
}

// Ranked from a start just before the 2 GiB or the 4 GiB mark of a sparse market.plr (the
// holes before it unread, the one just before it read as a record worth 0), the records on
// both sides of the mark keep their true positions.
TEST(TopTen, RecordsPastTwoAndFourGiBAreRankedAtTheirPositions) {
    for (int64_t mark : {MARK_2_GIB, MARK_4_GIB}) {
        SCOPED_TRACE(mark);
        SessionWorkDir dir;
        const int64_t below = record_below(mark), past = below + PLAYER_FILE_SIZE;
        if (put_player_at("market.plr", below, make_player("BELOW", 500)) != 0 ||
            put_player_at("market.plr", past, make_player("PAST", 700)) != 0)
            GTEST_SKIP() << "no sparse file of 4 GiB here";
        int fd = open("market.plr", O_RDONLY);
        ASSERT_GE(fd, 0);
        // Starts one record before the pair. From the beginning of the file, the holes would be
        // read as records worth 0 and would fill the eight places left over.
        ASSERT_EQ(below - PLAYER_FILE_SIZE, lseek(fd, below - PLAYER_FILE_SIZE, SEEK_SET));
        TopTen t;
        top_ten_clear(&t);
        EXPECT_EQ(0, top_ten_rank(fd, &t));
        close(fd);
        // Worths 700, 500 and 0, in that order; a position cut to 32 bits would not match.
        EXPECT_EQ((std::vector<int64_t>{past, below, below - PLAYER_FILE_SIZE}), listed(t));
    }
}

const char BULLETIN_HEAD[] =
    "\n\n"
    "         T H E   Z O D O D I V U Z A   S T O C K   E X C H A N G E\n"
    "                        T O P   1 0   T Y C O O N S\n"
    "\n\n"
    "                  Last updated: ";

const char BULLETIN_RULE[] =
    "                Player Name                   Net Worth  \n"
    "     -----------------------------------------------------------------\n";

TEST(TopTenBulletin, ThreeRecordsGiveThreeLinesRichestFirst) {
    SessionWorkDir dir;
    reset_session_state("A");
    // Four records are stored, but BOB's -1 keeps him out. ANN and DEE tie at 2500 and stay in
    // file order.
    write_players({make_player("ANN", 2500), make_player("BOB", -1), make_player("CY", 9000),
                   make_player("DEE", 2500)});
    ASSERT_EQ(0, write_top_ten_bulletin());
    std::string text = read_whole_file("market.bul");
    ASSERT_EQ(0u, text.find(BULLETIN_HEAD));
    // sizeof counts the closing NUL, which the file doesn't hold, hence the - 1.
    size_t stamp = sizeof BULLETIN_HEAD - 1;
    size_t stamp_end = text.find('\n', stamp);
    ASSERT_NE(std::string::npos, stamp_end);
    EXPECT_EQ(24u, stamp_end - stamp);   // "Wed Jun 30 21:49:08 1993", then a blank line
    std::string rest = text.substr(stamp_end + 1);
    EXPECT_EQ(std::string("\n") + BULLETIN_RULE +
                  "       CY            9000\n"
                  "       ANN            2500\n"
                  "       DEE            2500\n",
              rest);
}

// Names from hand-edited records: every control byte reaches the board's callers as a
// blank, in its place, so the columns stay as they are; code page 437 letters stay.
TEST(TopTenBulletin, ControlBytesInNamesAreWrittenAsBlanks) {
    SessionWorkDir dir;
    reset_session_state("A");
    const struct { const char *stored, *listed; } cases[] = {
        {"\x1b[2J\x1b[1;1HSYSOP", " [2J [1;1HSYSOP"},
        {"BELL\a\a\aRINGER", "BELL   RINGER"},
        {"LINE\r\nBREAK\tTAB\x7f", "LINE  BREAK TAB "},
        {"M\x9aLLER \xb0\xff", "M\x9aLLER \xb0\xff"},
    };
    std::vector<Player> players;
    // Falling worths, 4000 down to 3997, keep the listed order the same as that of the cases.
    for (int i = 0; i < 4; i++)
        players.push_back(make_player(cases[i].stored, 4000 - i));
    write_players(players);
    ASSERT_EQ(0, write_top_ten_bulletin());
    std::string text = read_whole_file("market.bul");
    std::string listed = text.substr(text.find(BULLETIN_RULE) + sizeof BULLETIN_RULE - 1);
    std::string expected;
    for (int i = 0; i < 4; i++)
        expected += std::string("       ") + cases[i].listed + "            " +
                    std::to_string(4000 - i) + "\n";
    EXPECT_EQ(expected, listed);
}

// The file holds a record worth listing, so only the empty name can account for the -1.
TEST(TopTenBulletin, EmptyNameWritesNothing) {
    SessionWorkDir dir;
    reset_session_state("A");
    config.bulletin_file[0] = '\0';
    write_players({make_player("ANN", 2500)});
    EXPECT_EQ(-1, write_top_ten_bulletin());
    EXPECT_FALSE(file_exists("market.bul"));
}

TEST(TopTenBulletin, AnOldBulletinIsReplacedWhole) {
    SessionWorkDir dir;
    reset_session_state("A");
    // Longer than the new bulletin, whose text has no lower-case z: any z found afterwards would
    // be a remainder of the old file.
    write_whole_file("market.bul", std::string(5000, 'z'));
    write_players({make_player("ANN", 2500)});
    ASSERT_EQ(0, write_top_ten_bulletin());
    std::string text = read_whole_file("market.bul");
    EXPECT_EQ(std::string::npos, text.find('z'));
    EXPECT_NE(std::string::npos, text.find("       ANN            2500\n"));
}

}  // namespace
