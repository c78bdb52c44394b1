// The market table on rows 0-13: the caller's holdings and today's prices of every company.
#include "market/screens/market_table.h"

#include "common/market_file.h"
#include "market/screens/kind_words.h"
#include "market/screens/screen_mode.h"
#include "market/screens/screen_state.h"
#include "market/screens/section_bar.h"
#include "market/terminal/plain_output.h"
#include "market/terminal/terminal.h"

namespace {

constexpr int TABLE_FIRST_ROW = 2;          // company i on row i + 2
constexpr int THIRD_CELL_COLUMN = 32;

void show_column_header() {
    if (short_column)
        put_text(ESC "[1;37;40m      Company      Options      Shares Short      Preferred        Bonds\r\n");
    else
        put_text(ESC "[1;37;40m      Company      Options         Common         Preferred        Bonds\r\n");
}

void show_dash_cell() {
    put_text(ESC "[0m      ---       ");
}

// One 16-column cell: the count right-aligned in seven columns, "/", the price.
void show_count_cell(long count, int price) {
    put_text(ESC "[0m%7ld" ESC "[1m/" ESC "[0m$%3d    ", count, price);
}

// The third cell: common shares held, or the shares sold short while the short column shows.
void show_third_cell(int company) {
    const Company &c = market.companies[company];
    const Holding &h = player.holdings[company];
    if (c.total[COMMON] == 0) {
        show_dash_cell();
    } else if (!short_column) {
        show_count_cell((long)h.held[COMMON], c.price[COMMON][0]);
    } else if (screen_mode() == MODE_COLOUR) {
        put_text(ESC "[0;32m%7ld" ESC "[1;37m/" ESC "[0m$%3d    ", (long)h.short_shares,
                 c.price[COMMON][0]);
    } else {
        show_count_cell((long)h.short_shares, c.price[COMMON][0]);
    }
}

// Plain output: a company's row as one line of words, "IGM Intergalactic Mining: common
// 145, 20 held; ...", each kind offered with its price and the units held (the short
// column: common shares sold short).
void show_plain_row(int company) {
    const Company &c = market.companies[company];
    const Holding &h = player.holdings[company];
    put_text("%.3s %.31s:", c.symbol, c.name);
    const char *separator = " ";
    for (int k = 0; k < KIND_COUNT; k++) {
        if (c.total[k] == 0)
            continue;
        if (k == COMMON && short_column)
            put_text("%scommon %d, %ld sold short", separator, c.price[k][0], (long)h.short_shares);
        else
            put_text("%s%s %d, %ld held", separator, kind_word(k), c.price[k][0], (long)h.held[k]);
        separator = "; ";
    }
    put_text("\r\n");
}

void show_third_column() {
    if (plain_output()) {   // the rows again when they turn to the shares sold short
        if (short_column)
            for (int i = 0; i < COMPANY_COUNT; i++)
                show_plain_row(i);
        return;
    }
    set_cursor(0, 1);
    show_column_header();
    for (int i = 0; i < COMPANY_COUNT; i++) {
        set_cursor(THIRD_CELL_COLUMN, i + TABLE_FIRST_ROW);
        show_third_cell(i);
    }
}

}  // namespace

void show_market_row(int company) {
    if (company < 0 || company >= COMPANY_COUNT) return;
    const Company &c = market.companies[company];
    const Holding &h = player.holdings[company];
    set_cursor(0, company + TABLE_FIRST_ROW);
    if (plain_output()) {
        show_plain_row(company);
        return;
    }
    clear_line();
    put_text(ESC "[0m        " ESC "[1m%3.3s     ", c.symbol);
    if (c.total[OPTIONS] != 0)
        show_count_cell((long)h.held[OPTIONS], c.price[OPTIONS][0]);
    else
        show_dash_cell();
    show_third_cell(company);
    if (c.total[PREFERRED] != 0)
        show_count_cell((long)h.held[PREFERRED], c.price[PREFERRED][0]);
    else
        show_dash_cell();
    // The last cell has no trailing blanks; a four-digit price ends the row one column later.
    if (c.total[BONDS] != 0)
        put_text(ESC "[0m%7ld" ESC "[1m/" ESC "[0m$%4d\r\n", (long)h.held[BONDS], c.price[BONDS][0]);
    else
        put_text(ESC "[0m      ---\r\n");
}

void show_market_table() {
    show_section_bar("THE VANTRELIUM STOCK EXCHANGE", 0);
    set_cursor(0, 1);                        // where the bar's line end left it, bar or not
    if (!plain_output())
        show_column_header();
    for (int i = 0; i < COMPANY_COUNT; i++) show_market_row(i);
}

void show_short_column() {
    short_column = 1;
    show_third_column();
}

void show_common_column() {
    short_column = 0;
    show_third_column();
}

// "%9ld" starts two columns before the cell's count field: it rewrites the blanks before the
// cell and leaves the "/" and the price as they are.
void update_count_cell(int company, int cell, long count) {
    if (company < 0 || company >= COMPANY_COUNT || cell < 0 || cell >= KIND_COUNT) return;
    set_cursor(14 + 16 * cell, company + TABLE_FIRST_ROW);
    put_text("%9ld", count);
}
