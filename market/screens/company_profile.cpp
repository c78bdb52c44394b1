// The company profile page (rows 0-13), the company's history (rows 14-21) and the editor's
// line of start price, split price and trend per kind.
#include "common/market_file.h"
#include "market/screens/company_profile.h"
#include "market/screens/kind_words.h"
#include "market/screens/price_graph.h"
#include "market/screens/prompt_line.h"
#include "market/screens/section_bar.h"
#include "market/screens/selections.h"
#include "market/terminal/plain_output.h"
#include "market/terminal/terminal.h"

namespace {

// Indexed by kind and padded to 15 characters, so that the figures after each label stay under the
// column heads of row 5.
const char *const KIND_LABELS[KIND_COUNT] = {
    "Options        ", "Common         ", "Preferred      ", "Bonds          ",
};

// Out-of-range values from a damaged file show as blanks of the label's width.
const char *type_name(int type) {
    static const char *const NAMES[] = {"Speculative", "Mutual Fund", "Blue Chip"};
    return (type >= 0 && type <= 2) ? NAMES[type] : "           ";
}

const char *trend_name(int trend) {
    static const char *const NAMES[] = {
        "0 - Bear ", "1 - Bear ", "2 - Bear ", "3 - Mixed", "4 - Mixed",
        "5 - Mixed", "6 - Mixed", "7 - Bull ", "8 - Bull ", "9 - Bull ",
    };
    return (trend >= 0 && trend <= 9) ? NAMES[trend] : "         ";
}

// Clears the row before anything is written on it, so a shorter text leaves no remains of the
// longer one it replaces.
void start_row(int row) {
    set_cursor(0, row);
    clear_line();
}

void show_plain_kind(const Company &c, int k) {
    if (c.total[k] == 0)
        put_text("    %s: Not traded\r\n", kind_label(k));
    else
        put_text("    %s: total %ld, current %ld, price $%d.00\r\n", kind_label(k),
                 (long)c.total[k], (long)c.available[k], c.price[k][0]);
}

// The editor's start price, split price and trend of a kind as one line.
void show_plain_trend(const Company &c, int k) {
    if (c.total[k] == 0)
        return;
    put_text("    %s: start $%d.00", kind_label(k), c.initial_price[k]);
    // A company has a single split price and it is shown for the common stock alone.
    if (k == COMMON)
        put_text(", split $%d.00", c.split_price);
    put_text(", trend %s\r\n", trend_name(c.trend[k]));
}

// Guards the functions that index the market with a number from their caller: outside 0 to
// COMPANY_COUNT - 1 they draw nothing.
bool valid_company(int company) {
    return company >= 0 && company < COMPANY_COUNT;
}

}  // namespace

void show_company_profile(int company) {
    if (!valid_company(company)) return;
    const Company &c = market.companies[company];
    show_section_bar("COMPANY PROFILE", 0);
    // The colours come before the rows are cleared, because many terminals erase with the current
    // background.
    put_text(ESC "[37;40m");
    start_row(1);
    start_row(2);
    // The precision cuts the name at 31 characters and also ends the read there if no terminating
    // zero comes first.
    put_text(ESC "[1m    Company name   : " ESC "[0m%.31s\r\n", c.name);
    start_row(3);
    put_text(ESC "[1m    Exchange symbol: " ESC "[0m%.3s\r\n", c.symbol);
    start_row(4);
    put_text(ESC "[1m    Stock type     : " ESC "[0m%s\r\n", type_name(c.company_type));
    start_row(5);
    if (!plain_output())
        put_text(ESC "[1m                      Total   Current    Price\r\n");
    for (int k = 0; k < KIND_COUNT; k++) {
        start_row(6 + k);
        // Plain output has no head line on row 5, so its rows must name each figure themselves.
        if (plain_output())   // the column heads in each row's words
            show_plain_kind(c, k);
        else if (c.total[k] != 0)
            put_text(ESC "[1m    %s: " ESC "[0m%7ld  %7ld  $%4d.00\r\n", KIND_LABELS[k],
                     (long)c.total[k], (long)c.available[k], c.price[k][0]);
        else
            put_text(ESC "[1m    %s: " ESC "[0mNot traded\r\n", KIND_LABELS[k]);
    }
    start_row(10);
    start_row(11);
    // The stored conversion price can be nonzero while no options exist, so the total decides
    // whether it is shown.
    if (c.total[OPTIONS] > 0)
        put_text(ESC "[1m    Options conversion price: " ESC "[0m%4d.00\r\n", c.conversion_price);
    else
        put_text(ESC "[1m    Options conversion price: " ESC "[0mNot traded\r\n");
    start_row(12);
    if (c.total[BONDS] > 0)
        put_text(ESC "[1m    Bond guaranteed price   : " ESC "[0m%4d.00\r\n", c.bond_value);
    else
        put_text(ESC "[1m    Bond guaranteed price   : " ESC "[0mNot traded\r\n");
    start_row(13);
}

// History lines are record text: sent as arguments, so a "%" shows as itself.
void show_company_history(int company) {
    if (!valid_company(company)) return;
    const Company &c = market.companies[company];
    show_section_bar("COMPANY PROFILE", 14);
    put_text(ESC "[37;40m");
    start_row(15);
    put_text(ESC "[1m      %.31s\r\n", c.name);
    put_text(ESC "[0m");
    for (int line = 0; line < HISTORY_LINES; line++) {
        start_row(16 + line);
        put_text("      %.79s\r\n", c.history[line]);
    }
}

void company_profile() {
    int company = select_company(0);
    show_company_profile(company);
    show_company_history(company);
    const Company &c = market.companies[company];
    for (int k = 0; k < KIND_COUNT; k++) {
        if (c.total[k] == 0) continue;
        // The graph counts kinds from 1, so OPTIONS (0) is passed as 1 and BONDS (3) as 4.
        show_price_graph(k + 1, company);
        // Each graph is drawn over the one before, so the player must press Enter first; a company
        // with no traded kind returns without waiting.
        wait_for_enter();
    }
}

// Rows 5 to 9 are shared with the profile page, which clears them as it draws, so this has to be
// called after show_company_profile.
void show_trend_line(int company) {
    if (!valid_company(company)) return;
    const Company &c = market.companies[company];
    // In plain output the lines follow one another from row 5, and a kind that is not traded takes
    // no line.
    if (plain_output()) {
        set_cursor(0, 5);
        for (int k = 0; k < KIND_COUNT; k++)
            show_plain_trend(c, k);
        return;
    }
    set_cursor(51, 5);
    put_text(ESC "[1;37;40mStart     Split     Trend\r\n" ESC "[0m");
    for (int k = 0; k < KIND_COUNT; k++) {
        // Each price takes 8 columns with 2 between, so start is at 49, split at 59 and trend at
        // 69; the heads stand 2 further right.
        set_cursor(49, 6 + k);
        // Blanks cover the whole 29-column entry, so nothing stays from a company shown earlier.
        if (c.total[k] == 0)
            put_text("%30s", "");
        else if (k == COMMON)
            put_text("$%4d.00  $%4d.00  %s", c.initial_price[k], c.split_price, trend_name(c.trend[k]));
        else
            put_text("$%4d.00            %s", c.initial_price[k], trend_name(c.trend[k]));
    }
}
