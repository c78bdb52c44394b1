/*
 * Checks what set_default_market and set_default_company write into the global market image. The
 * fixture fills that image with a junk byte, so each test calls the setter itself and then reads
 * market directly. Tables of literals pin single values, while sums and rules across all companies
 * catch slips the tables don't list. The last two tests compare the image with a byte copy, to
 * show what a call for one index leaves alone.
 */
#include "common/default_market.h"

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "common/market_file.h"

namespace {

class DefaultMarket : public ::testing::Test {
protected:
    void SetUp() override {
        // The fill must not be zero: many expected values are 0, such as split_flag and
        // crash_flag, and a setter that skipped them would pass unnoticed on a zeroed image.
        memset(&market, 0xAB, sizeof market);   // whatever the image held before
    }
};

TEST_F(DefaultMarket, FreshSetHasTheBuiltInHeaderAndOrder) {
    EXPECT_EQ(0, set_default_market());
    EXPECT_STREQ("Jan 01 1900", market.last_update);
    EXPECT_EQ(5, market.general_trend);
    const char *symbols[] = {"IGM", "LST", "WWI", "ALG", "SBG", "FFD",
                             "CCC", "MMC", "SSI", "BBM", "SXC", "WHS"};
    for (int i = 0; i < COMPANY_COUNT; i++)
        EXPECT_STREQ(symbols[i], market.companies[i].symbol) << i;
    EXPECT_STREQ("International Gumball Machines", market.companies[0].name);
    EXPECT_STREQ("World Wide Insurance Corp.", market.companies[2].name);
    EXPECT_STREQ("Bulletin Board Magazine, Inc.", market.companies[9].name);
    EXPECT_STREQ("The WarHouse Sporting Goods", market.companies[11].name);
}

TEST_F(DefaultMarket, FreshSetSumsToTheIssuedTotalsWithEverythingAvailable) {
    set_default_market();
    long totals[KIND_COUNT] = {0, 0, 0, 0};
    int types[3] = {0, 0, 0};
    int speculative_with_options = 0;
    for (int i = 0; i < COMPANY_COUNT; i++) {
        const Company &c = market.companies[i];
        SCOPED_TRACE(c.symbol);
        // ASSERT rather than EXPECT, because company_type indexes types[3] just below and a bad
        // value must end the test before that write.
        ASSERT_GE(c.company_type, 0);
        ASSERT_LE(c.company_type, 2);
        types[c.company_type]++;
        if (c.company_type == SPECULATIVE && c.total[OPTIONS] > 0)
            speculative_with_options++;
        if (c.company_type == MUTUAL_FUND) {
            EXPECT_EQ(0, c.total[OPTIONS] + c.total[COMMON] + c.total[PREFERRED]) << "bonds only";
        }
        EXPECT_EQ(0, c.split_flag);
        // Compares two truths, so it fails in both directions: common stock without a split price,
        // and a split price without common stock.
        EXPECT_EQ(c.total[COMMON] == 0, c.split_price == 0) << "only companies without common never split";
        for (int k = 0; k < KIND_COUNT; k++) {
            totals[k] += c.total[k];
            EXPECT_EQ(c.total[k], c.available[k]) << k;
            EXPECT_EQ(0, c.crash_flag[k]) << k;
            EXPECT_EQ(5, c.trend[k]) << k;
            EXPECT_EQ(c.total[k] > 0, c.initial_price[k] > 0) << "priced exactly when offered, kind " << k;
            for (int d = 0; d < PRICE_DAYS; d++)
                EXPECT_EQ(c.initial_price[k], c.price[k][d]) << "flat history, kind " << k;
        }
    }
    EXPECT_EQ(71000, totals[OPTIONS]);
    EXPECT_EQ(5050000, totals[COMMON]);
    EXPECT_EQ(351000, totals[PREFERRED]);
    EXPECT_EQ(14000, totals[BONDS]);
    EXPECT_EQ(6, types[SPECULATIVE]);
    EXPECT_EQ(2, types[MUTUAL_FUND]);
    EXPECT_EQ(4, types[BLUE_CHIP]);
    EXPECT_EQ(5, speculative_with_options);
}

TEST_F(DefaultMarket, PricesAndSecurityValuesAreTheBuiltInOnes) {
    set_default_market();
    struct {
        int company, kind, price;
    } prices[] = {
        {0, COMMON, 145}, {0, PREFERRED, 165}, {1, PREFERRED, 82}, {3, BONDS, 900},
        {4, BONDS, 400},  {5, BONDS, 1000},    {6, OPTIONS, 6},    {6, PREFERRED, 27},
        {7, COMMON, 26},  {9, OPTIONS, 4},     {10, OPTIONS, 12},  {11, COMMON, 26},
    };
    for (const auto &p : prices)
        EXPECT_EQ(p.price, market.companies[p.company].price[p.kind][0]) << p.company << "/" << p.kind;
    // The bond column is checked against bond_value, which is separate from the bond's price:
    // company 3 has price 900 above and value 1000 here.
    struct {
        int company, conversion, split, bond;
    } values[] = {
        {0, 0, 400, 0},  {3, 0, 150, 1000}, {4, 0, 0, 450},  {5, 0, 0, 1200},
        {6, 40, 120, 0}, {9, 35, 100, 0},   {10, 60, 150, 0}, {11, 0, 100, 0},
    };
    for (const auto &v : values) {
        const Company &c = market.companies[v.company];
        EXPECT_EQ(v.conversion, c.conversion_price) << c.symbol;
        EXPECT_EQ(v.split, c.split_price) << c.symbol;
        EXPECT_EQ(v.bond, c.bond_value) << c.symbol;
    }
}

TEST_F(DefaultMarket, HistoriesFitTheirLinesAndKeepTheirSpacing) {
    set_default_market();
    size_t characters = 0;
    for (int i = 0; i < COMPANY_COUNT; i++)
        for (int line = 0; line < HISTORY_LINES; line++) {
            // The bound keeps the scan inside the row if a text has no NUL; the result is then
            // HISTORY_WIDTH, which the limit of 79 rejects.
            size_t length = strnlen(market.companies[i].history[line], HISTORY_WIDTH);
            EXPECT_LE(length, 79u) << market.companies[i].symbol << " line " << line;
            EXPECT_GT(length, 0u) << market.companies[i].symbol << " line " << line;
            if (!(i == 0 && line == 1))
                characters += length;
        }
    // Every double space and trailing blank counts: 71 fixed lines of 4246 characters.
    EXPECT_EQ(4246u, characters);
    EXPECT_STREQ("in just over 20 years.  The company offers both common and ", market.companies[2].history[4]);
    EXPECT_STREQ("development of Buletin Board Software.  BBS software, expected", market.companies[8].history[1]);
    EXPECT_STREQ("company sells 'public domain' and 'freeware' software written", market.companies[10].history[1]);
}

TEST_F(DefaultMarket, FounderLineFitsTheHistoryEditor) {
    set_default_market();
    std::string line = market.companies[0].history[1];
    const std::string start = "Founded in 1868 by ", end = ", the company has grown to";
    // The fixed parts take 19 and 26 characters, so the line must be longer than 45. Without this
    // stop the founder's length could wrap around below zero, or front() could run on an empty
    // string. Under the limit of 77, the name has at most 32 characters.
    ASSERT_GT(line.size(), start.size() + end.size());
    EXPECT_EQ(start, line.substr(0, start.size()));
    EXPECT_EQ(end, line.substr(line.size() - end.size()));
    EXPECT_LE(line.size(), 77u);
    std::string founder = line.substr(start.size(), line.size() - start.size() - end.size());
    EXPECT_NE(' ', founder.front());
    EXPECT_NE(' ', founder.back());
}

TEST_F(DefaultMarket, RebirthRestoresOneCompanyAndKeepsBytesAfterTexts) {
    set_default_market();
    static Market before;
    Company &c = market.companies[3];
    memset(&c, 'Z', sizeof c);          // an edited, traded and crashed company
    // Copied after the fill, so it differs from the built-in image only in company 3, which the
    // comparisons at the end step over.
    memcpy(&before, &market, sizeof market);

    EXPECT_EQ(0, set_default_company(3));
    EXPECT_STREQ("ALG", c.symbol);
    EXPECT_STREQ("Alaska Geothermal Systems", c.name);
    // The name has 25 characters and its NUL sits at index 25, so bytes 26 to 31 must still hold
    // the fill.
    EXPECT_EQ(std::string(32 - 26, 'Z'), std::string(c.name + 26, 32 - 26)) << "bytes after the name's NUL";
    size_t first = strlen(c.history[0]);
    EXPECT_EQ('Z', c.history[0][first + 1]);
    EXPECT_EQ('Z', c.history[5][79]);
    EXPECT_EQ(500000, c.available[COMMON]);
    EXPECT_EQ(900, c.price[BONDS][9]);
    EXPECT_EQ(1000, c.bond_value);

    // Nothing else in the image moved.
    EXPECT_EQ(0, memcmp(&before, &market, offsetof(Market, companies) + 3 * sizeof(Company)));
    EXPECT_EQ(0, memcmp(&before.companies[4], &market.companies[4], 8 * sizeof(Company)));
}

TEST_F(DefaultMarket, IndexOutOfRangeChangesNothing) {
    set_default_market();
    static Market before;
    memcpy(&before, &market, sizeof market);
    // 12 is the first index past the end and -1 the last before the start, so both edges of the
    // range are tried.
    EXPECT_EQ(-1, set_default_company(12));
    EXPECT_EQ(-1, set_default_company(-1));
    EXPECT_EQ(0, memcmp(&before, &market, sizeof market));
}

}  // namespace
