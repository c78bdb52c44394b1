// The editor main menu: players, companies, help.
#include "market/editor/editor.h"
#include "market/editor/editor_menus.h"
#include "market/help/help.h"

void editor_main() {
    show_editor_menu(&EDITOR_MAIN_MENU);
    int item = MAIN_EDIT_PLAYERS;
    for (;;) {
        // With no paging filter the return value carries nothing needed here; the chosen item
        // does.
        run_menu_at(&EDITOR_MAIN_MENU, &item, nullptr);
        switch (item) {
        case MAIN_EDIT_PLAYERS:
            player_edit();
            break;
        case MAIN_EDIT_COMPANIES:
            company_edit();
            break;
        case MAIN_EDITOR_HELP:
            show_help_page(editor_help_pages[EDITOR_HELP_GENERAL]);
            break;
        default:
            return;
        }
        // Players, companies and help overwrite the menu rows, so the menu is drawn again after
        // any of them, but not on exit.
        show_editor_menu(&EDITOR_MAIN_MENU);
    }
}
