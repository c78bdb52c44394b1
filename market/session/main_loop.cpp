// Program start and the main command loop.
#include <csignal>
#include <cstring>

#include "door/opendoor.h"
#include "market/editor/editor.h"
#include "market/help/help.h"
#include "market/screens/company_profile.h"
#include "market/screens/error_log.h"
#include "market/screens/markers.h"
#include "market/screens/market_table.h"
#include "market/screens/menu_loop.h"
#include "market/screens/menus.h"
#include "market/screens/plain_menu.h"
#include "market/screens/prompt_line.h"
#include "market/screens/section_bar.h"
#include "market/screens/selections.h"
#include "market/screens/session_events.h"
#include "market/screens/session_exit.h"
#include "market/screens/session_state.h"
#include "market/session/config.h"
#include "market/session/main_loop.h"
#include "market/session/options.h"
#include "market/session/startup.h"
#include "market/session/trading_menu.h"
#include "market/terminal/caller_line.h"
#include "market/terminal/cursor_track.h"
#include "market/terminal/plain_output.h"
#include "market/terminal/terminal.h"
#include "market/trading/trading.h"

namespace {

const int MENU_COLUMN = 30;
// Item i is marked at row MENU_FIRST_ROW + i, so items 0 to 6 take rows 15 to 21.
const int MENU_FIRST_ROW = 15;
// Down and End stop here, so this has to equal the highest MainItem value; a smaller number would
// put the last items out of reach of those keys.
const int MENU_LAST_ITEM = 6;
const int KEY_CTRL_E = 5;
const int PASSWORD_TRIES = 3;

}   // namespace

// The values serve twice: run_main_item switches on them, and the loop adds them to MENU_FIRST_ROW
// to place the mark. They have to run from 0 without gaps, in the order of the rows; ITEM_HELP, 5,
// is marked at row 20.
enum MainItem {
    ITEM_BROKER   = 0,
    ITEM_PROFILE  = 1,
    ITEM_TRADE    = 2,
    ITEM_PAGE     = 3,
    ITEM_GRAPHICS = 4,
    ITEM_HELP     = 5,
    ITEM_EXIT     = 6,
};

namespace {

void draw_main_screen() {
    clear_screen();
    show_market_table();
    show_main_menu();
    show_messages_bar();
    show_cash_line();
}

// Reads the editor password like input_line, but echoes one asterisk per character typed.
// A session event replaces the line by its marker.
void input_password(char *buffer) {
    int n = 0;
    int room = cursor_track_echo_room();   // as input_line: never past the last column
    // Asterisks on the screen, which can be fewer than the n characters held. With room for 10 and
    // 12 typed, the first two backspaces only shorten the buffer (n 11, then 10); the third makes
    // n 9 and erases an asterisk.
    int echoed = 0;
    buffer[0] = '\0';
    for (;;) {
        int key = get_key();
        switch (key) {
        // The marker overwrites whatever was typed so far, and the caller hands the buffer to
        // check_input_event to find out about the event.
        case KEY_NO_CARRIER:   std::strcpy(buffer, MARK_NO_CARRIER); return;
        case KEY_NOT_ACTIVE:   std::strcpy(buffer, MARK_NOT_ACTIVE); return;
        case KEY_TIME_WARNING: std::strcpy(buffer, MARK_TIME_WARNING); return;
        case KEY_TIMEOUT:      std::strcpy(buffer, MARK_TIMEOUT); return;
        default: break;
        }
        if (key == '\r' || key == '\n')
            return;
        if (key == '\b' || key == 127) {
            if (n > 0) {
                buffer[--n] = '\0';
                if (echoed > n) {
                    echoed--;
                    erase_chars(1);
                }
            }
            continue;
        }
        // One byte is kept back for the terminator. Once the buffer is full, further keys are
        // dropped without an asterisk, while Enter and backspace still work.
        if (key != 0 && n < LINE_BUFFER_SIZE - 1) {
            buffer[n++] = (char)key;
            buffer[n] = '\0';
            // A negative room puts no limit on the echo. When the room is used up the character is
            // still stored, so a long password is compared whole.
            if (room < 0 || echoed < room) {
                echoed++;
                put_char('*');
            }
        }
    }
}

}   // namespace

// The password question behind Ctrl-E. The typed password is never shown or logged.
void ask_editor_password() {
    set_cursor(0, 23);
    clear_line();
    put_text(ESC "[0;37;40m  Enter password: ");
    char typed[LINE_BUFFER_SIZE];
    input_password(typed);
    // Tested before the comparison, so that an event which ends the session is not logged and
    // counted as a wrong password.
    if (check_input_event(typed) != 0)
        end_session(SESSION_PLAYED);

    // No password configured: nothing typed opens the editor.
    int accepted = config.editor_password[0] != '\0' &&
                   std::strcmp(typed, config.editor_password) == 0;
    std::memset(typed, 0, sizeof typed);
    if (!accepted) {
        report_error(0, "->Unauthorized attempt to enter editor!");
        show_error("Wrong password.  Access Denied!");
        // The count is session state, not a local, so wrong answers add up over separate presses
        // of Ctrl-E until the right password resets it.
        password_attempts++;
        if (password_attempts >= PASSWORD_TRIES) {
            show_error("Too many attempts, aborting game!");
            end_session_because(SESSION_PLAYED, "three wrong editor passwords");
        }
    } else {
        // Only a remote session leaves this line in the log; a wrong password is logged for local
        // sessions too.
        if (is_remote())
            report_error(0, "->Editor entered...");
        editor_main();
        password_attempts = 0;
        // The editor has used the screen, so everything is drawn again. The cash line follows
        // below, where the refused path needs it as well to replace the prompt.
        clear_screen();
        show_market_table();
        show_main_menu();
        show_messages_bar();
    }
    show_cash_line();
}

namespace {

// Runs one item, then redraws what that item may have overwritten; the loop itself draws nothing
// but the mark. A new item has to restore the menu and the cash line here before it breaks.
void run_main_item(int item) {
    switch (item) {
    case ITEM_BROKER:
        // The menu is redrawn only when the report returns nonzero; the cash line is redrawn
        // either way.
        if (broker_report() != 0)
            show_main_menu();
        show_cash_line();
        break;
    case ITEM_PROFILE:
        company_profile();
        show_market_table();
        show_main_menu();
        show_cash_line();
        break;
    case ITEM_TRADE:
        trading_menu();
        show_main_menu();
        show_cash_line();
        break;
    case ITEM_PAGE:
        // Nonzero asks for the whole screen again; otherwise the menu alone is redrawn.
        if (page_sysop() != 0) {
            clear_screen();
            show_market_table();
            show_messages_bar();
            show_cash_line();
        }
        show_main_menu();
        break;
    case ITEM_GRAPHICS:
        if (graphics_menu() != 0) {
            clear_screen();
            show_market_table();
            show_messages_bar();
        }
        show_main_menu();
        show_cash_line();
        break;
    case ITEM_HELP:
        help_menu();
        show_main_menu();
        show_cash_line();
        break;
    case ITEM_EXIT:
        // The default answer is no, and any no falls through to put the cash line back over the
        // question.
        if (ask_yes_no("Sure you want to quit (Y/[N]): ", 0))
            end_session_because(SESSION_PLAYED, "quit");
        show_cash_line();
        break;
    default:
        break;
    }
}

// Holds the message for three seconds before the session ends. It does not return, so the breaks
// after its calls are never reached.
[[noreturn]] void event_exit(const char *message) {
    set_cursor(0, 23);
    put_text("%s", message);
    sleep_seconds(3);
    end_session(SESSION_PLAYED);
}

[[noreturn]] void main_command_loop() {
    // Kept across turns, so the mark comes back to the item last chosen.
    int item = 0;
    int told = 0;   // plain output: see plain_menu_turn
    for (;;) {
        int key;
        if (plain_output()) {
            key = plain_menu_turn(&MAIN_MENU_SPEC, item, &told);
            // Negative when the key belongs to no item; the key then goes on to the switch
            // unchanged.
            int chosen = plain_key_item(key, MAIN_MENU_SPEC.item_count);
            if (chosen >= 0) {   // an item's own key: as if marked and Enter typed
                item = chosen;
                key = '\r';
            }
            // Only the movement keys leave told as it is. An item's own key has become Enter by
            // now, so it resets told as well.
            if (key != DOOR_KEY_UP && key != DOOR_KEY_DOWN && key != DOOR_KEY_HOME &&
                key != DOOR_KEY_END && key != '8' && key != '2' && key != '7' && key != '1')
                told = 0;   // the menu is shown again after an item, or the key is not its own
        } else {
            mark_menu_item(1, MENU_COLUMN, MENU_FIRST_ROW + item);
            key = get_menu_key();
        }
        switch (key) {
        case '\r':
        case ' ':
            mark_menu_item(0, MENU_COLUMN, MENU_FIRST_ROW + item);
            run_main_item(item);
            break;
        case KEY_CTRL_E:
            // Without editor access the key does nothing, and no prompt gives the editor away.
            if (editor_access) {
                mark_menu_item(0, MENU_COLUMN, MENU_FIRST_ROW + item);
                int remembered = item;
                ask_editor_password();
                item = remembered;
            }
            break;
        case '*':
            draw_main_screen();
            break;
        case '8':
        case DOOR_KEY_UP:
            // The mark stops at the ends and does not wrap. The old row is cleared before item
            // changes, because the next turn marks only the new one.
            if (item != 0) {
                clear_menu_mark(MENU_COLUMN, MENU_FIRST_ROW + item);
                item--;
            }
            break;
        case '2':
        case DOOR_KEY_DOWN:
            if (item != MENU_LAST_ITEM) {
                clear_menu_mark(MENU_COLUMN, MENU_FIRST_ROW + item);
                item++;
            }
            break;
        case '7':
        case DOOR_KEY_HOME:
            if (item != 0) {
                clear_menu_mark(MENU_COLUMN, MENU_FIRST_ROW + item);
                item = 0;
            }
            break;
        case '1':
        case DOOR_KEY_END:
            if (item != MENU_LAST_ITEM) {
                clear_menu_mark(MENU_COLUMN, MENU_FIRST_ROW + item);
                item = MENU_LAST_ITEM;
            }
            break;
        case KEY_NO_CARRIER:
            event_exit("Loss of carrier, termination game...");
            break;
        case KEY_NOT_ACTIVE:
            event_exit("No keyboard activity, termination game...");
            break;
        case KEY_TIME_WARNING:
            // Unlike the other events this one lets the session go on: the warning stands for
            // three seconds, then the cash line replaces it.
            set_cursor(0, 23);
            put_text("Warning...Less than 5 minutes remaining...");
            sleep_seconds(3);
            show_cash_line();
            break;
        case KEY_TIMEOUT:
            event_exit("Time expired, termination game...");
            break;
        default:
            break;
        }
    }
}

}   // namespace

int market_main(int argc, char **argv) {
    // Past a file-size limit a write fails and is reported; the signal would end the door in
    // the middle of its first log line, before the door library has set up its own signals.
    std::signal(SIGXFSZ, SIG_IGN);
    note_session_start();
    // Defaults come before the command line and the start-up, since setting them later would undo
    // any setting made there.
    set_default_config();
    char *args[MARKET_POSITIONAL_MAX + 1];
    int count = market_command_line(argc, argv, args);
    mkinit(count, args);
    draw_main_screen();
    main_command_loop();
}
