// The editor's player profile page, drawn from the edit buffer, not from the caller's record.
#include "common/market_file.h"
#include "market/screens/kind_words.h"
#include "market/screens/player_profile.h"
#include "market/screens/section_bar.h"
#include "market/terminal/plain_output.h"
#include "market/terminal/terminal.h"

namespace {

// Shows the edited player's holdings in one company, either as a whole page or as the four
// holdings rows alone. Amounts, cash and dates come from edit_player, while prices and issued
// totals come from the shared market. show_player_holdings writes only values, so it relies on the
// labels show_player_profile has already drawn. In plain output both hand the holdings to
// show_plain_holdings, which needs no columns.
constexpr int HOLDINGS_COLUMN = 21;
constexpr int SYMBOL_COLUMN = 65;

// Clearing from column 0 keeps the tail of a longer earlier text from showing behind a shorter new
// one.
void start_row(int row) {
    set_cursor(0, row);
    clear_line();
}

// Plain output: the company's line of holdings in words, each kind in a line of its own.
void show_plain_holdings(int company) {
    // The company index is used unchecked here; both callers have already tested its range.
    const Company &c = market.companies[company];
    const Holding &h = edit_player.holdings[company];
    set_cursor(0, 5);
    put_text("    Holdings in %.3s %.31s:\r\n", c.symbol, c.name);
    for (int k = 0; k < KIND_COUNT; k++) {
        // A total of 0 means the company has issued none of this kind, so neither an amount nor a
        // price is printed, whatever the record holds.
        if (c.total[k] == 0) {
            put_text("    %s: Not traded\r\n", kind_label(k));
            continue;
        }
        // Day 0 of the price array is today, the highest index the oldest day.
        put_text("    %s: %ld held, price $%d.00", kind_label(k), (long)h.held[k], c.price[k][0]);
        // Short sales are shown for common stock alone, so this one line carries a second amount
        // and price.
        if (k == COMMON)
            put_text(", %ld short at $%d.00", (long)h.short_shares, h.short_price);
        put_text("\r\n");
    }
}

}  // namespace

void show_player_profile(int company) {
    // Tested before the references below are formed, since they index two arrays by company.
    if (company < 0 || company >= COMPANY_COUNT) return;
    const Company &c = market.companies[company];
    const Holding &h = edit_player.holdings[company];
    show_section_bar("PLAYER PROFILE", 0);
    put_text(ESC "[37;40m");
    start_row(1);
    start_row(2);
    // The precision caps what is read from the name at 31 characters, even if no terminator comes
    // earlier.
    put_text(ESC "[1m    Player name     : " ESC "[0m%.31s\r\n", edit_player.name);
    start_row(3);
    put_text(ESC "[1m    Last date played: " ESC "[0m%.11s\r\n", edit_player.last_played);
    start_row(4);
    put_text(ESC "[1m    Last date traded: " ESC "[0m%.11s\r\n", edit_player.last_traded);
    // Rows 1 to 4 are shared by both outputs; from here plain output goes its own way and leaves
    // out the table and the symbol list.
    if (plain_output()) {
        show_plain_holdings(company);
        put_text("    Total in cash  : $%ld.00\r\n", (long)edit_player.cash);
        put_text("    Graphics mode  : %d\r\n", edit_player.graphics_mode);
        return;
    }
    start_row(5);
    put_text(ESC "[1m                     Current    Price    Short     Price\r\n" ESC "[0m");
    start_row(6);
    if (c.total[OPTIONS] != 0)
        put_text(ESC "[1m    Options        : " ESC "[0m%7ld  $%4d.00\r\n", (long)h.held[OPTIONS],
                 c.price[OPTIONS][0]);
    else
        put_text(ESC "[1m    Options        : " ESC "[0mNot traded\r\n");
    start_row(7);
    if (c.total[COMMON] != 0)
        put_text(ESC "[1m    Common         : " ESC "[0m%7ld  $%4d.00  %7ld  $%4d.00\r\n",
                 (long)h.held[COMMON], c.price[COMMON][0], (long)h.short_shares, h.short_price);
    else
        put_text(ESC "[1m    Common         : " ESC "[0mNot traded\r\n");
    start_row(8);
    if (c.total[PREFERRED] != 0)
        put_text(ESC "[1m    Preferred      : " ESC "[0m%7ld  $%4d.00\r\n", (long)h.held[PREFERRED],
                 c.price[PREFERRED][0]);
    else
        put_text(ESC "[1m    Preferred      : " ESC "[0mNot traded\r\n");
    start_row(9);
    if (c.total[BONDS] != 0)
        put_text(ESC "[1m    Bonds          : " ESC "[0m%7ld  $%4d.00\r\n", (long)h.held[BONDS],
                 c.price[BONDS][0]);
    else
        put_text(ESC "[1m    Bonds          : " ESC "[0mNot traded\r\n");
    start_row(10);
    start_row(11);
    put_text(ESC "[1m    Total in cash  : " ESC "[0m$%ld.00\r\n", (long)edit_player.cash);
    start_row(12);
    put_text(ESC "[1m    Graphics mode  : " ESC "[0m%d\r\n", edit_player.graphics_mode);
    start_row(13);
    // The symbols come last because start_row clears whole rows: drawn earlier, they would be
    // wiped by the rows above. Company 0 lands on row 2 and company 11 on row 13.
    for (int i = 0; i < COMPANY_COUNT; i++) {
        set_cursor(SYMBOL_COLUMN, i + 2);
        put_text(ESC "[0m%3.3s", market.companies[i].symbol);
    }
}

// Rows are not cleared: the not-traded texts carry blanks to cover a previous company's numbers.
void show_player_holdings(int company) {
    if (company < 0 || company >= COMPANY_COUNT) return;
    const Company &c = market.companies[company];
    const Holding &h = edit_player.holdings[company];
    if (plain_output()) {
        show_plain_holdings(company);
        return;
    }
    // Column 21 is where the page's values begin: four blanks, a 15-character label, then a colon
    // and a blank.
    set_cursor(HOLDINGS_COLUMN, 6);
    // An amount with its price fills 17 columns (7 + 2 + 8), and the padded text is just as wide.
    if (c.total[OPTIONS] != 0)
        put_text(ESC "[0m%7ld  $%4d.00", (long)h.held[OPTIONS], c.price[OPTIONS][0]);
    else
        put_text(ESC "[0mNot traded       ");
    set_cursor(HOLDINGS_COLUMN, 7);
    // The common row needs a longer blank tail, as it may still show another company's short
    // amount and price.
    if (c.total[COMMON] != 0)
        put_text(ESC "[0m%7ld  $%4d.00  %7ld  $%4d.00", (long)h.held[COMMON], c.price[COMMON][0],
                 (long)h.short_shares, h.short_price);
    else
        put_text(ESC "[1m" ESC "[0mNot traded                           ");
    set_cursor(HOLDINGS_COLUMN, 8);
    if (c.total[PREFERRED] != 0)
        put_text(ESC "[0m%7ld  $%4d.00\r\n", (long)h.held[PREFERRED], c.price[PREFERRED][0]);
    else
        put_text(ESC "[0mNot traded       ");
    set_cursor(HOLDINGS_COLUMN, 9);
    if (c.total[BONDS] != 0)
        put_text(ESC "[0m%7ld  $%4d.00\r\n", (long)h.held[BONDS], c.price[BONDS][0]);
    else
        put_text(ESC "[0mNot traded       ");
}
