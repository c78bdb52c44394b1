// The full-screen text editor on the terminal: draws the block, reads the keys, asks the
// abort and save questions.
#include "market/editor/text_edit.h"

#include <cstring>

#include "common/file_access.h"
#include "market/editor/text_block.h"
#include "market/screens/session_events.h"
#include "market/terminal/terminal.h"

namespace {

const int QUESTION_EVENT_PAUSE_SECONDS = 2;

}   // namespace

void show_trimmed(const char *text) {
    int length = (int)std::strlen(text);
    while (length > 0 && text[length - 1] == ' ')
        length--;
    if (length > 0)
        put_text("%.*s", length, text);
}

struct EditScreen {
    int left;
    int top;
    int rows;
    int status_column;
    int status_row;
};

namespace {

void show_line(const TextEdit *edit, const EditScreen *screen, int line) {
    set_cursor(screen->left, screen->top + line);
    clear_line();
    show_trimmed(text_edit_line(edit, line));
}

void show_lines_from(const TextEdit *edit, const EditScreen *screen, int first) {
    int shown = edit->lines < screen->rows ? edit->lines : screen->rows;
    for (int line = first; line < shown; line++)
        show_line(edit, screen, line);
}

void clear_status(const EditScreen *screen) {
    set_cursor(screen->status_column, screen->status_row);
    clear_line();
}

void show_mode(const TextEdit *edit, const EditScreen *screen) {
    clear_status(screen);
    put_text("%s", edit->insert ? "INSERT MODE" : "REPLACE MODE");
}

// Puts a question on the status line. Returns 1 for the answer Y (any case), 0 for any other
// answer, -1 when a session event that ends the session came instead.
int ask_question(const EditScreen *screen, const char *question) {
    set_cursor(screen->status_column, screen->status_row);
    put_text("%s", question);
    input_line(line_buffer);
    clear_status(screen);
    if (check_input_event(line_buffer) != 0) {
        sleep_seconds(QUESTION_EVENT_PAUSE_SECONDS);
        return -1;
    }
    upper_case(line_buffer);
    return std::strcmp(line_buffer, "Y") == 0;
}

// The next key for the editor. A lone Escape key (nothing follows it at once) is dropped here;
// an ESC with more bytes behind it starts a key sequence that the key handling drops whole.
int next_key() {
    for (;;) {
        int key = get_key();
        if (key != 27 || key_waiting())
            return key;
    }
}

void draw(const TextEdit *edit, const EditScreen *screen, const TextEditEffect &e) {
    const char *line = text_edit_line(edit, e.line);
    switch (e.action) {
    case EDIT_ECHO:
        put_char(e.ch);
        break;
    case EDIT_CLEAR_SHOW_TAIL:
        set_cursor(screen->left + e.column, screen->top + e.line);
        clear_line();
        show_trimmed(line + e.column);
        break;
    case EDIT_SHOW_TAIL:
        set_cursor(screen->left + e.column, screen->top + e.line);
        show_trimmed(line + e.column);
        break;
    case EDIT_CLEAR_TAIL:
        set_cursor(screen->left + e.column, screen->top + e.line);
        clear_line();
        break;
    case EDIT_SHOW_LINES:
        show_lines_from(edit, screen, e.line);
        break;
    case EDIT_SHOW_MODE:
        show_mode(edit, screen);
        break;
    default:
        break;
    }
}

}   // namespace

int text_edit(char *text, int left, int top, int lines, int width, int rows, int status_column,
              int status_row, const char *abort_question, const char *save_question) {
    EditScreen screen = {left, top, rows, status_column, status_row};
    TextEdit edit;
    text_edit_begin(&edit, text, lines, width);
    show_lines_from(&edit, &screen, 0);
    show_mode(&edit, &screen);

    int result = -1;
    while (result < 0) {
        set_cursor(left + edit.column, top + edit.line);
        int key = next_key();
        TextEditEffect e = text_edit_key(&edit, key);
        switch (e.action) {
        case EDIT_ASK_ABORT:
        case EDIT_ASK_SAVE: {
            int save = e.action == EDIT_ASK_SAVE;
            int answer = ask_question(&screen, save ? save_question : abort_question);
            if (answer < 0)
                result = TEXT_EVENT;
            else if (answer > 0)
                result = save ? TEXT_SAVED : TEXT_ABORTED;
            else
                show_mode(&edit, &screen);
            break;
        }
        case EDIT_WARNING:
            report_session_event(-3);
            show_mode(&edit, &screen);
            break;
        case EDIT_END_EVENT:
            report_session_event(key);
            result = TEXT_EVENT;
            break;
        default:
            draw(&edit, &screen, e);
            break;
        }
    }
    clear_status(&screen);
    return result;
}
