// The screens before the main screen: sign-on, graphics-mode choice, the
// new-player text, the documentation menu and the known player's title screen.
#include "market/session/startup_screens.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "common/file_access.h"
#include "market/screens/error_log.h"
#include "market/screens/prompt_line.h"
#include "market/screens/screen_mode.h"
#include "market/screens/session_events.h"
#include "market/screens/session_exit.h"
#include "market/screens/session_state.h"
#include "market/screens/title_banner.h"
#include "market/session/config.h"
#include "market/session/text_lines.h"
#include "market/terminal/plain_output.h"
#include "market/terminal/terminal.h"

namespace {

const int DISPLAY_LINE_LIMIT = 254;   // characters per display-file line
const int PAGE_FIRST_COUNT = 4;       // the banner's lines on the first page
const int PAGE_BREAK_COUNT = 21;

}   // namespace

// Runs before the caller's record is looked up, so it sends plain text and doesn't consult the
// graphics mode.
void show_sign_on() {
    put_text("\r\n\n");
    put_text("The Vantrelium Stock Exchange\r\n");
    put_text("Version 4.00 - 05/10/05\r\n");
    put_text("\r\n");
    put_text("Requires ANSI/VT100 support\r\n");
    put_text("Remember to set your Num Lock key...\r\n");
    put_text("\r\n");
    wait_for_enter();
}

void choose_graphics_mode() {
    show_title_banner();
    put_text("        PLAYER GRAPHICS MODE SETTINGS\r\n\r\n");
    put_text("             [0] Standard ASCII\r\n");
    put_text("             [1] IBM extended set\r\n");
    put_text("             [2] IBM exteded w/color\r\n\r\n");
    put_text("        Please select graphics mode (0-2): ");
    for (;;) {
        int key = get_key();
        if (key >= '0' && key <= '2') {
            player.graphics_mode = (int16_t)(key - '0');
            return;
        }
        // Session events arrive through get_key as codes in this range. One that
        // report_session_event answers with 0 leaves the loop waiting for a choice, as does any
        // other key.
        if (key >= KEY_TIMEOUT && key <= KEY_NO_CARRIER) {
            if (report_session_event(key) != 0)
                end_session(SESSION_PLAYED);
        }
    }
}

namespace {

// Sends the open file's lines with their own line ends, pausing every page.
void page_display_file(FileHandle *file) {
    char line[DISPLAY_LINE_LIMIT + 3];
    int count = PAGE_FIRST_COUNT;
    while (read_text_line(file->stream, line, DISPLAY_LINE_LIMIT) >= 0) {
        put_text("%s", line);
        count++;
        if (count == PAGE_BREAK_COUNT) {
            put_text("                            Press [ENTER] to continue...");
            input_line(line_buffer);
            if (check_input_event(line_buffer) != 0) {
                file_close(file);
                sleep_seconds(3);
                end_session(SESSION_PLAYED);
            }
            if (!plain_output())   // plain output leaves the answered prompt standing
                erase_chars((int)std::strlen(line_buffer) + 55);
            count = 1;
        }
    }
}

}   // namespace

// Returns -1 without a message when the file can't be opened, so each caller reports the error in
// its own words.
int show_display_file(const char *name) {
    FileHandle file;
    file_init(&file, name);
    if (file_open(&file, FILE_READ, 1, 0) != 0)
        return -1;
    page_display_file(&file);
    file_close(&file);
    return 0;
}

void show_new_player_text() {
    show_title_banner();
    if (show_display_file("market.new") != 0) {
        report_error(0, "Error [39] - Can't locate new player file (market.new).");
        // A missing text doesn't stop the start-up; only the pause after it is left out.
        return;
    }
    wait_for_enter();
}

namespace {

// input_field with the documentation menu's handling of an ending event.
void documentation_field(char *buffer) {
    input_field(buffer);
    if (check_input_event(buffer) != 0) {
        sleep_seconds(3);
        end_session(SESSION_PLAYED);
    }
}

// The decimal value at the start of the answer, as atoi reads it; out of range gives 0.
long documentation_choice(const char *answer) {
    errno = 0;
    long value = std::strtol(answer, nullptr, 10);
    if (errno == ERANGE)
        return 0;
    return value;
}

void capture_documentation() {
    FileHandle file;
    file_init(&file, config.doc_file);
    if (file_open(&file, FILE_READ, 1, 0) != 0) {
        report_error(1, "Error [41] - Can't locate documentation file (%s).", config.doc_file);
        sleep_seconds(5);
        return;
    }
    char answer[LINE_BUFFER_SIZE];
    put_text("  Setup your capture, then press ENTER...");
    input_field(answer);
    if (check_input_event(answer) != 0) {
        file_close(&file);
        sleep_seconds(3);
        end_session(SESSION_PLAYED);
    }
    char line[DISPLAY_LINE_LIMIT + 3];
    while (read_text_line(file.stream, line, DISPLAY_LINE_LIMIT) >= 0)
        put_text("%s", line);
    file_close(&file);
    put_text("  Documentation complete, terminate capture then press ENTER...");
    documentation_field(answer);
}

}   // namespace

void documentation_menu() {
    show_title_banner();
    put_text("  Documentation Capture/View\r\n");
    put_text("\r\n");
    put_text("   1. View Documentation\r\n");
    put_text("   2. Capture Documentation\r\n");
    put_text("   3. Skip Documentation\r\n");
    put_text("\r\n");
    char answer[LINE_BUFFER_SIZE];
    long choice;
    do {
        put_text("  Enter desired function (1-3): ");
        documentation_field(answer);
        choice = documentation_choice(answer);
    } while (choice < 1 || choice > 3);

    // Choice 3 matches neither branch and simply returns.
    if (choice == 1) {
        if (show_display_file(config.doc_file) != 0) {
            report_error(1, "Error [40] - Can't locate documentation file (%s).", config.doc_file);
            sleep_seconds(5);
        }
    } else if (choice == 2) {
        capture_documentation();
    }
}

void show_title_screen() {
    clear_screen();
    const char *name;
    switch (screen_mode()) {
    case 0: name = "market.ttn"; break;
    case 1: name = "market.tti"; break;
    case 2: name = "market.ttc"; break;
    default: return;
    }
    FileHandle file;
    file_init(&file, name);
    if (file_open(&file, FILE_READ, 1, 0) != 0) {
        report_error(0, "Error [42] - Can't locate title screen file (%s).", name);
        return;
    }
    char line[DISPLAY_LINE_LIMIT + 3];
    while (read_text_line(file.stream, line, DISPLAY_LINE_LIMIT) >= 0) {
        put_text("%s", line);
        // Checked after each line, so a key stops the screen at a line end and the file is still
        // closed below.
        if (key_waiting()) {
            // A key ends the title screen and is thrown away; a session event is not a key
            // press, and the five-minute warning comes only once, so it waits for the next prompt.
            put_back_event(get_key());
            break;
        }
    }
    file_close(&file);
}
