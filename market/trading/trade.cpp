// One transaction of the stock trading menu, from the company selection to the screen update.
#include "common/market_file.h"
#include "market/screens/markers.h"
#include "market/screens/market_table.h"
#include "market/screens/prompt_line.h"
#include "market/screens/selections.h"
#include "market/screens/session_events.h"
#include "market/screens/session_exit.h"
#include "market/screens/session_state.h"
#include "market/terminal/plain_output.h"
#include "market/terminal/terminal.h"
#include "market/trading/shared_data.h"
#include "market/trading/trading.h"

namespace {

// Asks until a legal quantity is typed; a fatal event ends the session. A five-minute
// warning leaves its marker text as the line, which reads as 0.
int32_t ask_quantity(int32_t maximum) {
    for (;;) {
        set_cursor(0, 23);
        clear_line();
        put_text(ESC "[0m  Enter quantity to trade (0-[%ld]): ", (long)maximum);
        input_line(line_buffer);
        if (check_input_event(line_buffer) != 0) end_session(SESSION_PLAYED);
        int32_t quantity = 0;
        if (parse_quantity(line_buffer, maximum, &quantity) == QUANTITY_OK) return quantity;
        show_error("Sorry, that is not a legal quantity");
    }
}

// Rewrites the counts the transaction changed in their market-table cells; plain output
// gives the company's row again, once.
void show_new_counts(int kind, int company, int security, const Holding *holding) {
    if (plain_output()) {
        show_market_row(company);
        return;
    }
    switch (kind) {
    case TRADE_BUY:
    case TRADE_SELL:
        update_count_cell(company, security, (long)holding->held[security]);
        break;
    case TRADE_BUY_SHORT:
    case TRADE_SELL_SHORT:
        put_text("%s", player.graphics_mode == 2 ? ESC "[0;32m" : ESC "[1m");
        update_count_cell(company, COMMON, (long)holding->short_shares);
        break;
    case TRADE_OPTION:
        update_count_cell(company, OPTIONS, (long)holding->held[OPTIONS]);
        update_count_cell(company, COMMON, (long)holding->held[COMMON]);
        break;
    default:
        break;
    }
}

}   // namespace

void trade(int kind) {
    if (kind < 0 || kind >= TRADE_KIND_COUNT) return;
    const int short_sale = (kind == TRADE_BUY_SHORT || kind == TRADE_SELL_SHORT);
    if (short_sale) show_short_column();

    const int company = select_company(1);
    int security = COMMON;
    if (kind == TRADE_BUY || kind == TRADE_SELL) security = select_stock_type();

    shared_data_refresh();   // what is offered is what the market holds now
    Company *listed = &market.companies[company];
    Holding *holding = &player.holdings[company];
    int32_t maximum = 0;
    const char *refusal = trade_limit(kind, security, listed, holding, player.cash, &maximum);
    if (refusal != nullptr) {
        show_error(refusal);
    } else {
        const int32_t asked = ask_quantity(maximum);
        put_text(ESC "[0;37m");
        // Saved at once with the caller's record, against the market as it is stored by
        // then: another caller may have taken units meanwhile.
        const int32_t quantity = shared_data_trade(kind, security, company, asked);
        if (quantity == SHARED_FAILED) {
            // Nothing changed: the caller must not take the trade for made.
            show_error("Sorry, your transaction could not be saved and was not made!");
        } else if (quantity > 0) {
            show_new_counts(kind, company, security, holding);
            put_text(ESC "[0;37m");
            set_cursor(0, 23);
            clear_line();
            put_text("  Transaction complete...");
            wait_for_enter();
        }
    }

    if (short_sale) show_common_column();
    clear_company_arrow();
}
