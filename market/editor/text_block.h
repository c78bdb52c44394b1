// The key handling of the full-screen text editor, as a pure function over a block of
// fixed-width lines: no terminal, no files. text_edit (text_edit.h) reads the keys, draws what
// each key's effect asks for and puts the questions.
#pragma once

// A block of `lines` lines, `width` bytes apart: columns 0 to width - 2 hold text (blanks where
// there is none), column width - 1 the terminator. The history editor uses 6 lines of 78.
struct TextEdit {
    char *text;          // the caller's block; edited in place
    int lines;           // number of lines, at least 1
    int width;           // bytes from one line to the next, at least 2
    int line;            // cursor line, 0 .. lines - 1
    int column;          // cursor column, 0 .. width - 2
    int insert;          // 1 insert mode, 0 replace mode (the start mode)
    int escape;          // where a terminal key sequence being dropped stands; 0 none
    int escape_length;   // bytes of that sequence dropped so far
};

// Starts editing the block: cursor at line 0, column 0, replace mode.
void text_edit_begin(TextEdit *edit, char *text, int lines, int width);

// The last column of a line (76 for the history's lines).
int text_edit_last_column(const TextEdit *edit);

// Line i of the block.
char *text_edit_line(const TextEdit *edit, int i);

enum TextEditAction {
    EDIT_NOTHING = 0,     // nothing to draw (the cursor may have moved)
    EDIT_ECHO,            // draw `ch` at (line, column): a character typed over another
    EDIT_SHOW_TAIL,       // show the line from (line, column) again, trimmed
    EDIT_CLEAR_SHOW_TAIL, // clear the screen line from (line, column), then show it again
    EDIT_CLEAR_TAIL,      // clear the screen line from (line, column)
    EDIT_SHOW_LINES,      // show every line from `line` to the bottom again
    EDIT_SHOW_MODE,       // the mode changed: show it on the status line
    EDIT_ASK_ABORT,       // Ctrl-Q: put the abort question
    EDIT_ASK_SAVE,        // Ctrl-Z: put the save question
    EDIT_WARNING,         // five-minute warning: report it, then show the mode again
    EDIT_END_EVENT,       // carrier lost, no keyboard activity or time used up: finish
};

struct TextEditEffect {
    int action;           // TextEditAction
    int line;             // where the drawing starts
    int column;
    char ch;              // EDIT_ECHO: the character
};

// Acts on one key from get_key: a character code 0-127, or a session event -1 .. -4. Other
// codes are ignored. ESC and the rest of a cursor-key or function-key sequence after it
// (ESC [ parameters final, ESC O final) are dropped: those keys have no meaning here, and
// their letters must not land in the text. Returns what the screen needs.
TextEditEffect text_edit_key(TextEdit *edit, int key);
