// An 80x24 terminal for tests (or one of another size, which may change): feed it the bytes
// a program sent, then read the screen as the caller sees it.
//
//   kit::Screen screen;                      // a BBS caller's terminal: CP437 glyphs
//   screen.feed(door_test_output());
//   EXPECT_EQ("MESSAGES & PROMPTS", screen.row(22).substr(...));
//   EXPECT_TRUE(screen.cell(0, 23).bold);
//
// Columns and rows count from 0, as the game's set_cursor does. Rows come back as UTF-8
// text: a CP437 line character shows as its Unicode glyph ("\xC4" as "─", 0x10 as "►").
#pragma once

#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace kit {

enum class Encoding {
    CP437,   // a BBS terminal: every byte but NUL BEL BS HT LF FF CR ESC is a CP437 glyph
    UTF8,    // a local console in a UTF-8 locale, or a caller's UTF-8 terminal: UTF-8 text
};

struct Cell {
    std::string glyph;    // UTF-8 text of the cell; " " when empty
    bool bold = false;
    bool underline = false;
    bool blink = false;
    bool reverse = false;
    int fg = -1;          // colour index 0-15 (30-37 give 0-7); -1 the default colour
    int bg = -1;          // colour index 0-15 (40-47 give 0-7); -1 the default colour
};

class Screen {
public:
    static constexpr int COLUMNS = 80;
    static constexpr int ROWS = 24;

    explicit Screen(Encoding encoding = Encoding::CP437, int columns = COLUMNS, int rows = ROWS);
    ~Screen();
    Screen(const Screen &) = delete;
    Screen &operator=(const Screen &) = delete;

    void feed(const std::string &bytes);      // bytes as the program sent them
    void feed(const char *bytes, size_t length);
    void reset();                             // blank screen, cursor home, attributes normal
    Encoding encoding() const { return encoding_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // The window changes size, as a caller resizing the terminal: what is on it stays.
    void resize(int columns, int rows);
    // What the terminal answered since the last call (a cursor-position report for
    // ESC [ 6 n, say), for the caller's end to send back to the program.
    std::string take_replies();

    // Row r (0-23) as UTF-8; trailing blanks removed unless keep_trailing is true (then
    // the row is always columns() cells wide).
    std::string row(int r, bool keep_trailing = false) const;
    // Cells [column, column + width) of row r, blanks kept.
    std::string text_at(int column, int r, int width) const;
    // All 24 rows, trimmed, each followed by "\n": handy in a failure message.
    std::string dump() const;
    // True when text occurs within one row (a text that wraps onto the next row does not count).
    bool contains(const std::string &text) const;
    // First row (0-23) that contains text, or -1.
    int find_row(const std::string &text) const;
    // Column where text starts in row r, or -1 (columns count cells, not bytes).
    int find_column(int r, const std::string &text) const;

    Cell cell(int column, int r) const;
    int cursor_column() const;
    int cursor_row() const;
    int bells() const { return counts_.bells; }            // BEL bytes since construction/reset
    int scrolled_lines() const { return counts_.scrolled; } // lines pushed off the top since then

    struct Counts {
        int bells = 0;
        int scrolled = 0;
    };

private:
    std::vector<std::string> glyphs_of_row(int r) const;

    Encoding encoding_;
    int columns_;
    int rows_;
    VTerm *vt_ = nullptr;
    VTermScreen *screen_ = nullptr;
    Counts counts_;
};

}  // namespace kit
