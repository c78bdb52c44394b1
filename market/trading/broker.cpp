// "Brokers Report": a paid tip on where one company's securities are heading.
#include <cstdlib>

#include "common/market_file.h"
#include "market/rules/broker_fee.h"
#include "market/screens/markers.h"
#include "market/screens/prompt_line.h"
#include "market/screens/selections.h"
#include "market/screens/session_state.h"
#include "market/terminal/terminal.h"
#include "market/trading/session_activity.h"
#include "market/trading/trading.h"

constexpr int BROKER_TABLES = 5;
constexpr int BROKER_TRENDS = 8;
constexpr int LAST_MENU_ROW = 21;

namespace {

// One vocabulary per column, indexed by the trend (0 falling .. 7 rising). The last tells
// the trend exactly, the third only its direction, the fourth only its strength; the first
// two are scrambled and mislead.
const char *const PHRASES[BROKER_TABLES][BROKER_TRENDS] = {
    {"heavily bought\r\n", "unchanged\r\n", "bought\r\n", "sold\r\n", "heavily sold\r\n",
     "traded heavily\r\n", "traded lightly\r\n", "lightly sold\r\n"},
    {"unchanged\r\n", "moderately bought\r\n", "bought\r\n", "traded heavily\r\n",
     "heavily bought\r\n", "sold\r\n", "unchanged\r\n", "unchanged\r\n"},
    {"sold\r\n", "sold\r\n", "sold\r\n", "unchanged\r\n", "unchanged\r\n", "bought\r\n",
     "bought\r\n", "bought\r\n"},
    {"traded heavily\r\n", "traded moderately\r\n", "traded lightly\r\n", "unchanged\r\n",
     "unchanged\r\n", "traded lightly\r\n", "traded moderately\r\n", "traded heavily\r\n"},
    {"heavily sold\r\n", "moderately sold\r\n", "lightly sold\r\n", "unchanged\r\n",
     "unchanged\r\n", "lightly bought\r\n", "moderately bought\r\n", "heavily bought\r\n"},
};

// clang-format off
const char *const KIND_NAMES[KIND_COUNT] = {
    "Options", "Common shares", "Preferred shares", "Bonds",
};
// clang-format on

}   // namespace

const char *broker_phrase(int table, int trend) {
    if (table < 0) table = 0;
    if (table >= BROKER_TABLES) table = BROKER_TABLES - 1;
    // The editor accepts trends 8 and 9 until the next daily update moves them back.
    if (trend < 0) trend = 0;
    if (trend >= BROKER_TRENDS) trend = BROKER_TRENDS - 1;
    return PHRASES[table][trend];
}

namespace {

// The table a draw of 0-127 picks, or -1 for "no information" (88 draws in 128).
int table_for_draw(int draw) {
    if (draw < 3) return 0;
    if (draw < 6) return 1;
    if (draw < 18) return 2;
    if (draw < 32) return 3;
    if (draw < 40) return 4;
    return -1;
}

// Writes the tip from row 17 on; returns the next free row.
int write_tip(const Company *company, int row) {
    const int table = table_for_draw(std::rand() & 127);
    if (table < 0) {
        clear_line();
        put_text("  No information available\r\n");
        return row + 1;
    }
    for (int kind = 0; kind < KIND_COUNT; kind++) {
        // The first table looks at the options still available, not at the issue.
        const int32_t offered = (table == 0 && kind == OPTIONS) ? company->available[kind]
                                                                : company->total[kind];
        if (offered == 0) continue;
        clear_line();
        put_text("  %s are expected to be %s", KIND_NAMES[kind],
                 broker_phrase(table, company->trend[kind]));
        row++;
    }
    return row;
}

}   // namespace

int broker_report() {
    if (!broker_fees_payable(player.cash, 1)) {
        show_error("Sorry, insufficient funds for broker report!");
        return 0;
    }
    if (!ask_yes_no("Spend $30 on brokers report ([Y]/N): ", 1)) return 0;

    const int chosen = select_company(0);
    // The fee is paid before the broker looks: no information costs the same.
    player.cash -= BROKER_FEE;
    session_activity_note(ACTIVITY_REPORT, chosen, -1, 1, BROKER_FEE);
    const Company *company = &market.companies[chosen];

    set_cursor(0, 15);
    put_text(ESC "[1;37m");
    clear_line();
    put_text("  Brokers Report on %.*s...\r\n", NAME_SIZE - 1, company->name);
    clear_line();
    put_text("\r\n");
    put_text(ESC "[0m");

    for (int row = write_tip(company, 17); row <= LAST_MENU_ROW; row++) {
        clear_line();
        put_text("\r\n");
    }
    wait_for_enter();
    clear_company_arrow();
    return 1;
}
