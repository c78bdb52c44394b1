// The full-screen editor for a block of fixed-width lines, and the company history edit that
// uses it.
#pragma once

enum TextEditResult {
    TEXT_ABORTED = 0,    // the sysop answered the abort question with Y: drop the text
    TEXT_SAVED   = 1,    // the sysop answered the save question with Y: take the text
    TEXT_EVENT   = 2,    // a session event ended the edit: the caller ends the session
};

// Edits `lines` lines of `text`, `width` bytes apart (columns 0 to width - 2, blank-filled,
// each terminated in its last byte), shown from column `left` of row `top` with the status
// line ("REPLACE MODE" / "INSERT MODE", the questions) at (status_column, status_row). Keys
// come from get_key; see text_block.h for what each does. Starts in replace mode at line 0,
// column 0. Returns a TextEditResult; the block holds the edited text whatever the result.
int text_edit(char *text, int left, int top, int lines, int width, int rows, int status_column,
              int status_row, const char *abort_question, const char *save_question);

// Prints the text without its trailing blanks, as plain text (an all-blank text prints nothing).
void show_trimmed(const char *text);

// Geometry of the company history in the editor.
constexpr int HISTORY_EDIT_COLUMNS = 77;                       // columns 0-76
constexpr int HISTORY_EDIT_WIDTH   = HISTORY_EDIT_COLUMNS + 1; // with the terminator

// Loads a history line into an edit line: at most 77 characters of it (a longer stored line is
// cut; the record keeps it whole unless the edit is saved), blank-filled, terminated.
void history_to_edit_line(const char *history, char *line);
// Stores an edit line back: without its trailing blanks, the rest of the field zeroed.
void edit_line_to_history(const char *line, char *history);

// The "Company History" entry of the company profile editor: edits the six history lines of
// the company on rows 16-21; a save stores them trimmed, an abort keeps the old ones, a
// session event ends the session. Draws the company profile menu and its prompt afterwards.
void company_history_edit(int company);
