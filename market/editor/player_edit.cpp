// The player editor: one record of market.plr after the other, PgUp and PgDn to move.
#include "common/records.h"
#include "market/editor/editor.h"
#include "market/editor/editor_menus.h"
#include "market/editor/field_entry.h"
#include "market/editor/player_records.h"
#include "market/help/help.h"
#include "market/screens/error_log.h"
#include "market/screens/player_profile.h"
#include "market/screens/prompt_line.h"
#include "market/screens/section_bar.h"
#include "market/screens/session_exit.h"

namespace {

// Describes where edit_player came from. The two must be replaced together, or a write-back would
// put one player's data in another's place.
EditedRecord shown;   // the record in edit_player

// A record that cannot be written back ends the session, which still saves the caller's own
// record from memory.
void write_back_or_end() {
    // An unchanged record returns RECORD_OK without touching the file. A successful write may also
    // update shown.position, so callers must read the position afterwards.
    int rc = write_back_player_record(&edit_player, &shown);
    if (rc == RECORD_OK)
        return;
    if (rc == RECORD_NO_SEEK)
        report_error(1, "Error - Can't seek player record.");
    else
        report_error(1, "Error - Can't write player record.");
    end_session(SESSION_PLAYED);
}

void show_loaded(const Player *loaded, const EditedRecord *record) {
    edit_player = *loaded;
    shown = *record;
    show_edit_player_screen();
}

void next_record() {
    // The write-back comes first for two reasons: loading replaces edit_player, and the next
    // position has to be computed from where the record lies now.
    write_back_or_end();
    Player loaded;
    EditedRecord record;
    // The load fills local copies, so at the end of the file or on a failed open the current
    // record stays on show and can still be edited.
    switch (load_player_record(shown.position + PLAYER_FILE_SIZE, 0, &loaded, &record)) {
    case RECORD_OK:
        show_loaded(&loaded, &record);
        break;
    case RECORD_END:
        show_error("End of file encountered!");
        show_edit_prompt();
        break;
    case RECORD_NO_FILE:
        show_error("Error - Can't access player file");
        show_edit_prompt();
        break;
    default:
        show_error("Error - Can't seek in player file");
        end_session(SESSION_PLAYED);
    }
}

void previous_record() {
    // At the first record there is nowhere to go, so its changes stay in the buffer until a later
    // move or the exit writes them.
    if (shown.position <= 0) {
        show_error("Beginning of file encountered!");
        show_edit_prompt();
        return;
    }
    write_back_or_end();
    if (shown.position <= 0) {
        // Another copy's daily rewrite moved the record to the front while it was on show.
        show_error("Beginning of file encountered!");
        show_edit_prompt();
        return;
    }
    Player loaded;
    EditedRecord record;
    // The position was checked again after the write-back, so the subtraction starts from a record
    // that is not the first.
    switch (load_player_record(shown.position - PLAYER_FILE_SIZE, 0, &loaded, &record)) {
    case RECORD_OK:
        show_loaded(&loaded, &record);
        break;
    case RECORD_NO_FILE:
        show_error("Error - Can't access player file");
        show_edit_prompt();
        break;
    case RECORD_NO_SEEK:
        report_error(1, "Error - Can't seek in player record.");
        end_session(SESSION_PLAYED);
    default:
        report_error(1, "Error - Can't read player record.");
        end_session(SESSION_PLAYED);
    }
}

// The mark is only ever set here. A refused or empty answer must not clear it, or an earlier edit
// of the same record would be lost.
void note_change(int changed) {
    if (changed)
        shown.changed = 1;
    show_edit_prompt();
}

}   // namespace

void player_edit() {
    editor_selected_company = 0;
    Player loaded;
    EditedRecord record;
    // Opens on the record at position 0. On failure the function returns before anything is drawn
    // and before shown describes a record.
    int rc = load_player_record(0, 1, &loaded, &record);
    if (rc == RECORD_NO_FILE) {
        show_error("Error - Can't access player file");
        return;
    }
    if (rc != RECORD_OK) {
        report_error(1, "Error - Can't read player file");
        return;
    }
    show_loaded(&loaded, &record);
    PLAYER_EDIT_MENU.draw();
    show_messages_bar();
    show_edit_prompt();

    // item lives outside the loop, so the menu position is kept while paging from record to
    // record.
    int item = PLAYER_NAME;
    for (;;) {
        int key = run_menu_at(&PLAYER_EDIT_MENU, &item, editor_paging_key);
        if (key != MENU_CHOSEN) {
            // Only a positive step goes forward; any other goes back.
            if (editor_page_step(key) > 0)
                next_record();
            else
                previous_record();
            continue;
        }
        switch (item) {
        case PLAYER_NAME:
            note_change(edit_player_name());
            break;
        case PLAYER_LAST_PLAYED:
            note_change(edit_player_last_played());
            break;
        case PLAYER_LAST_TRADED:
            note_change(edit_player_last_traded());
            break;
        case PLAYER_GRAPHICS:
            note_change(edit_player_graphics_mode());
            break;
        case PLAYER_HOLDINGS:
            // Passing the shared selection itself means that the company paged to here is still
            // selected when the next player's holdings are opened.
            if (holdings_edit(&editor_selected_company))
                shown.changed = 1;
            show_editor_menu(&PLAYER_EDIT_MENU);
            break;
        case PLAYER_HELP:
            show_help_page(editor_help_pages[EDITOR_HELP_PLAYER]);
            show_editor_menu(&PLAYER_EDIT_MENU);
            break;
        default:
            // Leaving the menu writes the record on show, which no paging key has written yet.
            write_back_or_end();
            return;
        }
    }
}
