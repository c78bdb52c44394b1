// The company profile page, its history, the price graphs and the editor's trend line.
#include "market/screens/company_profile.h"
#include "market/screens/price_graph.h"
#include "market/screens/screen_state.h"
#include "market/screens/screen_test_support.h"

namespace {

using CompanyScreens = ScreenTest;

// Prices of one kind, oldest first (nine days ago .. today).
void set_history(int company, int kind, const std::vector<int> &oldest_first) {
    // Index 0 of a price row is today, so the list is stored reversed: with ten days
    // oldest_first[0] goes to index 9 and the last value to index 0. The list must hold at least
    // PRICE_DAYS values.
    for (int i = 0; i < PRICE_DAYS; i++)
        market.companies[company].price[kind][PRICE_DAYS - 1 - i] = (int16_t)oldest_first[i];
}

// Litters the rows with "#" before a page is drawn, so a row the page fails to clear shows up in
// the comparison.
void fill_rows(int first, int last, int column, int width) {
    for (int row = first; row <= last; row++) {
        set_cursor(column, row);
        put_text("%s", repeat("#", width).c_str());
    }
}

TEST_F(CompanyScreens, ProfilePageRows) {
    set_company(0, "IGM", {0, 5000, 300, 0}, {0, 45, 1000, 0});
    Company &c = market.companies[0];
    std::strcpy(c.name, "Industrial Gadget Makers");
    c.company_type = BLUE_CHIP;
    // Current counts that differ from the totals make a mix-up of the two columns visible.
    c.available[COMMON] = 4000;
    c.available[PREFERRED] = 250;
    // Set although no options are traded: row 11 must still read "Not traded" and not 30.00.
    c.conversion_price = 30;
    begin();
    fill_rows(0, 13, 0, 79);
    show_company_profile(0);
    const kit::Screen &s = screen();
    EXPECT_EQ("  " + repeat("=", 29) + " COMPANY PROFILE " + repeat("=", 30), s.row(0));
    // The first entry is row 1. The empty entries were filled with "#" beforehand, so they prove
    // that the blank rows are cleared too.
    const char *const rows[] = {
        "",
        "    Company name   : Industrial Gadget Makers",
        "    Exchange symbol: IGM",
        "    Stock type     : Blue Chip",
        "                      Total   Current    Price",
        "    Options        : Not traded",
        "    Common         :    5000     4000  $  45.00",
        "    Preferred      :     300      250  $1000.00",
        "    Bonds          : Not traded",
        "",
        "    Options conversion price: Not traded",
        "    Bond guaranteed price   : Not traded",
        "",
    };
    for (int row = 1; row <= 13; row++) EXPECT_EQ(rows[row - 1], s.row(row)) << "row " << row;
    // Cells are given as column, row: column 4 starts the bold label, column 21 the name after it,
    // which is back to normal weight.
    EXPECT_TRUE(s.cell(4, 2).bold);
    EXPECT_FALSE(s.cell(21, 2).bold);
}

TEST_F(CompanyScreens, ProfileConversionAndBondPricesAndTypeNames) {
    const struct { int type; const char *shown; } types[] = {
        {SPECULATIVE, "Speculative"}, {MUTUAL_FUND, "Mutual Fund"}, {BLUE_CHIP, "Blue Chip"},
        {3, ""}, {-1, ""},                   // a damaged type shows blanks
    };
    // Each case runs its own session, opened by begin and closed by door_test_end, so a blank type
    // cannot pass on what an earlier case drew.
    for (const auto &t : types) {
        set_company(1, "OB", {10, 0, 0, 20}, {5, 0, 0, 900});
        market.companies[1].company_type = (int16_t)t.type;
        market.companies[1].conversion_price = 30;
        market.companies[1].bond_value = 500;
        begin();
        show_company_profile(1);
        const kit::Screen &s = screen();
        std::string shown = t.shown;
        // The label takes 21 columns and the type 11, which makes the 32 compared. Padding to 11
        // checks that a damaged type is as wide as "Mutual Fund".
        shown.resize(11, ' ');
        EXPECT_EQ("    Stock type     : " + shown, s.text_at(0, 4, 32)) << t.type;
        EXPECT_EQ("    Options        :      10       10  $   5.00", s.row(6));
        EXPECT_EQ("    Options conversion price:   30.00", s.row(11));
        EXPECT_EQ("    Bond guaranteed price   :  500.00", s.row(12));
        door_test_end();
    }
}

TEST_F(CompanyScreens, HistoryShowsRecordTextLiterally) {
    Company &c = market.companies[2];
    std::strcpy(c.name, "Percent & Co");
    // If the line were used as a format, "%s" and "%d" would read arguments that were never passed
    // and "%n" would write through one.
    std::strcpy(c.history[0], "Profits rose 50% on %s and %d%n.");
    std::strcpy(c.history[2], "Third line.");
    begin();
    fill_rows(14, 21, 0, 79);
    show_company_history(2);
    const kit::Screen &s = screen();
    EXPECT_EQ("  " + repeat("=", 29) + " COMPANY PROFILE " + repeat("=", 30), s.row(14));
    EXPECT_EQ("      Percent & Co", s.row(15));
    EXPECT_TRUE(s.cell(6, 15).bold);
    EXPECT_EQ("      Profits rose 50% on %s and %d%n.", s.row(16));
    EXPECT_FALSE(s.cell(6, 16).bold);
    EXPECT_EQ("", s.row(17));
    EXPECT_EQ("      Third line.", s.row(18));
    for (int row = 19; row <= 21; row++) EXPECT_EQ("", s.row(row)) << row;
}

// With no spread the labels go up by 1 from one dollar below the price: 49 is on row 12, 50 on row
// 11 and 58 on row 3.
TEST_F(CompanyScreens, FlatHistoryIsAStraightLineOnRow11) {
    set_history(0, COMMON, {50, 50, 50, 50, 50, 50, 50, 50, 50, 50});
    begin();
    show_price_graph(2, 0);
    const kit::Screen &s = screen();
    EXPECT_EQ("+------ COMMON -------", s.text_at(54, 2, 22));
    EXPECT_EQ("  9 8 7 6 5 4 3 2 1 0", s.text_at(54, 13, 21));
    // Ten points stand in every second column from 56 to 74, oldest on the left, with nine dashes
    // between them.
    EXPECT_EQ("  50 | " + repeat("*-", 9) + "*", s.row(11).substr(49));
    for (int i = 0; i <= 9; i++) {
        char label[8];
        std::snprintf(label, sizeof label, "%4d ", 49 + i);
        EXPECT_EQ(label, s.text_at(49, 12 - i, 5)) << "row " << 12 - i;
        EXPECT_EQ("|", s.text_at(54, 12 - i, 1)) << "row " << 12 - i;
    }
    EXPECT_EQ("  49 |", s.row(12).substr(49));
    const std::string out = door_test_output();
    // The colour sequence is 7 bytes long, so finding it at size - 7 proves that it ends the
    // output and later text does not inherit the graph's colours.
    EXPECT_EQ(out.size() - 7, out.rfind("\x1b[0;37m"));
}

// Eight dollars apart: step 2, labels from 2 below the lowest price, lowest on row 11,
// highest on row 7; the corner sits right of the line from the older point.
TEST_F(CompanyScreens, RiseAndFallPerMode) {
    // Mode 0 draws with ASCII, 1 and 2 with line-drawing characters, and 2 adds green. from_row is
    // the row of the oldest price, to_row that of the nine others: on a scale from 8 in steps of
    // 2, 10 is on row 11 and 18 on row 7.
    const struct {
        int mode;
        std::vector<int> prices;
        int from_row, to_row;
        const char *point, *line, *corner, *bar;
    } cases[] = {
        {0, {10, 18, 18, 18, 18, 18, 18, 18, 18, 18}, 11, 7, "*", "-", "+", "|"},
        {0, {18, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 7, 11, "*", "-", "+", "|"},
        {1, {10, 18, 18, 18, 18, 18, 18, 18, 18, 18}, 11, 7, "\u25A0", "\u2500", "\u2518", "\u2502"},
        {1, {18, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 7, 11, "\u25A0", "\u2500", "\u2510", "\u2502"},
        {2, {10, 18, 18, 18, 18, 18, 18, 18, 18, 18}, 11, 7, "\u25A0", "\u2500", "\u2518", "\u2502"},
    };
    for (const auto &c : cases) {
        set_history(3, PREFERRED, c.prices);
        begin("", c.mode);
        show_price_graph(3, 3);
        const kit::Screen &s = screen();
        const std::string what = "mode " + std::to_string(c.mode) + " from row " + std::to_string(c.from_row);
        EXPECT_EQ("   8 ", s.text_at(49, 12, 5)) << what;
        EXPECT_EQ("  10 ", s.text_at(49, 11, 5)) << what;
        EXPECT_EQ("  18 ", s.text_at(49, 7, 5)) << what;
        EXPECT_EQ("  26 ", s.text_at(49, 3, 5)) << what;
        EXPECT_EQ(c.point, s.text_at(56, c.from_row, 1)) << what;
        EXPECT_EQ(c.line, s.text_at(57, c.from_row, 1)) << what;
        // The corner shares column 58 with the second point but lies on the older point's row. Its
        // shape depends on the direction: a rise turns up from the line, a fall turns down.
        EXPECT_EQ(c.corner, s.text_at(58, c.from_row, 1)) << what;
        int lo = std::min(c.from_row, c.to_row), hi = std::max(c.from_row, c.to_row);
        // Bars fill only the rows between corner and point, here 8 to 10, since both ends hold
        // other characters.
        for (int row = lo + 1; row < hi; row++) EXPECT_EQ(c.bar, s.text_at(58, row, 1)) << what << " " << row;
        EXPECT_EQ(c.point, s.text_at(58, c.to_row, 1)) << what;
        // Eight line and point pairs cover columns 59 to 74, the remaining days at the unchanged
        // price.
        EXPECT_EQ(repeat(std::string(c.line) + c.point, 8), s.text_at(59, c.to_row, 16)) << what;
        EXPECT_EQ(" ", s.text_at(56, c.to_row, 1)) << what;
        if (c.mode == 2) {
            EXPECT_EQ(2, s.cell(49 + 3, 12).fg) << what;      // labels
            EXPECT_EQ(2, s.cell(57, c.from_row).fg) << what;  // line: green, not bold
            EXPECT_FALSE(s.cell(57, c.from_row).bold) << what;
            EXPECT_EQ(2, s.cell(58, c.to_row).fg) << what;    // point: bright green
            EXPECT_TRUE(s.cell(58, c.to_row).bold) << what;
        } else {
            EXPECT_FALSE(s.cell(57, c.from_row).bold) << what;
            EXPECT_TRUE(s.cell(58, c.to_row).bold) << what;
        }
        if (c.mode != 0) {
            EXPECT_EQ("\u250C\u2500\u2500\u2500\u2500\u2500 PREFERRED \u2500", s.text_at(54, 2, 18));
        }
        door_test_end();
    }
}

TEST_F(CompanyScreens, WideSpreadPutsEveryPriceOnTheLowestLabelNotBelowIt) {
    // low 0, high 100: step 13, base -13, labels -13, 0, 13, .. 104.
    set_history(0, OPTIONS, {0, 13, 14, 100, 91, 92, 26, 27, 39, 0});
    begin();
    show_price_graph(1, 0);
    const kit::Screen &s = screen();
    EXPECT_EQ(" -13 ", s.text_at(49, 12, 5));
    EXPECT_EQ(" 104 ", s.text_at(49, 3, 5));
    const int rows[] = {11, 10, 9, 3, 4, 3, 9, 8, 8, 11};
    for (int i = 0; i < PRICE_DAYS; i++) EXPECT_EQ("*", s.text_at(56 + 2 * i, rows[i], 1)) << "point " << i;
}

TEST_F(CompanyScreens, NextGraphClearsThePreviousOne) {
    // The first graph climbs over many rows, while the second is flat on row 11, so anything right
    // of the axis on another row is left over from the first.
    set_history(0, OPTIONS, {1, 2, 3, 4, 5, 6, 7, 8, 9, 90});
    set_history(0, BONDS, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
    begin();
    show_price_graph(1, 0);
    show_price_graph(4, 0);
    const kit::Screen &s = screen();
    EXPECT_EQ("+------- BONDS -------", s.text_at(54, 2, 22));
    for (int row = 3; row <= 12; row++) {
        if (row == 11) continue;
        EXPECT_EQ("|", s.row(row).substr(54)) << row;
    }
}

TEST_F(CompanyScreens, ProfileCommandShowsOneGraphPerTradedKind) {
    set_company(0, "CP", {0, 100, 100, 0}, {0, 5, 6, 0});
    set_company(1, "NIL", {0, 0, 0, 0}, {0, 0, 0, 0});
    // The first Enter accepts the company offered, and the other two answer the waits after the
    // common and preferred graphs.
    begin("\r\r\r");
    company_profile();
    const std::string out = door_test_output();
    size_t waits = 0;
    for (size_t at = out.find("Press [ENTER]"); at != std::string::npos; at = out.find("Press [ENTER]", at + 1))
        waits++;
    EXPECT_EQ(2u, waits);
    // The preferred graph has replaced the common one on the screen, so the common heading can
    // only be found in the whole output.
    EXPECT_NE(std::string::npos, out.find("+------ COMMON -------"));
    EXPECT_EQ("+----- PREFERRED -----", screen().text_at(54, 2, 22));
    EXPECT_EQ("    Exchange symbol: CP", screen().text_at(0, 3, 23));
    door_test_end();

    // Starting from company 0 makes the change visible: typing 2 selects index 1, as companies are
    // numbered from 1 for the player. That company trades nothing, so no graph follows and the
    // input needs no further Enter.
    current_company = 0;
    begin("2\r");
    company_profile();
    EXPECT_EQ(1, current_company);
    EXPECT_EQ(std::string::npos, door_test_output().find("Press [ENTER]"));
    EXPECT_EQ("    Exchange symbol: NIL", screen().row(3));
}

TEST_F(CompanyScreens, TrendLineForTheEditor) {
    set_company(5, "TRD", {10, 20, 0, 30}, {1, 2, 0, 3});
    Company &c = market.companies[5];
    // Start prices differ from the current prices set above, so showing today's price by mistake
    // would fail.
    c.initial_price[OPTIONS] = 10;
    c.trend[OPTIONS] = 1;
    c.initial_price[COMMON] = 40;
    c.split_price = 100;
    c.trend[COMMON] = 7;
    c.initial_price[BONDS] = 500;
    c.trend[BONDS] = 12;                     // damaged: blanks instead of a label
    begin();
    // Covers exactly the 29 columns of an entry on all four rows; row 8, whose kind is not traded,
    // must come out blank.
    fill_rows(6, 9, 49, 29);
    show_trend_line(5);
    const kit::Screen &s = screen();
    EXPECT_EQ("Start     Split     Trend", s.text_at(51, 5, 25));
    EXPECT_TRUE(s.cell(51, 5).bold);
    // Kinds other than common leave 12 blanks in place of the split price, which keeps the trend
    // in column 69.
    EXPECT_EQ("$  10.00            1 - Bear ", s.text_at(49, 6, 29));
    EXPECT_EQ("$  40.00  $ 100.00  7 - Bull ", s.text_at(49, 7, 29));
    EXPECT_EQ(std::string(29, ' '), s.text_at(49, 8, 29));
    // After the 8 characters of the price come 12 blanks for the split and 9 for the damaged
    // trend, 21 together.
    EXPECT_EQ("$ 500.00" + std::string(21, ' '), s.text_at(49, 9, 29));
    EXPECT_FALSE(s.cell(49, 6).bold);
}

}  // namespace
