// The holdings editor: the player's cash and the holding in one company at a time.
#include "common/records.h"
#include "market/editor/editor.h"
#include "market/editor/editor_menus.h"
#include "market/editor/field_entry.h"
#include "market/help/help.h"
#include "market/screens/markers.h"
#include "market/screens/menu_loop.h"
#include "market/screens/player_profile.h"

namespace {

// Moves the arrow and the four holdings lines to the next or previous company; no wrap.
void page_company(int *company, int step) {
    // A step beyond the first or last company is ignored, leaving the arrow and the lines as they
    // are.
    int next = *company + step;
    if (next < 0 || next >= COMPANY_COUNT)
        return;
    // The old arrow must be cleared before *company changes, because its row is worked out from
    // the old index: company 3 is on row 5.
    clear_company_mark(EDITOR_ARROW_COLUMN, 2 + *company);
    *company = next;
    editor_selected_company = next;
    mark_company(0, EDITOR_ARROW_COLUMN, 2 + next);
    show_player_holdings(next);
}

}   // namespace

// *company is both input and output: it selects the starting company and keeps the last one paged
// to. An index out of range starts at 0.
bool holdings_edit(int *company) {
    if (*company < 0 || *company >= COMPANY_COUNT)
        *company = 0;
    editor_selected_company = *company;
    bool changed = false;
    show_editor_menu(&HOLDINGS_EDIT_MENU);
    int item = HOLDINGS_MONEY;
    for (;;) {
        int key = run_menu_at(&HOLDINGS_EDIT_MENU, &item, editor_paging_key);
        // Any result but a chosen item is treated as a paging key.
        if (key != MENU_CHOSEN) {
            page_company(company, editor_page_step(key));
            continue;
        }
        switch (item) {
        case HOLDINGS_MONEY:
            changed |= edit_player_money() != 0;
            show_edit_prompt();
            break;
        case HOLDINGS_OPTIONS:
        case HOLDINGS_COMMON:
        case HOLDINGS_PREFERRED:
        case HOLDINGS_BONDS:
            // The four menu items must be consecutive and in the order of the kinds: the second
            // item gives OPTIONS + 1, which is common stock.
            changed |= edit_player_holding(OPTIONS + (item - HOLDINGS_OPTIONS), *company) != 0;
            show_edit_prompt();
            break;
        case HOLDINGS_HELP:
            show_help_page(editor_help_pages[EDITOR_HELP_HOLDINGS]);
            show_editor_menu(&HOLDINGS_EDIT_MENU);
            break;
        default:
            // The result covers the whole visit, so one stored value on any company is enough for
            // the caller to mark the record changed.
            return changed;
        }
    }
}
