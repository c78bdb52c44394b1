// The text editor's keys over a block of fixed-width lines.
#include "market/editor/text_block.h"

#include <cstring>

enum ControlKey {
    KEY_WORD_LEFT   = 1,    // Ctrl-A
    KEY_LINE_ENDS   = 2,    // Ctrl-B
    KEY_LAST_LINE   = 3,    // Ctrl-C
    KEY_WORD_RIGHT  = 4,    // Ctrl-D
    KEY_MODE        = 6,    // Ctrl-F
    KEY_DELETE_CHAR = 7,    // Ctrl-G
    KEY_BACKSPACE   = 8,    // Ctrl-H
    KEY_TAB         = 9,    // Ctrl-I
    KEY_LINE_DOWN   = 10,   // Ctrl-J
    KEY_LINE_UP     = 11,   // Ctrl-K
    KEY_RIGHT       = 12,   // Ctrl-L
    KEY_ENTER       = 13,   // Ctrl-M
    KEY_SPLIT_LINE  = 14,   // Ctrl-N
    KEY_BLANK_TAIL  = 15,   // Ctrl-O
    KEY_ABORT       = 17,   // Ctrl-Q
    KEY_FIRST_LINE  = 18,   // Ctrl-R
    KEY_TOGGLE_LINE = 20,   // Ctrl-T
    KEY_LAST_LINE_2 = 22,   // Ctrl-V
    KEY_DELETE_LINE = 25,   // Ctrl-Y
    KEY_SAVE        = 26,   // Ctrl-Z
    KEY_ESCAPE      = 27,
    KEY_DELETE      = 127,
};

enum EscapeState {
    ESCAPE_NONE = 0,
    ESCAPE_SEEN = 1,        // ESC read: '[' or 'O' may follow
    ESCAPE_CSI  = 2,        // ESC [: parameter and intermediate bytes up to a final byte
    ESCAPE_SS3  = 3,        // ESC O: one final byte
};

namespace {

// Longest key sequence dropped before the bytes count as keys again.
const int ESCAPE_MAX = 16;

const int TAB_STOP = 8;

}   // namespace

void text_edit_begin(TextEdit *edit, char *text, int lines, int width) {
    edit->text = text;
    edit->lines = lines;
    edit->width = width;
    edit->line = 0;
    edit->column = 0;
    edit->insert = 0;
    edit->escape = ESCAPE_NONE;
    edit->escape_length = 0;
}

int text_edit_last_column(const TextEdit *edit) {
    return edit->width - 2;
}

char *text_edit_line(const TextEdit *edit, int i) {
    return edit->text + (long)i * edit->width;
}

namespace {

char at(const TextEdit *edit, int line, int column) {
    return text_edit_line(edit, line)[column];
}

char here(const TextEdit *edit) {
    return at(edit, edit->line, edit->column);
}

int blank_here(const TextEdit *edit) {
    return here(edit) == ' ';
}

int last_line(const TextEdit *edit) {
    return edit->lines - 1;
}

void blank_columns(char *line, int from, int to) {
    for (int c = from; c <= to; c++)
        line[c] = ' ';
}

TextEditEffect effect(int action, int line, int column) {
    TextEditEffect e;
    e.action = action;
    e.line = line;
    e.column = column;
    e.ch = '\0';
    return e;
}

// Over the rest of the word under the cursor and the blanks after it, across line ends, to the
// first character of the next word; on the last line no further than its last column.
void word_right(TextEdit *edit) {
    int last = text_edit_last_column(edit);
    while (!blank_here(edit)) {
        if (edit->column < last) {
            edit->column++;
        } else if (edit->line < last_line(edit)) {
            edit->line++;
            edit->column = 0;
        } else {
            return;
        }
    }
    while (blank_here(edit)) {
        if (edit->column < last) {
            edit->column++;
        } else if (edit->line < last_line(edit)) {
            edit->line++;
            edit->column = 0;
        } else {
            return;
        }
    }
}

// One position back, then back over blanks to the start of the word before, line by line. A
// line's column 0 reached in passing sends the cursor on to the end of the line above.
void word_left(TextEdit *edit) {
    int last = text_edit_last_column(edit);
    if (edit->column > 0) {
        edit->column--;
    } else if (edit->line > 0) {
        edit->line--;
        edit->column = last;
    }
    for (;;) {
        if (edit->column == 0 && edit->line > 0) {
            edit->line--;
            edit->column = last;
        }
        if (blank_here(edit)) {
            while (blank_here(edit) && edit->column > 0)
                edit->column--;
            if (blank_here(edit)) {             // ran off the start of the line
                if (edit->line > 0) {
                    edit->line--;
                    edit->column = last;
                }
            }
        }
        if (!blank_here(edit)) {
            while (edit->column > 0 && at(edit, edit->line, edit->column - 1) != ' ')
                edit->column--;
        }
        if (!blank_here(edit) || edit->line == 0)
            return;
    }
}

// Column 0, or from column 0 the column after the line's last non-blank character.
void line_ends(TextEdit *edit) {
    if (edit->column != 0) {
        edit->column = 0;
        return;
    }
    int last = text_edit_last_column(edit);
    const char *line = text_edit_line(edit, edit->line);
    int end = last;
    while (end >= 0 && line[end] == ' ')
        end--;
    edit->column = end + 1 > last ? last : end + 1;
}

// The characters right of the cursor move one column left; the last column becomes a blank.
void delete_char(TextEdit *edit) {
    int last = text_edit_last_column(edit);
    char *line = text_edit_line(edit, edit->line);
    std::memmove(line + edit->column, line + edit->column + 1, (size_t)(last - edit->column));
    line[last] = ' ';
}

// Lines below the cursor's move down (the last is lost); the line's tail from the cursor moves
// to the start of the new line below it, or is lost on the last line.
void split_line(TextEdit *edit) {
    int last = text_edit_last_column(edit);
    char *line = text_edit_line(edit, edit->line);
    if (edit->line < last_line(edit)) {
        for (int i = last_line(edit); i > edit->line + 1; i--)
            std::memcpy(text_edit_line(edit, i), text_edit_line(edit, i - 1), (size_t)(last + 1));
        char *below = text_edit_line(edit, edit->line + 1);
        int tail = last + 1 - edit->column;
        std::memcpy(below, line + edit->column, (size_t)tail);
        blank_columns(below, tail, last);
    }
    blank_columns(line, edit->column, last);
}

// Lines below the cursor's move up; the last line becomes blank.
void delete_line(TextEdit *edit) {
    int last = text_edit_last_column(edit);
    for (int i = edit->line; i < last_line(edit); i++)
        std::memcpy(text_edit_line(edit, i), text_edit_line(edit, i + 1), (size_t)(last + 1));
    blank_columns(text_edit_line(edit, last_line(edit)), 0, last);
}

TextEditEffect type_char(TextEdit *edit, char ch) {
    int last = text_edit_last_column(edit);
    char *line = text_edit_line(edit, edit->line);
    int line_index = edit->line;
    int column = edit->column;
    TextEditEffect e;
    if (edit->insert) {
        char dropped = line[last];
        std::memmove(line + column + 1, line + column, (size_t)(last - column));
        line[column] = ch;
        // A character pushed out of the last column would otherwise stay on the screen when
        // the new tail ends before it; so would one a blank replaces in the last column.
        e = effect(dropped != ' ' && (column < last || ch == ' ') ? EDIT_CLEAR_SHOW_TAIL
                                                                   : EDIT_SHOW_TAIL,
                   line_index, column);
    } else {
        line[column] = ch;
        e = effect(EDIT_ECHO, line_index, column);
        e.ch = ch;
    }
    if (edit->column < last)
        edit->column++;
    return e;
}

// The bytes after an ESC that belong to a terminal's key sequence. Returns 1 when the key was
// taken as part of one; 0 when it is a key of its own (the state is then reset).
int drop_sequence_byte(TextEdit *edit, int key) {
    int state = edit->escape;
    edit->escape = ESCAPE_NONE;
    if (state == ESCAPE_NONE || key < 0)
        return 0;
    edit->escape_length++;
    if (state == ESCAPE_SEEN) {
        if (key == '[')
            edit->escape = ESCAPE_CSI;
        else if (key == 'O')
            edit->escape = ESCAPE_SS3;
        else
            return 0;                        // a lone Escape, then an ordinary key
        return 1;
    }
    if (key < 0x20 || key > 0x7e)
        return 0;
    if (state == ESCAPE_CSI && key < 0x40 && edit->escape_length < ESCAPE_MAX)
        edit->escape = ESCAPE_CSI;           // parameter or intermediate byte: more to come
    return 1;
}

}   // namespace

TextEditEffect text_edit_key(TextEdit *edit, int key) {
    int last = text_edit_last_column(edit);
    if (drop_sequence_byte(edit, key))
        return effect(EDIT_NOTHING, edit->line, edit->column);
    switch (key) {
    case KEY_ESCAPE:
        edit->escape = ESCAPE_SEEN;
        edit->escape_length = 0;
        break;
    case KEY_WORD_LEFT:
        word_left(edit);
        break;
    case KEY_LINE_ENDS:
        line_ends(edit);
        break;
    case KEY_LAST_LINE:
    case KEY_LAST_LINE_2:
        edit->line = last_line(edit);
        break;
    case KEY_WORD_RIGHT:
        word_right(edit);
        break;
    case KEY_MODE:
        edit->insert = !edit->insert;
        return effect(EDIT_SHOW_MODE, edit->line, edit->column);
    case KEY_DELETE_CHAR:
        delete_char(edit);
        return effect(EDIT_CLEAR_SHOW_TAIL, edit->line, edit->column);
    case KEY_BACKSPACE:
        if (edit->column > 0)
            edit->column--;
        break;
    case KEY_TAB:
        edit->column = edit->column / TAB_STOP * TAB_STOP + TAB_STOP;
        if (edit->column > last)
            edit->column = last;
        break;
    case KEY_LINE_DOWN:
        if (edit->line < last_line(edit))
            edit->line++;
        break;
    case KEY_LINE_UP:
        if (edit->line > 0)
            edit->line--;
        break;
    case KEY_RIGHT:
        if (edit->column < last)
            edit->column++;
        break;
    case KEY_ENTER:
        edit->column = 0;
        if (edit->line < last_line(edit))
            edit->line++;
        break;
    case KEY_SPLIT_LINE:
        split_line(edit);
        return effect(EDIT_SHOW_LINES, edit->line, 0);
    case KEY_BLANK_TAIL:
        blank_columns(text_edit_line(edit, edit->line), edit->column, last);
        return effect(EDIT_CLEAR_TAIL, edit->line, edit->column);
    case KEY_ABORT:
        return effect(EDIT_ASK_ABORT, edit->line, edit->column);
    case KEY_FIRST_LINE:
        edit->line = 0;
        break;
    case KEY_TOGGLE_LINE:
        edit->line = edit->line != 0 ? 0 : last_line(edit);
        break;
    case KEY_DELETE_LINE:
        delete_line(edit);
        return effect(EDIT_SHOW_LINES, edit->line, 0);
    case KEY_SAVE:
        return effect(EDIT_ASK_SAVE, edit->line, edit->column);
    case KEY_DELETE:
        if (edit->column == 0)
            break;
        edit->column--;
        delete_char(edit);
        return effect(EDIT_CLEAR_SHOW_TAIL, edit->line, edit->column);
    case -3:
        return effect(EDIT_WARNING, edit->line, edit->column);
    case -1:
    case -2:
    case -4:
        return effect(EDIT_END_EVENT, edit->line, edit->column);
    default:
        if (key >= 32 && key <= 126)
            return type_char(edit, (char)key);
        break;
    }
    return effect(EDIT_NOTHING, edit->line, edit->column);
}
