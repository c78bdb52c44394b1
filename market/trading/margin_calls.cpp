// Margin calls at the start of a session: short sales whose stock has risen too far are
// bought back by force, paid first from the cash, then from the sale of other holdings.
#include "common/market_file.h"
#include "market/screens/session_state.h"
#include "market/screens/title_banner.h"
#include "market/terminal/plain_output.h"
#include "market/terminal/terminal.h"
#include "market/trading/report_prompt.h"
#include "market/trading/session_activity.h"
#include "market/trading/trading.h"

namespace {

// Sells everything the player holds in one company at today's prices.
void sell_holdings(int index) {
    Company *company = &market.companies[index];
    Holding *holding = &player.holdings[index];
    int any = 0;
    for (int kind = 0; kind < KIND_COUNT; kind++) any |= holding->held[kind] > 0;
    if (!any) return;
    put_text("        Insufficient Funds, selling holdings in %.*s\r\n", SYMBOL_SIZE - 1,
             company->symbol);
    for (int kind = 0; kind < KIND_COUNT; kind++) {
        const int32_t count = margin_sale(company, holding, kind, &player.cash);
        if (count <= 0) continue;
        session_activity_note(ACTIVITY_MARGIN_SALE, index, kind, count, company->price[kind][0]);
    }
}

// Closes the short position in one called company and adds its cost to the amount due,
// selling other holdings while the cash does not cover what is due so far.
void settle_call(int index, int64_t *due) {
    Company *company = &market.companies[index];
    Holding *holding = &player.holdings[index];
    const int64_t shares = holding->short_shares;
    if (!plain_output()) {
        put_text("                          %.*s          ", SYMBOL_SIZE - 1, company->symbol);
        put_text("%7ld     ", (long)shares);
    }

    const int64_t cost = margin_buy_back(company, holding, &player.cash);
    if (plain_output())   // the row in words
        put_text("        %.*s: %ld shares short, cost %ld.00\r\n", SYMBOL_SIZE - 1,
                 company->symbol, (long)shares, (long)cost);
    else
        put_text("%7ld.00\r\n", (long)cost);
    *due += cost;
    session_activity_note(ACTIVITY_MARGIN_BUY_BACK, index, COMMON, (int32_t)shares,
                          company->price[COMMON][0]);

    for (int i = 0; i < COMPANY_COUNT && player.cash < *due; i++) sell_holdings(i);
}

}   // namespace

int margin_calls() {
    int called = 0;
    for (int i = 0; i < COMPANY_COUNT; i++)
        called |= margin_call_applies(&market.companies[i], &player.holdings[i]);
    if (!called) return 0;

    show_title_banner();
    put_text(ESC "[1;37m");
    put_text("                             NOTICE: MARGIN CALL\r\n");
    put_text("\r\n");
    if (!plain_output())
        put_text("                        Company     Shares Short      Cost\r\n");
    show_report_rule();
    put_text(ESC "[0;37m");

    int64_t due = 0;
    for (int i = 0; i < COMPANY_COUNT; i++)
        if (margin_call_applies(&market.companies[i], &player.holdings[i])) settle_call(i, &due);

    put_text(ESC "[1;37m");
    show_report_rule();
    put_text(ESC "[0;37m");

    const int wiped_out = margin_settle(&player.cash, due);
    if (wiped_out)
        put_text("        Insufficient Funds, you are wiped out\r\n");
    // The cost of the calls is taken from the cash only now: the last entry carries the cash
    // the calls leave.
    session_activity_note(ACTIVITY_MARGIN_SALE, -1, -1, 0, 0);

    put_text("\r\n");
    if (player.graphics_mode == 2) put_text(ESC "[1;36;40m");
    put_text("                          Press [ENTER] to continue...");
    finish_report_prompt();
    return wiped_out;
}
