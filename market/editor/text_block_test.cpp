// The text editor's keys over a six-line block, without a terminal: each case types keys into
// a block and checks the six lines and the cursor that result.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "market/editor/text_block.h"

namespace {

// Drives text_edit_key with strings of key bytes and compares the resulting block, cursor and
// redraw effect with hand-written expectations. A Block lays the given strings out as fixed-width
// lines and starts a TextEdit on them; type() then feeds it one byte at a time and hands back the
// effect of the last key. Most checks are tables whose rows each get a fresh Block, so no text,
// cursor or insert mode carries over from one row to the next. Session events are negative codes
// that a key string cannot hold, so those go to text_edit_key directly.
constexpr int LINES = 6;
// Bytes per line: 77 text columns, 0 to 76, and a terminator in byte 77.
constexpr int WIDTH = 78;
// Last column the cursor can reach, WIDTH - 2. It is written out as a number, so a change of WIDTH
// has to be made here too.
constexpr int LAST = 76;

// An all-blank string makes find_last_not_of return npos, and the erase then starts at 0 and
// leaves "". For "ab  " the last non-blank is at 1, so the erase starts at 2.
std::string trimmed(std::string s) {
    size_t end = s.find_last_not_of(' ');
    s.erase(end == std::string::npos ? 0 : end + 1);
    return s;
}

// Owns the text buffer together with the editor state that works on it, so a test can type keys
// and then read the changed bytes straight from text. Lines not given are blank, and strings after
// the sixth are ignored.
struct Block {
    char text[LINES][WIDTH];
    TextEdit edit;

    explicit Block(const std::vector<std::string> &lines) {
        for (int i = 0; i < LINES; i++) {
            std::string line = i < (int)lines.size() ? lines[i] : "";
            // Pads a short line with blanks and cuts a long one, so it is exactly 77 characters
            // whatever the case supplied.
            line.resize(WIDTH - 1, ' ');
            // Copies WIDTH bytes, one more than the string's length, so that the terminator of
            // c_str() lands in byte 77.
            std::memcpy(text[i], line.c_str(), WIDTH);
        }
        text_edit_begin(&edit, &text[0][0], LINES, WIDTH);
    }
    TextEditEffect type(const std::string &keys) {
        // This is the result for an empty key string, which the redraw table uses as a setup that
        // does nothing.
        TextEditEffect last = {EDIT_NOTHING, 0, 0, '\0'};
        // The unsigned type keeps each key in 0 to 255. A plain char may be signed, and a byte
        // above 0x7f would then arrive as a negative number, which is the range of the session
        // events.
        for (unsigned char key : keys) last = text_edit_key(&edit, key);
        return last;
    }
    // Line i without its trailing blanks.
    std::string line(int i) const {
        // Takes 77 bytes by count, not up to a terminator, so a stray zero inside the line shows
        // up as a mismatch and does not shorten the result.
        std::string s(text[i], WIDTH - 1);
        return trimmed(s);
    }
    // Checks both that byte 77 is still zero and that no earlier byte is. The last byte is tested
    // first because strlen would otherwise run on into the next line, or past the buffer.
    bool terminated() const {
        for (int i = 0; i < LINES; i++)
            if (text[i][WIDTH - 1] != '\0' || std::strlen(text[i]) != WIDTH - 1) return false;
        return true;
    }
};

std::string repeat(char c, int n) { return std::string((size_t)n, c); }

// 77 characters, every column distinct enough to see which moved where.
std::string full_line() {
    std::string s;
    // Runs through 30 characters from '0' to 'M' and then starts again: column 0 gives '0', column
    // 10 ':', column 29 'M', column 30 '0'. None is a blank, so trimming never shortens the line,
    // and neighbours always differ, so a shift by one column is visible.
    for (int i = 0; i < WIDTH - 1; i++) s.push_back((char)('0' + i % 10 + (i / 10) % 3 * 10));
    return s;
}

// Keys, spelled as the terminal sends them.
const std::string WORD_LEFT = "\x01", LINE_ENDS = "\x02", LAST_LINE = "\x03", WORD_RIGHT = "\x04",
                  MODE = "\x06", DELETE_CHAR = "\x07", BACK = "\x08", TAB = "\x09", DOWN = "\x0a",
                  UP = "\x0b", RIGHT = "\x0c", ENTER = "\x0d", SPLIT = "\x0e", BLANK_TAIL = "\x0f",
                  FIRST_LINE = "\x12", TOGGLE = "\x14", LAST_LINE_V = "\x16", DELETE_LINE = "\x19",
                  DEL = "\x7f";

std::string times(const std::string &key, int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += key;
    return s;
}

// Start lines, keys to type, and the cursor position expected afterwards. The text has no expected
// value of its own because these keys must leave it as it was.
struct CursorCase {
    const char *what;
    std::vector<std::string> lines;
    std::string keys;
    int line;
    int column;
};

TEST(TextEditKeys, CursorMovesAsTheKeysSay) {
    const std::string hello = "hello world";
    const CursorCase cases[] = {
        // word right
        {"word right to the next word", {hello}, WORD_RIGHT, 0, 6},
        {"word right from inside a word", {hello}, RIGHT + RIGHT + WORD_RIGHT, 0, 6},
        {"word right from blanks", {"ab   cd"}, RIGHT + RIGHT + WORD_RIGHT, 0, 5},
        {"word right over the line end", {"abc", "def"}, WORD_RIGHT, 1, 0},
        {"word right into an indented line", {"abc", "   def"}, WORD_RIGHT, 1, 3},
        {"word right over blank lines", {"abc", "", "", "  x"}, WORD_RIGHT, 3, 2},
        {"a word running through column 76 goes on at the next line",
         {repeat(' ', 74) + "xyz", "ab cd"}, times(TAB, 9) + RIGHT + RIGHT + WORD_RIGHT, 1, 3},
        {"word right with only blanks after it on the last line stops at 76",
         {"", "", "", "", "", "word"}, LAST_LINE + WORD_RIGHT, 5, LAST},
        {"word right on the last word of the last line stops at 76",
         {"", "", "", "", "", repeat(' ', 70) + "endall"}, LAST_LINE + times(TAB, 9) + WORD_RIGHT,
         5, LAST},
        // word left
        {"word left to the start of the word", {hello}, times(RIGHT, 8) + WORD_LEFT, 0, 6},
        {"word left to the word before", {hello}, times(RIGHT, 6) + WORD_LEFT, 0, 0},
        {"word left at line 0, column 0 stays", {hello}, WORD_LEFT, 0, 0},
        {"word left from column 0 to the line above", {"abc", "def"}, DOWN + WORD_LEFT, 0, 0},
        {"word left into the end of a word at column 76",
         {repeat(' ', 70) + "abcdefg", "x"}, DOWN + WORD_LEFT, 0, 70},
        {"word left landing on column 0 goes on to the line above",
         {"xyz", "ab cd"}, DOWN + RIGHT + WORD_LEFT, 0, 0},
        {"word left over blank lines stops on the first line",
         {"abc def", "", "  x"}, DOWN + DOWN + RIGHT + RIGHT + WORD_LEFT, 0, LAST},
        {"word left over a blank line to a word", {"", "abc", "", "  x"},
         times(DOWN, 3) + RIGHT + RIGHT + WORD_LEFT, 1, 0},
        // line ends
        {"Ctrl-B from column 10 goes to column 0", {repeat('x', 41)},
         TAB + RIGHT + RIGHT + LINE_ENDS, 0, 0},
        {"Ctrl-B twice goes past the last character", {repeat('x', 41)},
         TAB + RIGHT + RIGHT + LINE_ENDS + LINE_ENDS, 0, 41},
        {"Ctrl-B on a full line stops at 76", {full_line()}, LINE_ENDS, 0, LAST},
        {"Ctrl-B on a blank line stays at 0", {""}, LINE_ENDS, 0, 0},
        {"Ctrl-B counts inner blanks", {"ab   c   "}, LINE_ENDS, 0, 6},
        // tab, left, right
        {"tab from 0", {""}, TAB, 0, 8},
        {"tab from 70 goes to 72", {""}, times(TAB, 8) + times(RIGHT, 6) + TAB, 0, 72},
        {"tab from 72 goes to 76", {""}, times(TAB, 9) + TAB, 0, LAST},
        {"tab at 76 stays", {""}, times(TAB, 12), 0, LAST},
        {"right stops at 76", {""}, times(RIGHT, 90), 0, LAST},
        {"backspace stops at 0", {"abc"}, RIGHT + BACK + BACK, 0, 0},
        // lines
        {"down stops at the last line", {""}, times(DOWN, 9), 5, 0},
        {"up stops at the first line", {""}, DOWN + UP + UP, 0, 0},
        {"enter goes to column 0 of the next line", {""}, TAB + ENTER, 1, 0},
        {"enter on the last line stays there", {""}, LAST_LINE + TAB + ENTER, 5, 0},
        {"Ctrl-C keeps the column", {""}, TAB + LAST_LINE, 5, 8},
        {"Ctrl-V is Ctrl-C", {""}, TAB + LAST_LINE_V, 5, 8},
        {"Ctrl-R goes to the first line", {""}, LAST_LINE + TAB + FIRST_LINE, 0, 8},
        {"Ctrl-T from the first line goes to the last", {""}, TOGGLE, 5, 0},
        {"Ctrl-T from another line goes to the first", {""}, DOWN + DOWN + TOGGLE, 0, 0},
        // key sequences of cursor and function keys are dropped
        {"Up arrow dropped", {hello}, RIGHT + "\x1b[A", 0, 1},
        {"Page Down dropped", {hello}, RIGHT + "\x1b[6~", 0, 1},
        {"modified arrow dropped", {hello}, RIGHT + "\x1b[1;5C", 0, 1},
        {"keypad form dropped", {hello}, RIGHT + "\x1bOB", 0, 1},
    };
    for (const CursorCase &c : cases) {
        Block b(c.lines);
        b.type(c.keys);
        EXPECT_EQ(c.line, b.edit.line) << c.what;
        EXPECT_EQ(c.column, b.edit.column) << c.what;
        for (int i = 0; i < LINES; i++) {
            // The start line is trimmed as well, since b.line() drops trailing blanks and a case
            // such as "ab   c   " would otherwise differ without any change to the block.
            std::string expected = i < (int)c.lines.size() ? trimmed(c.lines[i]) : "";
            EXPECT_EQ(expected, b.line(i)) << c.what << ": moving changed line " << i;
        }
    }
}

// Like CursorCase, but with the resulting text. The after list needs all six entries, blank ones
// included, because the check indexes it for every line.
struct TextCase {
    const char *what;
    std::vector<std::string> lines;
    std::string keys;
    std::vector<std::string> after;   // the six lines, trailing blanks removed
    int line;
    int column;
};

// Column 76 is where most edge cases sit: nine tabs reach 72 and the tenth stops at 76, so "abc"
// typed there in replace mode leaves only the "c". For Ctrl-N the tail moves to column 0 of the
// new line: a split of the full line at 72 puts its last five characters there.
TEST(TextEditKeys, TextChangesAsTheKeysSay) {
    const std::string full = full_line();
    // Six different, non-blank lines, so that a line pushed out at the bottom, pulled up or copied
    // twice can be told from the others.
    const std::vector<std::string> six = {"line zero", "line one", "line two", "line three",
                                          "line four", "line five"};
    const TextCase cases[] = {
        {"replace types over", {"abcdef"}, "XY", {"XYcdef", "", "", "", "", ""}, 0, 2},
        {"insert pushes right", {"abcdef"}, MODE + "XY", {"XYabcdef", "", "", "", "", ""}, 0, 2},
        {"mode switches back", {"abcdef"}, MODE + "X" + MODE + "Y", {"XYbcdef", "", "", "", "", ""},
         0, 2},
        {"replace at column 76 keeps overwriting 76", {""}, times(TAB, 10) + "abc",
         {repeat(' ', 76) + "c", "", "", "", "", ""}, 0, LAST},
        {"insert at column 76 replaces the last character", {""}, times(TAB, 10) + MODE + "ab",
         {repeat(' ', 76) + "b", "", "", "", "", ""}, 0, LAST},
        {"insert on a full line drops column 76", {full}, MODE + "X",
         {"X" + full.substr(0, 76), "", "", "", "", ""}, 0, 1},
        {"Ctrl-G pulls the rest left", {"abcdef"}, RIGHT + DELETE_CHAR,
         {"acdef", "", "", "", "", ""}, 0, 1},
        {"Ctrl-G at 75 takes the character of 76 and blanks 76", {full},
         times(TAB, 10) + BACK + DELETE_CHAR,
         {full.substr(0, 75) + full.substr(76, 1), "", "", "", "", ""}, 0, 75},
        {"delete at column 0 does nothing", {"abc"}, DEL, {"abc", "", "", "", "", ""}, 0, 0},
        {"delete removes the character to the left", {"abc"}, RIGHT + RIGHT + DEL,
         {"ac", "", "", "", "", ""}, 0, 1},
        {"backspace deletes nothing", {"abc"}, RIGHT + RIGHT + BACK, {"abc", "", "", "", "", ""},
         0, 1},
        {"Ctrl-O blanks the rest of the line", {"abcdef", "keep"}, RIGHT + RIGHT + BLANK_TAIL,
         {"ab", "keep", "", "", "", ""}, 0, 2},
        {"Ctrl-N moves the tail to a new line and pushes the last line out", six,
         times(RIGHT, 5) + SPLIT,
         {"line", "zero", "line one", "line two", "line three", "line four"}, 0, 5},
        {"Ctrl-N on the line before the last replaces the last", six,
         times(DOWN, 4) + times(RIGHT, 5) + SPLIT,
         {"line zero", "line one", "line two", "line three", "line", "four"}, 4, 5},
        {"Ctrl-N on the last line cuts it", six, LAST_LINE + times(RIGHT, 5) + SPLIT,
         {"line zero", "line one", "line two", "line three", "line four", "line"}, 5, 5},
        {"Ctrl-N keeps the tail's own columns", {full}, times(TAB, 9) + SPLIT,
         {full.substr(0, 72), full.substr(72), "", "", "", ""}, 0, 72},
        {"Ctrl-Y pulls the lines below up", six, DOWN + TAB + DELETE_LINE,
         {"line zero", "line two", "line three", "line four", "line five", ""}, 1, 8},
        {"Ctrl-Y on the last line blanks it", six, LAST_LINE + RIGHT + DELETE_LINE,
         {"line zero", "line one", "line two", "line three", "line four", ""}, 5, 1},
        {"a lone escape before a key leaves the key", {"abc"}, "\x1bx",
         {"xbc", "", "", "", "", ""}, 0, 1},
        {"the letters of a key sequence never reach the text", {"abc"}, "\x1b[D\x1b[3~\x1bOPq",
         {"qbc", "", "", "", "", ""}, 0, 1},
        {"control keys without a use are ignored", {"abc"}, "\x05\x13\x15\x17\x18\x1c",
         {"abc", "", "", "", "", ""}, 0, 0},
    };
    for (const TextCase &c : cases) {
        Block b(c.lines);
        b.type(c.keys);
        for (int i = 0; i < LINES; i++) EXPECT_EQ(c.after[i], b.line(i)) << c.what << ", line " << i;
        EXPECT_EQ(c.line, b.edit.line) << c.what;
        EXPECT_EQ(c.column, b.edit.column) << c.what;
        // Needed besides the line comparison, which reads columns 0 to 76 only and would not
        // notice an insert or delete that wrote over the terminator.
        EXPECT_TRUE(b.terminated()) << c.what;
    }
}

// The setup keys bring the cursor and mode into place, and only the effect of the single key after
// them is compared. For a typed character the effect names the column it was written to, not the
// cursor after it: "x" at the start reports column 0. For a cursor move it is the new column, and
// for delete from column 2 it is column 1.
TEST(TextEditKeys, EachKeySaysWhatToRedraw) {
    const struct {
        const char *what;
        std::string setup;
        std::string key;
        int action;
        int line;
        int column;
    } cases[] = {
        {"replace echoes", "", "x", EDIT_ECHO, 0, 0},
        {"insert shows the tail", MODE, "x", EDIT_SHOW_TAIL, 0, 0},
        {"Ctrl-G clears and shows the tail", RIGHT, DELETE_CHAR, EDIT_CLEAR_SHOW_TAIL, 0, 1},
        {"delete clears and shows from the new column", RIGHT + RIGHT, DEL, EDIT_CLEAR_SHOW_TAIL, 0, 1},
        {"Ctrl-O clears the tail", RIGHT, BLANK_TAIL, EDIT_CLEAR_TAIL, 0, 1},
        {"Ctrl-N shows the lines from the cursor's", DOWN + RIGHT, SPLIT, EDIT_SHOW_LINES, 1, 0},
        {"Ctrl-Y shows the lines from the cursor's", DOWN + DOWN, DELETE_LINE, EDIT_SHOW_LINES, 2, 0},
        {"Ctrl-F shows the mode", "", MODE, EDIT_SHOW_MODE, 0, 0},
        {"Ctrl-Q asks to abort", "", "\x11", EDIT_ASK_ABORT, 0, 0},
        {"Ctrl-Z asks to save", "", "\x1a", EDIT_ASK_SAVE, 0, 0},
        {"a cursor move draws nothing", "", RIGHT, EDIT_NOTHING, 0, 1},
    };
    for (const auto &c : cases) {
        Block b({"abcdef", "ghi", "jkl"});
        b.type(c.setup);
        TextEditEffect e = b.type(c.key);
        EXPECT_EQ(c.action, e.action) << c.what;
        EXPECT_EQ(c.line, e.line) << c.what;
        // Whole lines are redrawn from the effect's line down, so the column has no meaning for
        // this action and is left unchecked.
        if (c.action != EDIT_SHOW_LINES) {
            EXPECT_EQ(c.column, e.column) << c.what;
        }
    }
    // The echo carries the character itself, which the screen code prints without reading the
    // block.
    Block b({"abc"});
    EXPECT_EQ('q', b.type("q").ch);
}

// A character pushed out of column 76 would stay on the screen behind a shorter tail.
TEST(TextEditKeys, InsertThatDropsACharacterClearsTheScreenTail) {
    // Puts the "z" in column 76, the last one, so the first insert anywhere on the line pushes it
    // out.
    Block b({repeat(' ', 76) + "z"});
    b.type(MODE);
    // The line is now "a" alone. Trailing blanks are not printed when a tail is shown, so without
    // the clear the old "z" would remain on the screen.
    EXPECT_EQ(EDIT_CLEAR_SHOW_TAIL, b.type("a").action);
    EXPECT_EQ("a", b.line(0));
    EXPECT_EQ(EDIT_SHOW_TAIL, b.type("b").action);   // column 76 is blank now

    // At column 76 a typed blank replaces the last character: nothing is left to show there.
    Block end({repeat(' ', 76) + "z"});
    // The 76 steps right put the cursor on the "z" itself, where insert mode replaces the
    // character and has nothing to push along.
    end.type(MODE + times(RIGHT, 76));
    EXPECT_EQ(EDIT_CLEAR_SHOW_TAIL, end.type(" ").action);
    EXPECT_EQ("", end.line(0));
    EXPECT_EQ(EDIT_SHOW_TAIL, end.type("y").action);
}

TEST(TextEditKeys, SessionEventsAreReported) {
    // Of the negative codes, -3 is the warning that lets the edit go on, while -1, -2 and -4 end
    // it. The other two rows show that further negative codes do nothing and are not taken for
    // text.
    const struct { int key; int action; } cases[] = {
        {-1, EDIT_END_EVENT}, {-2, EDIT_END_EVENT}, {-4, EDIT_END_EVENT}, {-3, EDIT_WARNING},
        {-5, EDIT_NOTHING}, {-100, EDIT_NOTHING},
    };
    for (const auto &c : cases) {
        Block b({"abc"});
        // Calls text_edit_key directly because type() can only pass 0 to 255.
        EXPECT_EQ(c.action, text_edit_key(&b.edit, c.key).action) << c.key;
        EXPECT_EQ("abc", b.line(0)) << c.key;
    }
    // An event in the middle of a key sequence is still reported.
    Block b({"abc"});
    // Leaves the sequence open after its "[", so the next key would normally be swallowed as part
    // of it.
    b.type("\x1b[");
    EXPECT_EQ(EDIT_END_EVENT, text_edit_key(&b.edit, -1).action);
}

}  // namespace
