// The company editor and its two sub-editors: the general trend, each company's profile and
// its four securities, all in the market in memory.
#include "common/records.h"
#include "market/editor/editor.h"
#include "market/editor/editor_menus.h"
#include "market/editor/field_entry.h"
#include "market/editor/text_edit.h"
#include "market/help/help.h"

// Paging changes only editor_current_company, which the redraw functions and the sub-editors'
// arguments all take from here. The item is kept across rounds, so each menu run is given the last
// choice.
void company_edit() {
    editor_current_company = 0;
    show_edit_company_screen();
    show_editor_menu(&COMPANY_EDIT_MENU);
    int item = COMPANY_TREND;
    for (;;) {
        int key = run_menu_at(&COMPANY_EDIT_MENU, &item, editor_paging_key);
        if (key != MENU_CHOSEN) {
            // The new number is tested before it is stored, so paging stops at both ends: PgUp at
            // company 0 gives -1, and neither the company nor the screen changes.
            int next = editor_current_company + editor_page_step(key);
            if (next >= 0 && next < COMPANY_COUNT) {
                editor_current_company = next;
                show_edit_company_screen();
            }
            continue;
        }
        switch (item) {
        case COMPANY_TREND:
            edit_general_trend();   // shown on no editor screen: nothing to redraw
            break;
        case COMPANY_PROFILE:
            company_profile_edit(editor_current_company);
            break;
        case COMPANY_STOCK:
            company_stocks_edit(editor_current_company);
            break;
        case COMPANY_HELP:
            show_help_page(editor_help_pages[EDITOR_HELP_COMPANY]);
            break;
        // COMPANY_EXIT has no case of its own and leaves through here.
        default:
            return;
        }
        // The sub-editors and help draw over the menu rows, so the menu is put back before the
        // next choice. Paging skips this through its continue.
        show_editor_menu(&COMPANY_EDIT_MENU);
    }
}

// An out-of-range company returns before anything is drawn or changed. The current company is set
// here too, because the menu's "*" redraw reads that global and not the argument.
void company_profile_edit(int company) {
    if (company < 0 || company >= COMPANY_COUNT)
        return;
    editor_current_company = company;
    show_editor_menu(&COMPANY_PROFILE_MENU);
    int item = PROFILE_NAME;
    for (;;) {
        // No paging filter is passed, so the result is not looked at and the item alone decides;
        // the company stays the same for the whole visit.
        run_menu_at(&COMPANY_PROFILE_MENU, &item, nullptr);
        switch (item) {
        case PROFILE_NAME:
            edit_company_name(company);
            // A field edit leaves the menu rows standing, so only the prompt is written again.
            // Help needs the whole menu back.
            show_edit_prompt();
            break;
        case PROFILE_SYMBOL:
            edit_company_symbol(company);
            show_edit_prompt();
            break;
        case PROFILE_TYPE:
            edit_company_type(company);
            show_edit_prompt();
            break;
        case PROFILE_HISTORY:
            company_history_edit(company);   // draws this menu and the prompt again
            break;
        case PROFILE_HELP:
            show_help_page(editor_help_pages[EDITOR_HELP_COMPANY_PROFILE]);
            show_editor_menu(&COMPANY_PROFILE_MENU);
            break;
        default:
            return;
        }
    }
}

void company_stocks_edit(int company) {
    if (company < 0 || company >= COMPANY_COUNT)
        return;
    editor_current_company = company;
    show_editor_menu(&COMPANY_STOCKS_MENU);
    int item = STOCKS_OPTIONS;
    for (;;) {
        run_menu_at(&COMPANY_STOCKS_MENU, &item, nullptr);
        switch (item) {
        case STOCKS_OPTIONS:
        case STOCKS_COMMON:
        case STOCKS_PREFERRED:
        case STOCKS_BONDS:
            // The item's distance from STOCKS_OPTIONS is added to OPTIONS: STOCKS_BONDS is 3
            // further, giving OPTIONS + 3. The menu items and the security numbers must therefore
            // keep the same order.
            edit_company_stock(OPTIONS + (item - STOCKS_OPTIONS), company);
            show_edit_prompt();
            break;
        case STOCKS_HELP:
            show_help_page(editor_help_pages[EDITOR_HELP_COMPANY_STOCKS]);
            show_editor_menu(&COMPANY_STOCKS_MENU);
            break;
        default:
            return;
        }
    }
}
