/*
 * Checks the daily market update against worked numbers: the step table and the drift by
 * themselves, then whole updates on the global market. The fixture saves that market, empties it
 * and lets each test set up a few companies, so a result can be traced to one rule. Random drifts
 * are made predictable by seeding rand(), reading ahead the values the update will draw and
 * seeding again with the same number. The expected trends then come from a second statement of the
 * drift rule, which also shows the order in which the values are drawn.
 */
#include "market/simulation/daily_update.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/market_file.h"
#include "common/records.h"
#include "market/simulation/price_steps.h"

namespace {

// What one drift does with the rand() value r (0..31), written out independently of the code.
int reference_drift(int value, int r, int low, int mid_low, int mid_high, int high) {
    // Of the 32 equally weighted values, 2 take two off, 8 take one off, 12 pull towards the
    // middle, 8 add one and 2 add two.
    if (r < 2)
        value -= 2;
    else if (r < 10)
        value -= 1;
    else if (r < 22)
        value += value < mid_low ? 1 : value > mid_high ? -1 : 0;
    else if (r < 30)
        value += 1;
    else
        value += 2;
    if (value < low)
        value = low;
    if (value > high)
        value = high;
    return value;
}

// The next n values rand() will give after srand(seed), low five bits only.
std::vector<int> draws(unsigned seed, int n) {
    srand(seed);
    std::vector<int> r;
    for (int i = 0; i < n; i++)
        r.push_back(rand() & 31);
    // Seeding again rewinds the sequence, so the code under test draws the values just returned.
    // Nothing may call rand() between this call and the update.
    srand(seed);
    return r;
}

// Every company empty (nothing offered, so nothing steps or drifts) except the ones a test
// sets up; the global market is restored afterwards.
class DailyUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = market;
        reset();
    }
    static void reset() {
        // A total of 0 is what makes a kind not offered, so zeroing the market silences all
        // companies at once.
        memset(&market, 0, sizeof market);
        strcpy(market.last_update, "Mar 04 2024");
        market.general_trend = 4;
    }
    void TearDown() override { market = saved_; }

    // A company whose kinds are offered with the given prices (0 = not offered), flat history.
    static Company *company(int index, int type, int options, int common, int preferred, int bonds) {
        // The pointer leads into the global market itself, so what a test changes through it
        // afterwards is what the update sees.
        Company *c = &market.companies[index];
        c->company_type = (int16_t)type;
        // The order has to match the kind constants, because the loop below uses k as the index
        // for both.
        const int prices[KIND_COUNT] = {options, common, preferred, bonds};
        for (int k = 0; k < KIND_COUNT; k++) {
            c->total[k] = prices[k] ? 1000 * (k + 1) : 0;
            // Half the issue counts as sold, so a crash that takes the whole issue back shows up
            // as a change in available.
            c->available[k] = c->total[k] / 2;
            // Differs from the current price by 100, so a price reset by a crash cannot be
            // mistaken for one that never moved.
            c->initial_price[k] = (int16_t)(prices[k] + 100);
            for (int d = 0; d < PRICE_DAYS; d++)
                c->price[k][d] = (int16_t)prices[k];
            c->trend[k] = 3;
        }
        // At 0 the option floor is the full common price: an option at 5 beside a common share at
        // 20 ends at 20. Tests that check a moved option price set their own value.
        c->conversion_price = 0;
        // High enough to keep ordinary fixture prices from splitting; a test that wants a split
        // lowers it or goes above 30000.
        c->split_price = 30000;
        c->bond_value = 0;
        return c;
    }

    Market saved_;
};

// Speculative company, general trend 4, security trends 3: every kind's step is 0, so only the
// ties move the prices.
TEST_F(DailyUpdate, TableStepsAreZeroForTheTieFixtures) {
    // If the table entries for this setting ever change, this fails too and explains the failures
    // in the tie tests, which count on a step of 0.
    for (int k = 0; k < KIND_COUNT; k++)
        EXPECT_EQ(0, price_step(SPECULATIVE, k, 4, 3)) << k;
}

TEST(PriceStep, CornersOfEveryTypeAndKind) {
    // Each type and kind has its two opposite corners and one further entry. The steps need not
    // rise with the general trend: type 0 options give 7 at general 7, trend 7, but 5 at general
    // 9.
    const struct { int type, kind, general, trend, step; } cases[] = {
        {0, OPTIONS, 0, 0, -8},     {0, OPTIONS, 9, 7, 5},     {0, OPTIONS, 7, 7, 7},
        {0, COMMON, 0, 0, -20},     {0, COMMON, 9, 7, 20},     {0, COMMON, 3, 4, 1},
        {0, PREFERRED, 0, 0, -18},  {0, PREFERRED, 9, 7, 18},  {0, PREFERRED, 6, 1, -3},
        {0, BONDS, 0, 0, -130},     {0, BONDS, 9, 7, 130},     {0, BONDS, 3, 6, 17},
        {1, OPTIONS, 0, 0, -4},     {1, OPTIONS, 9, 7, 5},     {1, OPTIONS, 4, 7, 3},
        {1, COMMON, 0, 0, -13},     {1, COMMON, 9, 7, 12},     {1, COMMON, 8, 7, 7},
        {1, PREFERRED, 0, 0, -11},  {1, PREFERRED, 9, 7, 11},  {1, PREFERRED, 8, 4, 3},
        {1, BONDS, 0, 0, -63},      {1, BONDS, 9, 7, 57},      {1, BONDS, 1, 2, -18},
        {2, OPTIONS, 0, 0, -5},     {2, OPTIONS, 9, 7, 5},     {2, OPTIONS, 8, 7, 5},
        {2, COMMON, 0, 0, -15},     {2, COMMON, 9, 7, 15},     {2, COMMON, 8, 7, 9},
        {2, PREFERRED, 0, 0, -13},  {2, PREFERRED, 9, 7, 13},  {2, PREFERRED, 7, 7, 5},
        {2, BONDS, 0, 0, -65},      {2, BONDS, 9, 7, 65},      {2, BONDS, 8, 5, 27},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.step, price_step(c.type, c.kind, c.general, c.trend))
            << "type " << c.type << " kind " << c.kind << " general " << c.general << " trend " << c.trend;
}

// Sums of each type's and kind's 80 entries in the published table: a mistyped entry anywhere
// changes one of them.
TEST(PriceStep, EveryBlockSumsAsTabled) {
    // Rows are company types and columns are kinds, in the order of the constants. Each sum covers
    // 10 general trends times 8 security trends.
    const int sums[3][KIND_COUNT] = {
        {8, 0, 6, 0},
        {21, 4, 4, -16},
        {2, 0, 1, -3},
    };
    for (int type = 0; type < 3; type++)
        for (int kind = 0; kind < KIND_COUNT; kind++) {
            int sum = 0;
            for (int g = 0; g < 10; g++)
                for (int t = 0; t < 8; t++)
                    sum += price_step(type, kind, g, t);
            EXPECT_EQ(sums[type][kind], sum) << "type " << type << " kind " << kind;
        }
}

// The indexes are treated differently: a security trend is held to columns 0 to 7, while an
// unknown type or general trend gives no step at all. Type 0 bonds at 0, 0 step by -130, so the 0
// for general -1 shows that it is not pulled to row 0.
TEST(PriceStep, IndexesOutsideTheTable) {
    EXPECT_EQ(price_step(0, COMMON, 9, 7), price_step(0, COMMON, 9, 8));   // editor trends 8, 9
    EXPECT_EQ(price_step(0, COMMON, 9, 7), price_step(0, COMMON, 9, 9));
    EXPECT_EQ(price_step(0, COMMON, 0, 0), price_step(0, COMMON, 0, -4));  // damaged file
    EXPECT_EQ(0, price_step(3, BONDS, 0, 0));                             // unknown type
    EXPECT_EQ(0, price_step(-1, BONDS, 0, 0));
    EXPECT_EQ(0, price_step(0, BONDS, 10, 0));                            // general trend off scale
    EXPECT_EQ(0, price_step(0, BONDS, -1, 0));
}

TEST(Drift, EveryRandValueAgainstTheRule) {
    // Records which of the 32 values came up, so the test cannot pass with a branch of the rule
    // left untried.
    std::vector<bool> seen(32, false);
    for (unsigned seed = 1; seed < 400; seed++) {
        // Starts outside both ranges as well, to reach both limits: 10 with r 0 becomes 8, which
        // is cut to 7 for a security trend but stays 8 for the general trend.
        for (int value = -1; value <= 10; value++) {
            int r = draws(seed, 1)[0];
            seen[r] = true;
            EXPECT_EQ(reference_drift(value, r, 0, 3, 4, 7), drift(value, 0, 3, 4, 7))
                << "value " << value << " r " << r;
            // The drift above used up the seeded value, so the sequence is rewound before the
            // second call.
            r = draws(seed, 1)[0];
            EXPECT_EQ(reference_drift(value, r, 0, 4, 5, 9), drift(value, 0, 4, 5, 9))
                << "general, value " << value << " r " << r;
        }
    }
    for (int r = 0; r < 32; r++)
        EXPECT_TRUE(seen[r]) << "no seed gave r " << r;
}

TEST(Drift, StaysWithinBoundsAndUsesOneRandPerCall) {
    srand(7);
    for (int i = 0; i < 2000; i++) {
        // One drift moves by at most 2, so from 0 the result lies in 0 to 2 and from 7 in 5 to 7.
        int low = drift(0, 0, 3, 4, 7), high = drift(7, 0, 3, 4, 7);
        EXPECT_GE(low, 0);
        EXPECT_LE(low, 2);
        EXPECT_GE(high, 5);
        EXPECT_LE(high, 7);
    }
    srand(11);
    drift(4, 0, 3, 4, 7);
    int after_one = rand();
    srand(11);
    (void)rand();
    // With the same seed, the value after one drift must equal the value after one plain rand(),
    // which proves that the drift drew exactly one.
    EXPECT_EQ(rand(), after_one);
}

// Speculative company at general trend 4 and trends 3: no step, so only the ties act.
TEST_F(DailyUpdate, TiesToTheCommonPrice) {
    // In the first row common 23 caps the option at 23 / 2 = 11, and 23 is below the conversion
    // price 40, so no floor applies. In the third, 100 caps 70 to 50, then the gain 100 - 10 lifts
    // it to 90. Bonds at 200 beside common 50 rise to 5 x 50 = 250.
    const struct {
        const char *what;
        int options, common, preferred, bonds, conversion;
        int options_after, preferred_after, bonds_after;
    } cases[] = {
        {"cap, no floor below the conversion price", 15, 23, 0, 0, 40, 11, 0, 0},
        {"floor raises a capped option", 10, 60, 0, 0, 40, 20, 0, 0},
        {"floor wins over the cap", 70, 100, 0, 0, 10, 90, 0, 0},
        {"floor at exactly the conversion price", 3, 40, 0, 0, 40, 3, 0, 0},
        {"option between floor and cap stays", 25, 60, 0, 0, 40, 25, 0, 0},
        {"preferred and bonds raised", 0, 50, 40, 200, 0, 0, 50, 250},
        {"preferred and bonds above stay", 0, 50, 60, 300, 0, 0, 60, 300},
    };
    for (const auto &t : cases) {
        // The previous update drifted the general trend, so it has to go back to 4 or the steps
        // would no longer be 0.
        reset();
        Company *c = company(6, SPECULATIVE, t.options, t.common, t.preferred, t.bonds);
        c->conversion_price = (int16_t)t.conversion;
        update_market_on("Mar 05 2024", true);
        EXPECT_EQ(t.common, c->price[COMMON][0]) << t.what;
        EXPECT_EQ(t.options_after, c->price[OPTIONS][0]) << t.what;
        EXPECT_EQ(t.preferred_after, c->price[PREFERRED][0]) << t.what;
        EXPECT_EQ(t.bonds_after, c->price[BONDS][0]) << t.what;
    }
}

// Without common stock the tie returns at once, so the bonds show only their own step: 400 + 3 =
// 403, with 400 moved to the day before.
TEST_F(DailyUpdate, NoTiesWithoutCommon) {
    Company *c = company(4, MUTUAL_FUND, 0, 0, 0, 400);
    market.general_trend = 5;
    c->trend[BONDS] = 5;   // mutual fund bonds, general 5, trend 5: +3
    update_market_on("Mar 05 2024", true);
    EXPECT_EQ(403, c->price[BONDS][0]);
    EXPECT_EQ(400, c->price[BONDS][1]);
}

TEST_F(DailyUpdate, HistoryShiftsForEveryKindButOnlyOfferedKindsStepAndDrift) {
    Company *c = company(0, BLUE_CHIP, 0, 100, 0, 0);
    for (int d = 0; d < PRICE_DAYS; d++) {
        // Each day gets its own price, so a shift in the wrong direction or by the wrong distance
        // would show.
        c->price[COMMON][d] = (int16_t)(100 + d);
        c->price[OPTIONS][d] = (int16_t)(d == 0 ? 0 : 7 * d);   // left over from an editor change
    }
    // Trends 9 and 8 lie above the drift's limit of 7, so a single drift would bring them down;
    // finding them unchanged proves that these kinds were skipped.
    c->trend[OPTIONS] = 9;
    c->trend[PREFERRED] = 8;
    market.general_trend = 9;
    c->trend[COMMON] = 7;   // blue chip common at general 9, trend 7: +15
    update_market_on("Mar 05 2024", true);
    EXPECT_EQ(115, c->price[COMMON][0]);
    for (int d = 1; d < PRICE_DAYS; d++)
        EXPECT_EQ(100 + d - 1, c->price[COMMON][d]) << d;
    EXPECT_EQ(0, c->price[OPTIONS][0]);
    EXPECT_EQ(0, c->price[OPTIONS][1]);
    EXPECT_EQ(7, c->price[OPTIONS][2]);
    // The old day 8 value, 7 x 8 = 56, is now the oldest, and the 63 of day 9 has dropped off.
    EXPECT_EQ(56, c->price[OPTIONS][9]);
    EXPECT_EQ(9, c->trend[OPTIONS]);
    EXPECT_EQ(8, c->trend[PREFERRED]);
}

TEST_F(DailyUpdate, EditorTrendAboveSevenStepsByColumnSevenThenDriftsIntoRange) {
    Company *c = company(0, SPECULATIVE, 0, 1000, 0, 0);
    market.general_trend = 9;
    c->trend[COMMON] = 9;
    unsigned seed = 99;
    // Two values are drawn: one for the common stock, the only kind offered, and one for the
    // general trend.
    std::vector<int> r = draws(seed, 2);
    update_market_on("Mar 05 2024", true);
    EXPECT_EQ(1020, c->price[COMMON][0]);
    EXPECT_EQ(reference_drift(9, r[0], 0, 3, 4, 7), c->trend[COMMON]);
    // Even the largest drop, 9 - 2, gives 7, so any draw ends at exactly 7.
    EXPECT_LE(c->trend[COMMON], 7);
}

// Type 5 has no steps in the table, yet the tie still runs and raises the preferred shares from 50
// to the common price of 100.
TEST_F(DailyUpdate, UnknownTypeOrGeneralTrendLeavesPricesButStillTies) {
    Company *c = company(0, 5, 0, 100, 50, 0);
    market.general_trend = 3;
    update_market_on("Mar 05 2024", true);
    EXPECT_EQ(100, c->price[COMMON][0]);
    EXPECT_EQ(100, c->price[PREFERRED][0]);

    Company *d = company(1, SPECULATIVE, 0, 100, 0, 0);
    market.general_trend = 12;   // off the scale; the drift brings it back into 0..9
    update_market_on("Mar 06 2024", true);
    EXPECT_EQ(100, d->price[COMMON][0]);
    // From 12 the lowest drift result is 10, which is cut to 9, so this holds for any draw.
    EXPECT_LE(market.general_trend, 9);
}

TEST_F(DailyUpdate, SplitAtExactlyTheSplitPriceNotOneBelow) {
    Company *c = company(0, SPECULATIVE, 0, 120, 0, 0);
    c->split_price = 120;
    Company *d = company(1, SPECULATIVE, 0, 119, 0, 0);
    d->split_price = 120;
    update_market_on("Mar 05 2024", true);
    EXPECT_EQ(1, c->split_flag);
    // Halving rounds up by adding 1 first: (120 + 1) / 2 = 60.
    EXPECT_EQ(60, c->price[COMMON][0]);
    EXPECT_EQ(120, c->price[COMMON][1]);   // the history keeps the pre-split price
    EXPECT_EQ(0, d->split_flag);
    EXPECT_EQ(119, d->price[COMMON][0]);
}

// IGM's numbers: a blue chip at general trend 5 and trends 5 does not step.
TEST_F(DailyUpdate, SplitOfIgmAtFourHundred) {
    Company *c = company(0, BLUE_CHIP, 0, 400, 421, 0);
    c->total[COMMON] = 2000000;
    c->available[COMMON] = 1999980;
    c->total[PREFERRED] = 200000;
    c->available[PREFERRED] = 150001;
    c->split_price = 400;
    market.general_trend = 5;
    c->trend[COMMON] = c->trend[PREFERRED] = 5;
    update_market_on("Mar 05 2024", true);
    EXPECT_EQ(1, c->split_flag);
    EXPECT_EQ(200, c->price[COMMON][0]);
    EXPECT_EQ(211, c->price[PREFERRED][0]);   // 421 halved upwards
    EXPECT_EQ(4000000, c->total[COMMON]);
    EXPECT_EQ(3999960, c->available[COMMON]);
    EXPECT_EQ(400000, c->total[PREFERRED]);
    EXPECT_EQ(300002, c->available[PREFERRED]);
    // Twice a total of 0 is still 0, so a split cannot bring a kind into being.
    EXPECT_EQ(0, c->total[OPTIONS]);   // kinds not offered stay not offered
    EXPECT_EQ(0, c->price[OPTIONS][0]);
}

TEST_F(DailyUpdate, FlagsOfOneUpdateAreClearedByTheNext) {
    Company *c = company(0, SPECULATIVE, 0, 120, 0, 0);
    c->split_price = 120;
    c->crash_flag[BONDS] = 1;   // stale flag from an earlier day
    update_market_on("Mar 05 2024", true);
    EXPECT_EQ(1, c->split_flag);
    EXPECT_EQ(0, c->crash_flag[BONDS]);
    // The first update drifted both trends, so they are put back to give a step of 0. The price
    // stays at 60, half the split price, and no second split is due.
    c->trend[COMMON] = 3;
    market.general_trend = 4;
    update_market_on("Mar 06 2024", true);
    EXPECT_EQ(0, c->split_flag);
}

TEST_F(DailyUpdate, NegativeStepLiftedByTheTiesDoesNotCrash) {
    // Speculative at general 0, trend 3: preferred 1 steps to -5, common 60 to 52, which the
    // tie then gives the preferred shares too.
    Company *c = company(0, SPECULATIVE, 0, 60, 1, 0);
    market.general_trend = 0;
    update_market_on("Mar 05 2024", true);
    EXPECT_EQ(52, c->price[COMMON][0]);   // common at general 0, trend 3: -8
    EXPECT_EQ(52, c->price[PREFERRED][0]);
    // The crash test reads the price only after the ties, so the -5 in between raises no flag.
    EXPECT_EQ(0, c->crash_flag[PREFERRED]);
}

TEST_F(DailyUpdate, OptionThatReachesZeroCrashes) {
    Company *c = company(0, SPECULATIVE, 1, 23, 0, 0);
    c->trend[OPTIONS] = 2;   // speculative options, general 4, trend 2: -1
    // Above the common price of 23, so no floor lifts the option: 1 - 1 = 0 stands, and a price of
    // 0 already counts as a crash.
    c->conversion_price = 40;
    c->initial_price[OPTIONS] = 6;
    c->total[OPTIONS] = 10000;
    c->available[OPTIONS] = 2500;
    // The draws are for options, common and the general trend, in that order.
    std::vector<int> r = draws(5, 3);
    update_market_on("Mar 05 2024", true);
    EXPECT_EQ(1, c->crash_flag[OPTIONS]);
    EXPECT_EQ(0, c->crash_flag[COMMON]);
    EXPECT_EQ(10000, c->available[OPTIONS]);
    for (int d = 0; d < PRICE_DAYS; d++)
        EXPECT_EQ(6, c->price[OPTIONS][d]) << d;
    EXPECT_EQ(reference_drift(5, r[0], 0, 3, 4, 7), c->trend[OPTIONS]);   // reset to 5, then drifted
    EXPECT_EQ(reference_drift(3, r[1], 0, 3, 4, 7), c->trend[COMMON]);
    EXPECT_EQ(reference_drift(4, r[2], 0, 4, 5, 9), market.general_trend);
}

TEST_F(DailyUpdate, PreferredAndBondsCrashLikeOptions) {
    // Mutual fund with only bonds: nothing ties them, so a bond price of 5 at -63 crashes.
    Company *c = company(5, MUTUAL_FUND, 0, 0, 0, 5);
    market.general_trend = 0;
    c->trend[BONDS] = 0;
    c->initial_price[BONDS] = 1000;
    update_market_on("Mar 05 2024", true);
    EXPECT_EQ(1, c->crash_flag[BONDS]);
    EXPECT_EQ(c->total[BONDS], c->available[BONDS]);
    // The bond falls to 5 - 63 = -58, and the reset fills the whole history, down to the oldest
    // day.
    EXPECT_EQ(1000, c->price[BONDS][9]);
}

TEST_F(DailyUpdate, SplitComesBeforeTheCrashTests) {
    // The options fall to 0 on the day of a split: the crash that follows the split restores
    // the initial price, which a split after the crash would have halved.
    Company *c = company(0, SPECULATIVE, 1, 120, 0, 0);
    c->trend[OPTIONS] = 2;   // -1
    c->conversion_price = 200;
    c->split_price = 120;
    c->initial_price[OPTIONS] = 7;
    c->total[OPTIONS] = 500;
    c->available[OPTIONS] = 100;
    update_market_on("Mar 05 2024", true);
    EXPECT_EQ(1, c->split_flag);
    EXPECT_EQ(1, c->crash_flag[OPTIONS]);
    EXPECT_EQ(60, c->price[COMMON][0]);
    // The split turns 0 into (0 + 1) / 2 = 0, so the crash still follows and sets 7. In the
    // reverse order 7 would become (7 + 1) / 2 = 4.
    EXPECT_EQ(7, c->price[OPTIONS][0]);
    EXPECT_EQ(1000, c->total[OPTIONS]);
    // The split doubles the 100 available to 200, then the crash takes back the doubled issue of
    // 1000.
    EXPECT_EQ(1000, c->available[OPTIONS]);
}

TEST_F(DailyUpdate, CommonCrashRebuildsTheBuiltInCompanyAndFlagsWhatItOffers) {
    // The index matters here, because the rebuild takes the built-in values belonging to slot 6.
    // The common price falls to 2 - 2 = 0, which sets it off.
    Company *c = company(6, SPECULATIVE, 3, 2, 0, 0);
    strcpy(c->name, "Renamed By The Sysop");
    strcpy(c->symbol, "XYZ");
    market.general_trend = 0;
    c->trend[COMMON] = 7;   // speculative common at general 0, trend 7: -2
    update_market_on("Mar 05 2024", true);
    EXPECT_STREQ("CCC", c->symbol);
    EXPECT_STREQ("Clone Computer Corp.", c->name);
    EXPECT_EQ(1, c->crash_flag[OPTIONS]);
    EXPECT_EQ(1, c->crash_flag[COMMON]);
    // The company had no preferred shares before the crash. The flags follow what the rebuilt
    // company offers, so this one is raised as well.
    EXPECT_EQ(1, c->crash_flag[PREFERRED]);
    EXPECT_EQ(0, c->crash_flag[BONDS]);
    EXPECT_EQ(100000, c->total[COMMON]);
    EXPECT_EQ(100000, c->available[COMMON]);
    EXPECT_EQ(23, c->price[COMMON][0]);
    EXPECT_EQ(23, c->price[COMMON][9]);
    EXPECT_EQ(6, c->price[OPTIONS][0]);
    EXPECT_EQ(27, c->price[PREFERRED][0]);
    for (int k = 0; k < KIND_COUNT - 1; k++) {   // reborn at 5, then drifted once
        EXPECT_GE(c->trend[k], 3) << k;
        EXPECT_LE(c->trend[k], 7) << k;
    }
    EXPECT_EQ(5, c->trend[BONDS]);   // not offered: not drifted
}

TEST_F(DailyUpdate, RandIsDrawnCompanyByCompanyOfferedKindsOnlyGeneralTrendLast) {
    Company *a = company(2, SPECULATIVE, 5, 20, 0, 0);
    Company *b = company(9, SPECULATIVE, 0, 20, 30, 200);
    a->trend[OPTIONS] = 0;
    a->trend[COMMON] = 7;
    b->trend[COMMON] = 1;
    b->trend[PREFERRED] = 4;
    b->trend[BONDS] = 6;
    market.general_trend = 4;
    // Two kinds of the first company, three of the second and the general trend make six draws;
    // the empty companies between them use none. The starting trends differ, so that a swapped
    // draw is likely to show.
    std::vector<int> r = draws(1234, 6);
    update_market_on("Mar 05 2024", true);
    EXPECT_EQ(reference_drift(0, r[0], 0, 3, 4, 7), a->trend[OPTIONS]);
    EXPECT_EQ(reference_drift(7, r[1], 0, 3, 4, 7), a->trend[COMMON]);
    EXPECT_EQ(reference_drift(1, r[2], 0, 3, 4, 7), b->trend[COMMON]);
    EXPECT_EQ(reference_drift(4, r[3], 0, 3, 4, 7), b->trend[PREFERRED]);
    EXPECT_EQ(reference_drift(6, r[4], 0, 3, 4, 7), b->trend[BONDS]);
    EXPECT_EQ(reference_drift(4, r[5], 0, 4, 5, 9), market.general_trend);
}

TEST_F(DailyUpdate, FreshMarketKeepsPricesCountsAndFlags) {
    Company *c = company(6, SPECULATIVE, 15, 23, 27, 0);
    c->conversion_price = 40;   // the ties would cap the option at 11 if they ran
    c->split_price = 20;        // and the stock would split
    c->crash_flag[OPTIONS] = 1;
    // A full copy from before the update, since c points at the live record and would show only
    // the new values.
    Company before = *c;
    int16_t general_before = market.general_trend;
    // Three offered kinds and the general trend make four draws, the same as on a day when prices
    // move.
    std::vector<int> r = draws(77, 4);
    update_market_on("Mar 05 2024", false);
    for (int k = 0; k < KIND_COUNT; k++) {
        EXPECT_EQ(before.total[k], c->total[k]);
        EXPECT_EQ(before.available[k], c->available[k]);
        // The option flag set above has to survive, because clearing the flags belongs to the
        // price move that is skipped here.
        EXPECT_EQ(before.crash_flag[k], c->crash_flag[k]);
        for (int d = 0; d < PRICE_DAYS; d++)
            EXPECT_EQ(before.price[k][d], c->price[k][d]) << k << " " << d;
    }
    EXPECT_EQ(0, c->split_flag);
    EXPECT_EQ(reference_drift(3, r[0], 0, 3, 4, 7), c->trend[OPTIONS]);
    EXPECT_EQ(reference_drift(3, r[1], 0, 3, 4, 7), c->trend[COMMON]);
    EXPECT_EQ(reference_drift(3, r[2], 0, 3, 4, 7), c->trend[PREFERRED]);
    EXPECT_EQ(3, c->trend[BONDS]);
    EXPECT_EQ(reference_drift(general_before, r[3], 0, 4, 5, 9), market.general_trend);
    EXPECT_STREQ("Mar 05 2024", market.last_update);
}

TEST_F(DailyUpdate, PricesSaturateInsteadOfWrapping) {
    Company *a = company(0, SPECULATIVE, 0, 10000, 0, 100);   // bond floor 5 x 10,006
    Company *b = company(1, SPECULATIVE, 0, 32760, 0, 0);
    market.general_trend = 9;
    b->trend[COMMON] = 7;   // +20: held at 32767, which then splits
    update_market_on("Mar 05 2024", true);
    EXPECT_EQ(10006, a->price[COMMON][0]);
    // Five times 10006 is 50030, beyond the int16 range, so the bond is held at 32767.
    EXPECT_EQ(32767, a->price[BONDS][0]);
    EXPECT_EQ(1, b->split_flag);
    // 32760 + 20 is held at 32767, and (32767 + 1) / 2 = 16384; the sum is formed in 32 bits, so
    // adding 1 does not overflow.
    EXPECT_EQ(16384, b->price[COMMON][0]);

    Company *d = company(3, SPECULATIVE, 0, 0, 0, -32760);
    market.general_trend = 0;
    d->trend[BONDS] = 0;   // -130 would wrap round to a large positive price
    d->initial_price[BONDS] = 500;
    update_market_on("Mar 06 2024", true);
    // -32760 - 130 is held at -32768, still below 0, so the bond crashes as it should. No common
    // stock is offered, so no tie lifts it first.
    EXPECT_EQ(1, d->crash_flag[BONDS]);
    EXPECT_EQ(500, d->price[BONDS][0]);
}

TEST_F(DailyUpdate, SplitSaturatesCountsAtTheInt32Limit) {
    Company *c = company(0, SPECULATIVE, 0, 200, 0, 0);
    c->split_price = 100;
    c->total[COMMON] = 2000000000;
    c->available[COMMON] = 1500000000;
    update_market_on("Mar 05 2024", true);
    // Doubling gives 4000000000 and 3000000000, both above the limit of 2147483647, so both counts
    // end at the same value.
    EXPECT_EQ(INT32_MAX, c->total[COMMON]);
    EXPECT_EQ(INT32_MAX, c->available[COMMON]);
}

TEST_F(DailyUpdate, StampsTheDate) {
    update_market_on("Apr 01 2024", true);
    // The fixture starts with another date, so a missing stamp would show. With no kind offered
    // anywhere, only the general trend drifts besides.
    EXPECT_STREQ("Apr 01 2024", market.last_update);
}

}  // namespace
