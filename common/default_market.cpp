// The twelve built-in companies: the market's starting state and the company a crash of
// its common stock brings back.
#include "common/default_market.h"

#include <cstring>

#include "common/market_file.h"

// One row of the built-in table. Rows are filled by position, so a change in the order of these
// fields needs the same change in every row. A kind that is not offered has 0 both in total and in
// price.
struct DefaultCompany {
    const char *symbol;
    const char *name;
    int16_t     company_type;
    int32_t     total[KIND_COUNT];      // units issued per kind; 0 = not offered
    int16_t     price[KIND_COUNT];      // opening and initial price per kind
    // Nonzero in just the five rows that issue options, and there above the opening price of the
    // common stock: CCC has 40 against 23.
    int16_t     conversion_price;
    // Zero for the two mutual funds, which issue no common stock. Elsewhere it lies above the
    // opening common price, as with IGM's 400 against 145, so no company starts at its split
    // price.
    int16_t     split_price;
    // Nonzero only where bonds are issued, and above their opening price: ALG has 1000 against
    // 900.
    int16_t     bond_value;
};

namespace {

// Kinds in the order options, common, preferred, bonds.
// clang-format off
const DefaultCompany DEFAULT_COMPANIES[COMPANY_COUNT] = {
    {"IGM", "International Gumball Machines", BLUE_CHIP, {0, 2000000, 200000, 0}, {0, 145, 165, 0}, 0, 400, 0},
    {"LST", "Lunar Shuttle Technologies", BLUE_CHIP, {0, 1000000, 100000, 0}, {0, 75, 82, 0}, 0, 200, 0},
    {"WWI", "World Wide Insurance Corp.", BLUE_CHIP, {0, 1000000, 50000, 0}, {0, 70, 78, 0}, 0, 200, 0},
    {"ALG", "Alaska Geothermal Systems", BLUE_CHIP, {0, 500000, 0, 1000}, {0, 45, 0, 900}, 0, 150, 1000},
    {"SBG", "Silicon Valley Business Group", MUTUAL_FUND, {0, 0, 0, 5000}, {0, 0, 0, 400}, 0, 0, 450},
    {"FFD", "The Farkle Fund of America", MUTUAL_FUND, {0, 0, 0, 8000}, {0, 0, 0, 1000}, 0, 0, 1200},
    {"CCC", "Clone Computer Corp.", SPECULATIVE, {10000, 100000, 1000, 0}, {6, 23, 27, 0}, 40, 120, 0},
    {"MMC", "Megabyte Memory Corp.", SPECULATIVE, {20000, 150000, 0, 0}, {8, 26, 0, 0}, 50, 120, 0},
    {"SSI", "Simple Software Inc.", SPECULATIVE, {20000, 100000, 0, 0}, {7, 15, 0, 0}, 40, 100, 0},
    {"BBM", "Bulletin Board Magazine, Inc.", SPECULATIVE, {20000, 100000, 0, 0}, {4, 10, 0, 0}, 35, 100, 0},
    {"SXC", "Software Exchange Corp.", SPECULATIVE, {1000, 50000, 0, 0}, {12, 30, 0, 0}, 60, 150, 0},
    {"WHS", "The WarHouse Sporting Goods", SPECULATIVE, {0, 50000, 0, 0}, {0, 26, 0, 0}, 0, 100, 0},
};

// The six history lines of each company, spelling and spacing as they have always been.
const char *const DEFAULT_HISTORIES[COMPANY_COUNT][HISTORY_LINES] = {
    // IGM
    {"This is one of our countries oldest and most respected companies.",
     "Founded in 1868 by Ezekiel P. Thornbury, the company has grown to",
     "the largest supplyers of candy machines in the world.  The stock",
     "is known for it's stablity and it long term growth potential. The",
     "company offers both common and preferred shares.  Shares in this",
     "company would be an asset to anyones stock portfolio."},
    // LST
    {"This company is a relative new commer to the exchange, but has",
     "grown very rapidly since it's founding in 1969 to one the largest",
     "manufactures of space based equipment in the world.  The company",
     "was started by 3 bright engineers who foresaw the eventual building",
     "of the American Space Shuttle program.  The company offers both",
     "common and preferred shares."},
    // WWI
    {"World Wide Insurance is the most innovative insurance company in",
     "the United States.  Founded in 1960, they sought to become the",
     "Loyds of London of New York.  Specializing in the insurance of",
     "unusual objects, they have grown to a multi-billion dollar company",
     "in just over 20 years.  The company offers both common and ",
     "preferred stocks."},
    // ALG
    {"This company has skyrocketed to its present income of over $130",
     "million per year in just 5 years.  Built upon a new geothermal",
     "power conversion device invented by it's founder, it hopes to",
     "become the largest utility company on the exchange within the next",
     "5 years.  Due to a rapid growth policy, the company offers both",
     "common stock and guaranteed bonds."},
    // SBG
    {"This is the newest mutual fund on the exchange.  Founded in 1978",
     "the fund was devoloped to provide a diversity of investments for",
     "the high technology corporations.  This mutual fund is quite",
     "small and very exclusive.  Their annual rate of return is respectable",
     "and they have had an excellent track record.  The fund offers only",
     "guaranteed bonds."},
    // FFD
    {"This is by far the oldest mutual fund in the country.  It was",
     "originally founded in 1768 and provided investments into both",
     "Colonial and British companies.  It grew along with the country",
     "and still represents the best bond investment on the exchange.",
     "This fund currently offers only guaranteed bonds, but is expected",
     "to diversify and begin selling common stock within 3-7 years."},
    // CCC
    {"Although this Silicon Valley company has only been on the exchange",
     "for 3 years and is still considered a risk investment, many brokerage",
     "houses are supporting the purchase of their stocks & options.  The",
     "company is predicting a steady growth for at least the next 10 years.",
     "The company offers stock options, common and preferred shares of",
     "stock.  This stock is most likely a good gamble."},
    // MMC
    {"A manufacturer of magnetic mass storage devices and of silicon",
     "based memory products, this Texas company has attracted a lot of",
     "media attention over the last year as it continues to increase",
     "it's market share despite it's fairly small size.  The company is",
     "still selling options and it's common stock has had a good track",
     "record for the 5 years it has been on the exchange."},
    // SSI
    {"This is the first software company in America dedicated to the",
     "development of Buletin Board Software.  BBS software, expected",
     "to boom over the next few years, has carried this company from",
     "a group of 7 people working out of the founders house, into the",
     "fastest growing company on the exchange.  Being a new company",
     "still in need of money, they offer both options and common stock."},
    // BBM
    {"This publisher was started by 2 computer hackers who liked to",
     "spend time dialing into BBSs across the country.  They quickly",
     "began to build a critics file for each board.  After starting",
     "their own board, they found that other people were interested in",
     "finding out about other BBSs and thus the company was born.  The",
     "company offers common stock as well as options."},
    // SXC
    {"Another company built on the home computer exposion.  This",
     "company sells 'public domain' and 'freeware' software written",
     "by the users themselves.  They are very new; they have only been",
     "on the exchange since March of 87.  The company does not expect",
     "to become a multi-billion dollar firm, but has shown steady",
     "profits since it started in 1982."},
    // WHS
    {"This company is a chain of 18 sporting and hunting equipment",
     "stores throughout the western United States.  Founded by a group",
     "of 'survivalists' who wanted a way to purchase military equipment",
     "and arms wholesale, the company has caught on quite well through",
     "it's 11 years of existance.  The company is small but does not",
     "want to dilute it's stock.  They offer only common stock."},
};
// clang-format on

// Copies a text with its NUL into a field, leaving the field's later bytes as they were.
void copy_text(char *field, int width, const char *text) {
    // Keeps one byte for the NUL, so a text that is too long is cut and not run into the next
    // field. The width must be at least 1: with 0 the subtraction would wrap to a huge limit.
    size_t length = strnlen(text, (size_t)width - 1);
    memcpy(field, text, length);
    // Copying "IGM" over "ABCDEFG" leaves I, G, M, NUL, E, F, G. A reader that stops at the NUL
    // sees only the new text, but a comparison of raw bytes can still find a difference between
    // two companies reset to the same values.
    field[length] = '\0';
}

}   // namespace

// Resets one company in the market held in memory; nothing here writes it to a file. The same
// index selects the row in DEFAULT_COMPANIES, the texts in DEFAULT_HISTORIES and the slot in
// market.companies, so the three must keep one order. Index 3, for example, joins the ALG figures
// with the geothermal history.
int set_default_company(int index) {
    // Checked before anything is touched, so a refused index leaves the market as it was.
    if (index < 0 || index >= COMPANY_COUNT)
        return -1;
    const DefaultCompany &d = DEFAULT_COMPANIES[index];
    Company *c = &market.companies[index];
    copy_text(c->symbol, SYMBOL_SIZE, d.symbol);
    copy_text(c->name, NAME_SIZE, d.name);
    // Each table row must supply all HISTORY_LINES texts. A shorter row would still compile, with
    // null pointers for the rest, and strnlen would then read through null.
    for (int line = 0; line < HISTORY_LINES; line++)
        copy_text(c->history[line], HISTORY_WIDTH, DEFAULT_HISTORIES[index][line]);
    c->company_type = d.company_type;
    c->split_flag = 0;
    // Runs over the kinds that are not offered as well, so that no count, price or crash flag of
    // the former state survives in them.
    for (int k = 0; k < KIND_COUNT; k++) {
        c->crash_flag[k] = 0;
        c->total[k] = d.total[k];
        // All issued units are on sale again. Units that players may hold are not looked at or
        // subtracted here.
        c->available[k] = d.total[k];
        c->initial_price[k] = d.price[k];
        // Every day of the price history gets the opening price, so the history starts flat: IGM
        // common is 145 on each day, and the difference between any two days is 0. Old prices left
        // in place would mix the former company's course with the new one.
        for (int day = 0; day < PRICE_DAYS; day++)
            c->price[k][day] = d.price[k];
        // The same starting value as the general trend in set_default_market. It is set for each
        // kind, offered or not.
        c->trend[k] = 5;
    }
    c->conversion_price = d.conversion_price;
    c->split_price = d.split_price;
    c->bond_value = d.bond_value;
    return 0;
}

// Builds the complete starting state in memory. The steps do not depend on each other, and
// set_default_company can also be called alone to renew one company without touching the date, the
// general trend or the other eleven.
int set_default_market() {
    // NEVER_DATE is a real calendar date, so date_day_number gives it a proper value, -25567, and
    // not the -1 of an unreadable month.
    copy_text(market.last_update, DATE_SIZE, NEVER_DATE);
    market.general_trend = 5;
    // The loop stays within the valid indexes, so the result of each call can be ignored.
    for (int i = 0; i < COMPANY_COUNT; i++)
        set_default_company(i);
    return 0;
}
