// The price-change report at the start of a session: moves, crashes and splits since the
// player's last visit, company by company.
#include "common/market_file.h"
#include "market/screens/kind_words.h"
#include "market/screens/session_state.h"
#include "market/screens/title_banner.h"
#include "market/terminal/plain_output.h"
#include "market/terminal/terminal.h"
#include "market/trading/report_prompt.h"
#include "market/trading/trading.h"

#define RED          ESC "[0;31m"
#define BRIGHT_GREEN ESC "[1;32m"
#define WHITE        ESC "[0;37m"
#define BRIGHT_WHITE ESC "[1;37m"

namespace {

// Blanks after each kind's cell, so the cells line up under the column heads.
const char *const CELL_ENDS[KIND_COUNT] = {"      ", "       ", "      ", "\r\n"};

void set_colour(const char *attribute) {
    if (player.graphics_mode == 2) put_text("%s", attribute);
}

// A crash of the kind wins over a split of the company, a split over a kind not offered.
void show_cell(const Company *company, const Holding *holding, int kind) {
    if (holding->crash_count[kind] != 0) {
        set_colour(RED);
        put_text("CRASHED");
    } else if (holding->split_count != 0) {
        set_colour(BRIGHT_GREEN);
        put_text("  SPLIT");
    } else if (company->total[kind] == 0) {
        set_colour(WHITE);
        put_text("      -");
    } else {
        const int change = company->price[kind][0] - holding->last_price[kind];
        set_colour(change < 0 ? RED : change > 0 ? BRIGHT_GREEN : BRIGHT_WHITE);
        put_text("%4d.00", change);
    }
    put_text("%s", CELL_ENDS[kind]);
}

// Plain output: a company's changes as one line, "IGM: common 5.00; preferred -2.00", the
// kinds it does not offer left out unless they crashed.
void show_plain_changes(const Company *company, const Holding *holding) {
    put_text("%.*s:", SYMBOL_SIZE - 1, company->symbol);
    const char *separator = " ";
    for (int kind = 0; kind < KIND_COUNT; kind++) {
        if (holding->crash_count[kind] != 0)
            put_text("%s%s CRASHED", separator, kind_word(kind));
        else if (company->total[kind] == 0)
            continue;
        else if (holding->split_count != 0)
            put_text("%s%s SPLIT", separator, kind_word(kind));
        else
            put_text("%s%s %d.00", separator, kind_word(kind),
                     company->price[kind][0] - holding->last_price[kind]);
        separator = "; ";
    }
    put_text("\r\n");
}

}   // namespace

void show_price_changes() {
    show_title_banner();
    put_text(BRIGHT_WHITE);
    put_text("                    PRICE CHANGES SINCE YOU WERE LAST ON\r\n");
    put_text("\r\n");
    if (!plain_output())
        put_text("          Company     Options      Common       Preferred      Bonds\r\n");
    show_report_rule();
    put_text(WHITE);

    for (int i = 0; i < COMPANY_COUNT; i++) {
        const Company *company = &market.companies[i];
        Holding *holding = &player.holdings[i];
        if (plain_output()) {
            show_plain_changes(company, holding);
        } else {
            put_text(ESC "[0m");
            put_text("            %.*s      ", SYMBOL_SIZE - 1, company->symbol);
            for (int kind = 0; kind < KIND_COUNT; kind++)
                show_cell(company, holding, kind);
        }
        // Reported now: the next session shows only what happens after this one.
        for (int kind = 0; kind < KIND_COUNT; kind++) holding->crash_count[kind] = 0;
        holding->split_count = 0;
    }

    put_text(BRIGHT_WHITE);
    show_report_rule();
    put_text("\r\n");
    set_colour(BRIGHT_GREEN);
    put_text("                          Press [ENTER] to continue...");
    finish_report_prompt();
}
