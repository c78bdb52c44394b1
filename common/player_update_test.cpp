/*
 * Checks the daily rewrite at two levels: update_player_record on one Player in memory, and
 * update_players on market.plr and market.tmp in a work directory, including locks, links and
 * failed writes. The fixture swaps the global market for a small known one before a test and puts
 * the old one back afterwards, because update_players takes its events from that global and adds
 * returned units to it. A test raises crash or split flags there, picks a previous date that does
 * or does not bring a month end, runs the update, and compares records, raw file bytes or
 * available counts. Lock holders and the failing write run in child processes, so that their locks
 * and limits stay out of the test process.
 */
#include "common/player_update.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/market_file.h"
#include "common/player_block.h"
#include "common/player_file.h"
#include "common/records.h"
#include "common/sparse_players.h"
#include "common/test_support.h"

namespace {

// Builds a player with no holdings, so that a change from 2000 in cash comes from the event under
// test. last_played alone decides whether a rewrite keeps him.
Player make_player(const char *name, const char *last_played) {
    Player p;
    // Clears the unused tail of the text fields too, so that records compared byte for byte have
    // known contents.
    memset(&p, 0, sizeof p);
    snprintf(p.name, sizeof p.name, "%s", name);
    snprintf(p.last_played, sizeof p.last_played, "%s", last_played);
    snprintf(p.last_traded, sizeof p.last_traded, "%s", last_played);
    p.cash = 2000;
    p.net_worth = 2500;
    return p;
}

// A small market of four companies the tests use; the others offer nothing.
class PlayerUpdate : public ::testing::Test {
protected:
    // Runs before each fixture test. With the whole market zeroed no crash or split flag is set,
    // so a test sees only the events it raises itself.
    void SetUp() override {
        saved_ = market;
        memset(&market, 0, sizeof market);
        strcpy(market.last_update, "Mar 05 2024");
        Company *igm = &market.companies[0];   // blue chip: common and preferred
        igm->company_type = BLUE_CHIP;
        set_kind(igm, COMMON, 2000000, 1000000, 145);
        set_kind(igm, PREFERRED, 200000, 100000, 165);
        Company *alg = &market.companies[3];   // blue chip with bonds
        alg->company_type = BLUE_CHIP;
        set_kind(alg, COMMON, 500000, 400000, 45);
        set_kind(alg, BONDS, 1000, 900, 900);
        // The bond value lies above the price here (1000 against 900), as it does for the fund
        // below (450 against 400), so a month end pays the value unless a test raises the price.
        alg->bond_value = 1000;
        Company *sbg = &market.companies[4];   // mutual fund, bonds only
        sbg->company_type = MUTUAL_FUND;
        set_kind(sbg, BONDS, 5000, 4000, 400);
        sbg->bond_value = 450;
        Company *ccc = &market.companies[6];   // speculative
        ccc->company_type = SPECULATIVE;
        set_kind(ccc, OPTIONS, 10000, 9000, 6);
        set_kind(ccc, COMMON, 100000, 90000, 45);
        set_kind(ccc, PREFERRED, 1000, 900, 27);
    }
    // Runs after a failed ASSERT as well, so flags and counts a test left in the global do not
    // reach the next one.
    void TearDown() override { market = saved_; }

    // Available stays below total in each call from SetUp, which leaves room for returned units to
    // be seen before the cap at the total takes hold.
    static void set_kind(Company *c, int kind, int32_t total, int32_t available, int16_t price) {
        c->total[kind] = total;
        c->available[kind] = available;
        // A flat price history gives the same result whichever day's entry the update reads.
        for (int d = 0; d < PRICE_DAYS; d++)
            c->price[kind][d] = price;
        c->initial_price[kind] = price;
    }

    // The global market as it was before the test, held by value for TearDown.
    Market saved_;
};

// The previous date passed with TODAY chooses the kind of day: SAME_MONTH shares the abbreviation
// "Mar" and brings no month end, LAST_MONTH has "Feb" and brings one.
const char TODAY[] = "Mar 06 2024";
const char SAME_MONTH[] = "Mar 05 2024";
const char LAST_MONTH[] = "Feb 29 2024";

// An odd short price shows the rounding: (45 + 1) / 2 = 23, where plain halving would give 22. The
// split moves no money, so cash stays at 2000.
TEST_F(PlayerUpdate, SplitDoublesHoldingsAndHalvesTheShortPriceUpwards) {
    market.companies[6].split_flag = 1;
    Player p = make_player("A", SAME_MONTH);
    Holding *h = &p.holdings[6];
    h->held[OPTIONS] = 3;
    h->held[COMMON] = 11;
    h->held[PREFERRED] = 4;
    h->short_shares = 5;
    h->short_price = 45;
    update_player_record(&p, &market, TODAY, SAME_MONTH);
    EXPECT_EQ(6, h->held[OPTIONS]);
    EXPECT_EQ(22, h->held[COMMON]);
    EXPECT_EQ(8, h->held[PREFERRED]);
    EXPECT_EQ(10, h->short_shares);
    EXPECT_EQ(23, h->short_price);
    EXPECT_EQ(1, h->split_count);
    EXPECT_EQ(2000, p.cash);
}

// The position is worth 100 x 20 = 2000, so cash goes 2000 + 1000 + 2000 = 5000. The short price
// is left at 20; only the share count marks the position as closed.
TEST_F(PlayerUpdate, CommonCrashSettlesTheShortPositionAsHalfThenFull) {
    market.companies[6].crash_flag[COMMON] = 1;
    Player p = make_player("A", SAME_MONTH);
    Holding *h = &p.holdings[6];
    h->held[COMMON] = 40;
    h->held[OPTIONS] = 7;
    h->short_shares = 100;
    h->short_price = 20;
    update_player_record(&p, &market, TODAY, SAME_MONTH);
    EXPECT_EQ(5000, p.cash);
    EXPECT_EQ(0, h->short_shares);
    EXPECT_EQ(20, h->short_price);
    EXPECT_EQ(0, h->held[COMMON]);
    EXPECT_EQ(7, h->held[OPTIONS]);   // only the crashed kind is emptied
    EXPECT_EQ(1, h->crash_count[COMMON]);
    EXPECT_EQ(0, h->crash_count[OPTIONS]);

    // An odd product: the half is truncated on its own, (3 x 7) / 2 = 10, then + 21.
    Player q = make_player("B", SAME_MONTH);
    q.holdings[6].short_shares = 7;
    q.holdings[6].short_price = 3;
    update_player_record(&q, &market, TODAY, SAME_MONTH);
    EXPECT_EQ(2031, q.cash);
}

// COMMON is left out of the list because its crash also settles short positions, which the test
// before this one covers.
TEST_F(PlayerUpdate, EachCrashedKindIsEmptiedAndCounted) {
    const int kinds[] = {OPTIONS, PREFERRED, BONDS};
    for (int kind : kinds) {
        // The flag of the previous pass must go, or two kinds would crash at once and the check on
        // the untouched kinds would fail.
        memset(market.companies[3].crash_flag, 0, sizeof market.companies[3].crash_flag);
        market.companies[3].crash_flag[kind] = 1;
        Player p = make_player("A", SAME_MONTH);
        for (int k = 0; k < KIND_COUNT; k++)
            p.holdings[3].held[k] = 10 + k;
        // A count that starts at 2 must end at 3: the update adds to the counter and does not set
        // it to 1.
        p.holdings[3].crash_count[kind] = 2;   // not reported yet from an earlier crash
        update_player_record(&p, &market, TODAY, SAME_MONTH);
        for (int k = 0; k < KIND_COUNT; k++)
            EXPECT_EQ(k == kind ? 0 : 10 + k, p.holdings[3].held[k]) << "crash of " << kind << ", kind " << k;
        EXPECT_EQ(3, p.holdings[3].crash_count[kind]) << kind;
    }
}

// The same record goes through three days in a row, each call taking the day before as its
// previous date. Flags describe one day only, so the test clears them between calls, while the
// player's counters keep the sum: two splits and one preferred crash.
TEST_F(PlayerUpdate, CountersAccumulateOverDaysWithoutPlay) {
    Player p = make_player("A", SAME_MONTH);
    market.companies[0].split_flag = 1;
    update_player_record(&p, &market, TODAY, SAME_MONTH);
    market.companies[0].split_flag = 0;
    market.companies[0].crash_flag[PREFERRED] = 1;
    update_player_record(&p, &market, "Mar 07 2024", TODAY);
    market.companies[0].crash_flag[PREFERRED] = 0;
    market.companies[0].split_flag = 1;
    update_player_record(&p, &market, "Mar 08 2024", "Mar 07 2024");
    EXPECT_EQ(2, p.holdings[0].split_count);
    EXPECT_EQ(1, p.holdings[0].crash_count[PREFERRED]);
    EXPECT_EQ(0, p.holdings[0].crash_count[COMMON]);
}

// Three bonds of value 1000 pay 3 x 1000 = 3000 at a price of 900, 3 x 1100 = 3300 at 1100, and
// 3000 when price and value are equal.
TEST_F(PlayerUpdate, MonthEndBondsPayTheGreaterOfPriceAndValue) {
    const struct { int16_t price; int32_t paid; } cases[] = {{900, 3000}, {1100, 3300}, {1000, 3000}};
    for (const auto &c : cases) {
        for (int d = 0; d < PRICE_DAYS; d++)
            market.companies[3].price[BONDS][d] = c.price;
        Player p = make_player("A", LAST_MONTH);
        p.holdings[3].held[BONDS] = 3;
        ReturnedUnits returned;
        // The update adds to these counts, so they have to start at zero for the 3 matured bonds
        // to be read back exactly.
        memset(&returned, 0, sizeof returned);
        update_player_record(&p, &market, TODAY, LAST_MONTH, &returned);
        EXPECT_EQ(2000 + c.paid, p.cash) << "price " << c.price;
        EXPECT_EQ(0, p.holdings[3].held[BONDS]) << "price " << c.price;
        EXPECT_EQ(3, returned.units[3][BONDS]) << "price " << c.price;
    }
}

TEST_F(PlayerUpdate, BlueChipDividendsOnlyAndAfterTheSplit) {
    Player p = make_player("A", LAST_MONTH);
    p.holdings[0].held[COMMON] = 10;      // 10 x 145 / 50 = 29
    p.holdings[0].held[PREFERRED] = 10;   // 10 x 165 / 25 = 66
    p.holdings[6].held[COMMON] = 1000;    // speculative: nothing
    p.holdings[6].held[PREFERRED] = 1000;
    p.holdings[4].held[BONDS] = 0;
    update_player_record(&p, &market, TODAY, LAST_MONTH);
    EXPECT_EQ(2000 + 29 + 66, p.cash);
    EXPECT_EQ(10, p.holdings[0].held[COMMON]);   // dividends leave the shares

    // Dividends are worked after the split and truncated: 630 / 50 is 12.6 and pays 12. Worked
    // before the split, the 7 shares would give 315 / 50 = 6.
    market.companies[3].split_flag = 1;   // ALG: 7 common, doubled to 14, at 45: 630 / 50 = 12
    Player q = make_player("B", LAST_MONTH);
    q.holdings[3].held[COMMON] = 7;
    update_player_record(&q, &market, TODAY, LAST_MONTH);
    EXPECT_EQ(2012, q.cash);
}

// Only the month abbreviation is compared, so "Mar 31 2023" counts as the same month as "Mar 06
// 2024" although nearly a year lies between. A month end would show at once: the bonds alone would
// pay 3000.
TEST_F(PlayerUpdate, NoMonthEndWithinAMonthOrTheSameMonthOfAnotherYear) {
    const char *previous[] = {SAME_MONTH, "Mar 31 2023"};
    for (const char *prev : previous) {
        Player p = make_player("A", prev);
        p.holdings[3].held[BONDS] = 3;
        p.holdings[0].held[COMMON] = 100;
        update_player_record(&p, &market, TODAY, prev);
        EXPECT_EQ(2000, p.cash) << prev;
        EXPECT_EQ(3, p.holdings[3].held[BONDS]) << prev;
    }
}

// Crashed holdings are emptied before the month end is worked. In the other order these 5 bonds
// would pay 5 x 450 = 2250.
TEST_F(PlayerUpdate, CrashedBondsPayNothingAtTheMonthEnd) {
    market.companies[4].crash_flag[BONDS] = 1;
    Player p = make_player("A", LAST_MONTH);
    p.holdings[4].held[BONDS] = 5;
    update_player_record(&p, &market, TODAY, LAST_MONTH);
    EXPECT_EQ(2000, p.cash);
    EXPECT_EQ(0, p.holdings[4].held[BONDS]);
}

// Drives several results past their type's range in one call: the doubled 2000000000 shares, the
// cash, and a crash counter already at INT16_MAX. Each must stop at its limit, since a wrapped
// value would turn a fortune into a debt or a count negative.
TEST_F(PlayerUpdate, MoneyAndCountsSaturateInsteadOfWrapping) {
    Player p = make_player("A", LAST_MONTH);
    p.cash = INT32_MAX - 10;
    p.holdings[0].held[COMMON] = 2000000000;   // dividend of 5.8e9
    p.holdings[6].short_shares = 2000000000;
    // The short position is worth 2000000000 x 30000 = 6e13, far beyond int32 but well within the
    // 64 bits the money is worked in.
    p.holdings[6].short_price = 30000;
    market.companies[6].crash_flag[COMMON] = 1;
    market.companies[0].split_flag = 1;
    market.companies[0].crash_flag[OPTIONS] = 1;
    p.holdings[0].crash_count[OPTIONS] = INT16_MAX;
    update_player_record(&p, &market, TODAY, LAST_MONTH);
    EXPECT_EQ(INT32_MAX, p.cash);
    EXPECT_EQ(INT32_MAX, p.holdings[0].held[COMMON]);
    EXPECT_EQ(INT16_MAX, p.holdings[0].crash_count[OPTIONS]);

    // The common crash flag set above is still up, so this player's short position is settled too.
    // Its worth is 1000 x -30000 = -30000000, and taking that and its half from a cash only 5
    // above INT32_MIN must stop at the lower limit.
    Player q = make_player("B", SAME_MONTH);
    q.cash = INT32_MIN + 5;
    q.holdings[6].short_shares = 1000;
    q.holdings[6].short_price = -30000;   // an editor value
    update_player_record(&q, &market, TODAY, SAME_MONTH);
    EXPECT_EQ(INT32_MIN, q.cash);
}

// The limit is strict: Feb 05 2024 plus 30 days is Mar 06 2024, which is not below today, so the
// player stays. One day earlier gives Mar 05 and he goes. The December rows check the same step
// across a year's end.
TEST(PlayerExpired, ThirtyDaysStayThirtyOneGo) {
    const struct { const char *last, *today; int expired; } cases[] = {
        {"Feb 05 2024", "Mar 06 2024", 0},   // 30 days, across a leap day
        {"Feb 04 2024", "Mar 06 2024", 1},   // 31 days
        {"Dec 31 2023", "Jan 30 2024", 0},
        {"Dec 30 2023", "Jan 30 2024", 1},
        {"Mar 06 2024", "Mar 06 2024", 0},
        {"Xyz 01 2024", "Mar 06 2024", 1},   // unreadable month
        {"mar 05 2024", "Mar 06 2024", 1},   // month names are case-sensitive
        {"Jan 01 1900", "Mar 06 2024", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.expired, player_expired(c.last, c.today)) << c.last << " .. " << c.today;
}

// Kept and expired records alternate, so the kept ones have to close up over the gaps without
// changing places. FIRST sits exactly on the 30-day limit, and BROKEN goes because its date cannot
// be read.
TEST_F(PlayerUpdate, RewriteDropsExpiredPlayersAndKeepsTheOrder) {
    ScopedWorkDir dir;
    write_players({make_player("FIRST", "Feb 05 2024"), make_player("GONE", "Feb 04 2024"),
                   make_player("THIRD", "Mar 01 2024"), make_player("BROKEN", "??? 01 2024")});
    ASSERT_EQ(0, update_players(TODAY, SAME_MONTH));
    std::vector<Player> after = read_players();
    ASSERT_EQ(2u, after.size());
    EXPECT_STREQ("FIRST", after[0].name);
    EXPECT_STREQ("THIRD", after[1].name);
    EXPECT_FALSE(file_exists("market.tmp"));
}

// A sparse market.plr of more than 4 GiB is read whole: the records on both sides of the
// 2 GiB and 4 GiB marks keep their order and all get the day's split; the holes between them
// read as records dated nowhere, dropped as long gone.
TEST_F(PlayerUpdate, RewriteKeepsRecordsPastTwoAndFourGiB) {
#ifdef __SANITIZE_ADDRESS__
    // Decoding the 7.7 million records of holes takes 16 s here (0.9 s in the plain build,
    // which runs this); nothing in it differs from a small file as far as memory goes.
    GTEST_SKIP() << "too slow under the sanitizers";
#endif
    const char *base = hole_friendly_dir();
    if (base == nullptr)
        GTEST_SKIP() << "no tmpfs here to read 4 GiB of holes quickly";
    ScopedWorkDir dir(base);
    market.companies[6].split_flag = 1;
    const char *names[] = {"BELOW TWO", "PAST TWO", "BELOW FOUR", "PAST FOUR"};
    for (int r = 0; r < 4; r++) {
        Player p = make_player(names[r], SAME_MONTH);
        p.holdings[6].held[COMMON] = 10 + r;
        // Even r takes the offset record_below gives for a mark and odd r the record right after
        // it. The four players are thus put down in rising file order, the order in which they
        // must come back.
        const int64_t below = record_below(r < 2 ? MARK_2_GIB : MARK_4_GIB);
        ASSERT_EQ(0, put_player_at("market.plr", below + (r % 2) * PLAYER_FILE_SIZE, p));
    }
    ASSERT_EQ(0, update_players(TODAY, SAME_MONTH));
    std::vector<Player> after = read_players();
    ASSERT_EQ(4u, after.size());
    for (int r = 0; r < 4; r++) {
        EXPECT_STREQ(names[r], after[r].name);
        // The counts 10 to 13 differ by record, so 20, 22, 24 and 26 show that each split was
        // applied once and to the right player.
        EXPECT_EQ(2 * (10 + r), after[r].holdings[6].held[COMMON]) << names[r];
    }
}

// Even without an event a record passes through the rewrite, so fields the update has no use for,
// such as reserved and time_used, must come out as they went in.
TEST_F(PlayerUpdate, RewriteLeavesAQuietRecordByteForByte) {
    ScopedWorkDir dir;
    Player p = make_player("QUIET", SAME_MONTH);
    // "QUIET" and its NUL take bytes 0 to 5, so these bytes start right behind the terminator and
    // string functions do not see them.
    memcpy(p.name + 6, "old bytes", 9);   // bytes after the NUL travel too
    p.reserved = 12345;
    p.time_used = 600;
    p.calls_today = 2;
    p.graphics_mode = 2;
    p.holdings[6].held[COMMON] = 50;
    p.holdings[6].last_price[COMMON] = 44;
    write_players({p});
    std::vector<unsigned char> before = file_bytes("market.plr");
    ASSERT_EQ(0, update_players(TODAY, SAME_MONTH));
    EXPECT_EQ(before, file_bytes("market.plr"));
}

// Records whose every byte differs from its neighbours, on a day without events: the rewrite
// must give back the very same bytes, across the blocks it reads and writes in.
TEST_F(PlayerUpdate, RewriteWithoutEventsKeepsEveryByte) {
    ScopedWorkDir dir;
    std::vector<unsigned char> image;
    for (int r = 0; r < 300; r++) {
        // i * 7 repeats after 256 bytes in an unsigned char; i >> 8 shifts the pattern in each
        // further stretch of 256, and r * 13 shifts it from one record to the next, so moved or
        // swapped bytes show up.
        for (int i = 0; i < PLAYER_FILE_SIZE; i++)
            image.push_back((unsigned char)(i * 7 + r * 13 + (i >> 8)));
        // Writes a recent last_played at offset 32, behind the 32-byte name, into the record just
        // appended. Left with patterned bytes as its date, the record would be dropped as long
        // gone.
        memcpy(&image[image.size() - PLAYER_FILE_SIZE + 32], "Mar 05 2024", DATE_SIZE);
    }
    FILE *f = fopen("market.plr", "wb");
    ASSERT_NE(nullptr, f);
    ASSERT_EQ(image.size(), fwrite(image.data(), 1, image.size(), f));
    fclose(f);
    ASSERT_EQ(0, update_players(TODAY, SAME_MONTH));
    EXPECT_TRUE(image == file_bytes("market.plr"));
}

// A split and a month end fall on the same day. Player A shows the split, and his speculative
// shares earn no dividend; player B shows the bonds paying 3 x 1000 at the value, above the price
// of 900.
TEST_F(PlayerUpdate, RewriteAppliesTheEventsToEveryRecord) {
    ScopedWorkDir dir;
    market.companies[6].split_flag = 1;
    Player a = make_player("A", SAME_MONTH);
    a.holdings[6].held[COMMON] = 11;
    a.holdings[6].short_shares = 5;
    a.holdings[6].short_price = 45;
    Player b = make_player("B", SAME_MONTH);
    b.holdings[3].held[BONDS] = 3;
    write_players({a, b});
    ASSERT_EQ(0, update_players(TODAY, LAST_MONTH));
    std::vector<Player> after = read_players();
    ASSERT_EQ(2u, after.size());
    EXPECT_EQ(22, after[0].holdings[6].held[COMMON]);
    EXPECT_EQ(10, after[0].holdings[6].short_shares);
    EXPECT_EQ(23, after[0].holdings[6].short_price);
    EXPECT_EQ(1, after[0].holdings[6].split_count);
    EXPECT_EQ(2000 + 3000, after[1].cash);
    EXPECT_EQ(0, after[1].holdings[3].held[BONDS]);
}

// Each kind of day over a file of several blocks whose records hold changing bytes and dates
// that repeat, run in and out of the 30 days: the rewrite gives exactly the records that
// update_player_record makes of the kept ones, in order, and a day that changes no holding
// gives back the kept records as they were.
TEST_F(PlayerUpdate, RewriteMatchesTheRecordUpdateOnEveryKindOfDay) {
    struct Day {
        const char *what;
        int company, crash_kind, split;   // crash_kind -1: none
        const char *previous;
        bool changes;
    };
    const Day days[] = {
        {"quiet day", 0, -1, 0, SAME_MONTH, false},
        {"common crash", 6, COMMON, 0, SAME_MONTH, true},
        {"options crash", 6, OPTIONS, 0, SAME_MONTH, true},
        {"split", 6, -1, 1, SAME_MONTH, true},
        {"month end", 0, -1, 0, LAST_MONTH, true},
    };
    // Of each eight dates five are kept and three dropped (Jan 10, the unreadable one and Feb 04),
    // with repeats next to each other and apart, so a result remembered from an earlier date must
    // still match its own record.
    const char *dates[] = {"Mar 05 2024", "Mar 05 2024", "Jan 10 2024", "Mar 01 2024",
                           "Mar 01 2024", "??? 01 2024", "Feb 05 2024", "Feb 04 2024"};
    // Two full blocks and a short third one, so that records cross block borders and the last
    // block is only partly filled.
    const int records = 2 * PLAYER_BLOCK_RECORDS + 7;
    for (const Day &day : days) {
        SCOPED_TRACE(day.what);
        ScopedWorkDir dir;
        // A successful rewrite adds returned units to market, and this pass sets flags in it. Both
        // are undone at the end of the pass, so that each day starts from the same market.
        Market saved = market;
        if (day.crash_kind >= 0)
            market.companies[day.company].crash_flag[day.crash_kind] = 1;
        market.companies[day.company].split_flag = (int16_t)day.split;

        std::vector<unsigned char> image, expected;
        for (int r = 0; r < records; r++) {
            unsigned char bytes[PLAYER_FILE_SIZE];
            for (int i = 0; i < PLAYER_FILE_SIZE; i++)
                bytes[i] = (unsigned char)(i * 7 + r * 13 + (i >> 8));
            Player p;
            // Starts from patterned bytes so that the fields not set below hold changing values as
            // well. The counts, prices and cash are then set small, which keeps them clear of
            // saturation, where an event could leave a field unchanged.
            player_decode(bytes, &p);
            snprintf(p.name, sizeof p.name, "P%d", r);
            memcpy(p.last_played, dates[r % 8], DATE_SIZE);
            for (int c = 0; c < COMPANY_COUNT; c++) {
                Holding *h = &p.holdings[c];
                for (int k = 0; k < KIND_COUNT; k++) {
                    h->held[k] = (r + c + k) % 40;
                    h->crash_count[k] = (int16_t)(r % 5);
                }
                h->short_shares = c == 6 ? r % 7 : 0;
                h->short_price = (int16_t)(30 + r % 9);
                h->split_count = (int16_t)(r % 3);
            }
            p.cash = 1000 + r;
            player_encode(&p, bytes);
            image.insert(image.end(), bytes, bytes + PLAYER_FILE_SIZE);
            if (player_expired(p.last_played, TODAY))
                continue;
            // Updates a copy, because bytes still holds the record as stored and is needed for the
            // comparison with the outcome.
            Player updated = p;
            update_player_record(&updated, &market, TODAY, day.previous);
            unsigned char out[PLAYER_FILE_SIZE];
            player_encode(&updated, out);
            // memcmp may return any nonzero value for a difference, so both sides are reduced to 0
            // or 1. On a crash or split day the raised counter alone makes a record differ, even
            // when the holding itself was 0.
            EXPECT_EQ(day.changes ? 1 : 0, memcmp(out, bytes, PLAYER_FILE_SIZE) != 0 ? 1 : 0)
                << "record " << r;
            expected.insert(expected.end(), out, out + PLAYER_FILE_SIZE);
        }
        FILE *f = fopen("market.plr", "wb");
        ASSERT_NE(nullptr, f);
        ASSERT_EQ(image.size(), fwrite(image.data(), 1, image.size(), f));
        fclose(f);
        ASSERT_EQ(0, update_players(TODAY, day.previous));
        std::vector<unsigned char> after = file_bytes("market.plr");
        ASSERT_EQ(expected.size(), after.size());
        for (size_t r = 0; r < after.size() / PLAYER_FILE_SIZE; r++)
            EXPECT_EQ(0, memcmp(&expected[r * PLAYER_FILE_SIZE], &after[r * PLAYER_FILE_SIZE],
                                PLAYER_FILE_SIZE)) << "kept record " << r;
        market = saved;
    }
}

// A file without records is a success and leaves an empty market.plr, unlike a missing file, which
// fails with -1.
TEST_F(PlayerUpdate, EmptyFileStaysEmptyAndPartialRecordIsDropped) {
    ScopedWorkDir dir;
    write_players({});
    ASSERT_EQ(0, update_players(TODAY, SAME_MONTH));
    EXPECT_TRUE(file_exists("market.plr"));
    EXPECT_TRUE(file_bytes("market.plr").empty());

    // The 300 stray bytes behind the whole record must not reach the new file, whose size is then
    // exactly one record.
    write_players({make_player("WHOLE", SAME_MONTH)}, 300);
    ASSERT_EQ(0, update_players(TODAY, SAME_MONTH));
    EXPECT_EQ((size_t)PLAYER_FILE_SIZE, file_bytes("market.plr").size());
    ASSERT_EQ(1u, read_players().size());
}

TEST_F(PlayerUpdate, MissingPlayerFileIsNotCreated) {
    ScopedWorkDir dir;
    Market before = market;
    EXPECT_EQ(-1, update_players(TODAY, LAST_MONTH));
    EXPECT_FALSE(file_exists("market.plr"));
    EXPECT_FALSE(file_exists("market.tmp"));
    // Compares the whole market, so a change to any field on the failing path would show, not only
    // one to the available counts.
    EXPECT_EQ(0, memcmp(&before, &market, sizeof market));
}

// A child process that holds the file with both locks until told to let go.
Holder hold_exclusive(const char *path) {
    // fcntl locks do not conflict within one process, so the holder has to be another process for
    // the rewrite to find the file busy.
    Holder holder = hold_in_child(path, HOLD_BOTH_LOCKS);
    if (!holder.holding)
        ADD_FAILURE() << "the child could not lock " << path;
    return holder;
}

TEST_F(PlayerUpdate, BusyPlayerFileIsLeftAlone) {
    ScopedWorkDir dir;
    Player p = make_player("A", SAME_MONTH);
    // These bonds would mature on this date and raise the available count from 900 to 903, so the
    // last check shows that a refused rewrite returned nothing.
    p.holdings[3].held[BONDS] = 3;
    write_players({p});
    std::vector<unsigned char> before = file_bytes("market.plr");
    Holder holder = hold_exclusive("market.plr");
    EXPECT_EQ(-1, update_players(TODAY, LAST_MONTH));
    release_holder(&holder);
    EXPECT_EQ(before, file_bytes("market.plr"));
    EXPECT_FALSE(file_exists("market.tmp"));
    EXPECT_EQ(900, market.companies[3].available[BONDS]);
}

// A session's save holds market.plr with one lock kind only when it won the other race: the
// rewrite must stay out all the same, or that save is lost under the new file.
TEST_F(PlayerUpdate, WriterHoldingOneLockKindKeepsTheRewriteOut) {
    ScopedWorkDir dir;
    write_players({make_player("A", SAME_MONTH)});
    std::vector<unsigned char> before = file_bytes("market.plr");
    // The first pass holds only the fcntl lock and the second only the flock lock. The two kinds
    // need not see each other, so either one by itself has to stop the rewrite.
    for (int use_flock = 0; use_flock < 2; use_flock++) {
        Holder holder = hold_in_child("market.plr", use_flock ? HOLD_FLOCK_ONLY : HOLD_FCNTL_ONLY);
        ASSERT_TRUE(holder.holding);
        EXPECT_EQ(-1, update_players(TODAY, LAST_MONTH)) << (use_flock ? "flock" : "fcntl");
        release_holder(&holder);
        EXPECT_EQ(before, file_bytes("market.plr"));
    }
}

TEST_F(PlayerUpdate, WaitingRewriteGoesAheadOnceTheHolderLetsGo) {
    ScopedWorkDir dir;
    write_players({make_player("A", SAME_MONTH)});
    Holder holder = hold_exclusive("market.plr");
    fflush(nullptr);
    // The parent is blocked inside the waiting rewrite, so a second child has to let the holder go
    // after 200 ms, well within the 10 seconds allowed.
    pid_t releaser = fork();
    if (releaser == 0) {
        usleep(200 * 1000);
        close(holder.release_fd);
        // _exit leaves without running the exit handlers or flushing the stdio buffers copied from
        // the parent, so the child prints none of the test program's output.
        _exit(0);
    }
    close(holder.release_fd);   // only the releaser still holds the write end
    EXPECT_EQ(0, update_players_waiting(TODAY, SAME_MONTH, 10000));
    waitpid(releaser, nullptr, 0);
    // Both children are collected by hand, since release_fd is already closed here and
    // release_holder is not called.
    waitpid(holder.pid, nullptr, 0);
    EXPECT_EQ(1u, read_players().size());
}

// The lock on market.tmp marks it as in use. The rewrite must find that out before it truncates
// the file, and must not remove it on its way out either.
TEST_F(PlayerUpdate, BusyTemporaryFileIsNotTakenOver) {
    ScopedWorkDir dir;
    write_players({make_player("A", SAME_MONTH)});
    int fd = open("market.tmp", O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(5, write(fd, "owned", 5));
    close(fd);
    std::vector<unsigned char> before = file_bytes("market.plr");
    Holder holder = hold_exclusive("market.tmp");
    EXPECT_EQ(-1, update_players(TODAY, SAME_MONTH));
    release_holder(&holder);
    EXPECT_EQ(before, file_bytes("market.plr"));
    EXPECT_EQ(5u, file_bytes("market.tmp").size());   // another copy's file: neither emptied nor removed
}

// No process holds a lock on this leftover, so unlike the busy file in the test above it may be
// replaced. The new market.plr must be one record long, with nothing of the 5000 junk bytes behind
// it.
TEST_F(PlayerUpdate, StaleTemporaryFileIsReplaced) {
    ScopedWorkDir dir;
    write_players({make_player("A", SAME_MONTH)});
    std::vector<unsigned char> junk(5000, 0xee);
    FILE *f = fopen("market.tmp", "wb");
    ASSERT_NE(nullptr, f);
    fwrite(junk.data(), 1, junk.size(), f);
    fclose(f);
    ASSERT_EQ(0, update_players(TODAY, SAME_MONTH));
    EXPECT_EQ((size_t)PLAYER_FILE_SIZE, file_bytes("market.plr").size());
    EXPECT_FALSE(file_exists("market.tmp"));
}

TEST_F(PlayerUpdate, TemporaryFileIsNeverFollowedThroughALink) {
    ScopedWorkDir dir;
    write_players({make_player("A", SAME_MONTH), make_player("B", SAME_MONTH)});
    FILE *f = fopen("victim", "wb");
    ASSERT_NE(nullptr, f);
    fputs("precious", f);
    fclose(f);
    ASSERT_EQ(0, symlink("victim", "market.tmp"));
    ASSERT_EQ(0, update_players(TODAY, SAME_MONTH));
    std::vector<unsigned char> victim = file_bytes("victim");
    EXPECT_EQ("precious", std::string(victim.begin(), victim.end()));
    struct stat status;
    // lstat reports on the name itself. stat would follow a link and call it a regular file even
    // if the rename had put the link in place of market.plr.
    ASSERT_EQ(0, lstat("market.plr", &status));
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(2u, read_players().size());
}

// A directory cannot be opened for writing, so the rewrite fails before a record is written and
// the player file stays as it was.
TEST_F(PlayerUpdate, TemporaryFileInTheWayFailsCleanly) {
    ScopedWorkDir dir;
    write_players({make_player("A", SAME_MONTH)});
    std::vector<unsigned char> before = file_bytes("market.plr");
    ASSERT_EQ(0, mkdir("market.tmp", 0700));
    EXPECT_EQ(-1, update_players(TODAY, SAME_MONTH));
    EXPECT_EQ(before, file_bytes("market.plr"));
}

// A full disk, played by a file-size limit in a child process: the rewrite fails part-way,
// market.plr keeps every record and the incomplete market.tmp is gone.
TEST_F(PlayerUpdate, FailedWriteLeavesThePlayerFileUntouched) {
    ScopedWorkDir dir;
    std::vector<Player> players;
    for (int i = 0; i < 5; i++)
        players.push_back(make_player(("P" + std::to_string(i)).c_str(), SAME_MONTH));
    players[4].holdings[3].held[BONDS] = 2;
    write_players(players);
    std::vector<unsigned char> before = file_bytes("market.plr");
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // Going over the file-size limit raises SIGXFSZ, which would end the process. Ignored, it
        // makes the write fail with an error that update_players can handle.
        signal(SIGXFSZ, SIG_IGN);
        // Room for two records and 100 bytes of a third, while five are to be kept, so the new
        // file cannot be completed.
        struct rlimit limit = {2 * PLAYER_FILE_SIZE + 100, 2 * PLAYER_FILE_SIZE + 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        int32_t available = market.companies[3].available[BONDS];
        int rc = update_players(TODAY, LAST_MONTH);
        // The child has its own copy of market, so the check that no bonds were returned has to be
        // made here; the exit status carries the result to the parent.
        bool untouched = market.companies[3].available[BONDS] == available;
        _exit(rc == -1 && untouched ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(before, file_bytes("market.plr"));
    EXPECT_FALSE(file_exists("market.tmp"));
}

// Units come back by two routes in one rewrite: all holdings of the dropped player, and the
// matured bonds of the kept one (900 + 40 = 940). The dropped player's 2000 fund bonds would make
// 4000 + 2000 = 6000, which stops at the total of 5000.
TEST_F(PlayerUpdate, DroppedPlayersAndMaturedBondsGoBackToTheMarket) {
    ScopedWorkDir dir;
    market.companies[6].split_flag = 1;   // CCC splits today: the dropped holding doubles first
    Player gone = make_player("GONE", "Jan 01 2024");
    gone.holdings[0].held[COMMON] = 100;
    gone.holdings[0].held[PREFERRED] = 10;
    gone.holdings[6].held[OPTIONS] = 50;
    gone.holdings[6].held[COMMON] = 30;
    gone.holdings[6].short_shares = 20;
    gone.holdings[4].held[BONDS] = 2000;   // more than the fund can take back
    Player kept = make_player("KEPT", SAME_MONTH);
    kept.holdings[3].held[BONDS] = 40;
    kept.holdings[0].held[COMMON] = 5;
    write_players({gone, kept});
    ASSERT_EQ(0, update_players(TODAY, LAST_MONTH));
    EXPECT_EQ(1000100, market.companies[0].available[COMMON]);
    EXPECT_EQ(100010, market.companies[0].available[PREFERRED]);
    EXPECT_EQ(9100, market.companies[6].available[OPTIONS]);
    // The 30 held shares and the 20 sold short are both doubled by the split before they go back,
    // giving 60 and 40. The 50 options likewise return as 100.
    EXPECT_EQ(90000 + 60 + 40, market.companies[6].available[COMMON]);
    EXPECT_EQ(5000, market.companies[4].available[BONDS]);   // capped at the total
    EXPECT_EQ(940, market.companies[3].available[BONDS]);    // matured bonds
    std::vector<Player> after = read_players();
    ASSERT_EQ(1u, after.size());
    EXPECT_EQ(5, after[0].holdings[0].held[COMMON]);         // a kept player's shares stay his
}

TEST_F(PlayerUpdate, CrashedHoldingsOfADroppedPlayerReturnNothing) {
    ScopedWorkDir dir;
    market.companies[6].crash_flag[OPTIONS] = 1;
    market.companies[6].available[OPTIONS] = 10000;   // the crash took every option back already
    Player gone = make_player("GONE", "Jan 01 2024");
    gone.holdings[6].held[OPTIONS] = 50;
    gone.holdings[6].held[PREFERRED] = 5;
    write_players({gone});
    ASSERT_EQ(0, update_players(TODAY, SAME_MONTH));
    EXPECT_EQ(10000, market.companies[6].available[OPTIONS]);
    // Only the options crashed, so the 5 preferred shares still go back: 900 + 5 = 905.
    EXPECT_EQ(905, market.companies[6].available[PREFERRED]);
    EXPECT_TRUE(read_players().empty());
}

// Calls return_units directly with one company per case: 90 + 50 = 140 stops at the total of 100,
// a huge return stops at INT32_MAX, and a count already above its total stays at 12 instead of
// being cut to 10.
TEST(ReturnUnits, NeverAboveTheTotalAndNeverLowered) {
    Market m;
    memset(&m, 0, sizeof m);
    m.companies[0].total[COMMON] = 100;
    m.companies[0].available[COMMON] = 90;
    m.companies[1].total[COMMON] = INT32_MAX;
    m.companies[1].available[COMMON] = INT32_MAX - 5;
    m.companies[2].total[BONDS] = 10;
    m.companies[2].available[BONDS] = 12;   // damaged: more than issued
    ReturnedUnits r;
    memset(&r, 0, sizeof r);
    r.units[0][COMMON] = 50;
    // The cast makes the product 64 bits wide; 3 x INT32_MAX would overflow an int. The sum with
    // the available count must be worked as wide before it is capped.
    r.units[1][COMMON] = (int64_t)3 * INT32_MAX;
    r.units[2][BONDS] = 4;
    return_units(&m, &r);
    EXPECT_EQ(100, m.companies[0].available[COMMON]);
    EXPECT_EQ(INT32_MAX, m.companies[1].available[COMMON]);
    EXPECT_EQ(12, m.companies[2].available[BONDS]);
}

}  // namespace
