/*
 * Keeps a libvterm terminal in memory and answers questions about what it shows. Bytes go in
 * through feed, which turns code page 437 into UTF-8 first, because the terminal itself runs in
 * UTF-8 for both encodings. Text queries rest on glyphs_of_row, which gives a row as a list of
 * cell texts, while cell asks libvterm for a single cell with its attributes. Bells and scrolled
 * lines cannot be read off the screen afterwards, so callbacks count them in counts_.
 */
#include "tests/kit/screen.h"

#include <vterm.h>

#include "tests/kit/cp437.h"

namespace kit {

namespace {

int count_bell(void *user) {
    static_cast<Screen::Counts *>(user)->bells++;
    return 1;
}

int count_pushed_line(int, const VTermScreenCell *, void *user) {
    static_cast<Screen::Counts *>(user)->scrolled++;
    return 1;
}

// clang-format off
const VTermScreenCallbacks SCREEN_CALLBACKS = {
    nullptr,            // damage
    nullptr,            // moverect
    nullptr,            // movecursor
    nullptr,            // settermprop
    count_bell,         // bell
    nullptr,            // resize
    count_pushed_line,  // sb_pushline
    nullptr,            // sb_popline
};
// clang-format on

}   // namespace

Screen::Screen(Encoding encoding, int columns, int rows)
    : encoding_(encoding), columns_(columns), rows_(rows) {
    vt_ = vterm_new(rows_, columns_);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // libvterm keeps the address of counts_, so the object must stay where it is for as long as
    // the terminal lives.
    vterm_screen_set_callbacks(screen_, &SCREEN_CALLBACKS, &counts_);
    vterm_screen_reset(screen_, 1);
}

Screen::~Screen() {
    vterm_free(vt_);
}

void Screen::resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    vterm_set_size(vt_, rows_, columns_);
}

void Screen::reset() {
    vterm_screen_reset(screen_, 1);
    counts_ = Counts();
}

void Screen::feed(const char *bytes, size_t length) {
    feed(std::string(bytes, length));
}

void Screen::feed(const std::string &bytes) {
    std::string text = encoding_ == Encoding::CP437 ? cp437_to_terminal(bytes) : bytes;
    if (!text.empty()) vterm_input_write(vt_, text.data(), text.size());
}

std::string Screen::take_replies() {
    std::string out;
    char buffer[256];
    size_t n;
    while ((n = vterm_output_read(vt_, buffer, sizeof buffer)) > 0) out.append(buffer, n);
    return out;
}

namespace {

std::string cell_text(const VTermScreenCell &c) {
    // A cell that holds no character reads as a blank, just as if a space had been printed there.
    if (c.chars[0] == 0) return " ";
    std::string out;
    // A base character and its combining marks share a cell, so one entry can hold several code
    // points.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; i++) utf8_append(out, c.chars[i]);
    return out;
}

}   // namespace

std::vector<std::string> Screen::glyphs_of_row(int r) const {
    std::vector<std::string> glyphs;
    if (r < 0 || r >= rows_)
        return glyphs;
    for (int col = 0; col < columns_; col++) {
        VTermScreenCell c;
        VTermPos pos = {r, col};
        if (!vterm_screen_get_cell(screen_, pos, &c)) {
            glyphs.push_back(" ");
            continue;
        }
        if (c.chars[0] == (uint32_t)-1) continue;   // right half of a wide glyph
        glyphs.push_back(cell_text(c));
    }
    return glyphs;
}

std::string Screen::row(int r, bool keep_trailing) const {
    std::vector<std::string> glyphs = glyphs_of_row(r);
    // Only plain spaces go: byte 0xFF of code page 437 shows as U+00A0 and stays at the end of the
    // row.
    if (!keep_trailing)
        while (!glyphs.empty() && glyphs.back() == " ") glyphs.pop_back();
    std::string out;
    for (const std::string &g : glyphs) out += g;
    return out;
}

std::string Screen::text_at(int column, int r, int width) const {
    std::vector<std::string> glyphs = glyphs_of_row(r);
    std::string out;
    // The row's edge cuts the text short, and a negative column gives an empty string at once.
    for (int i = column; i < column + width && i >= 0 && i < (int)glyphs.size(); i++) out += glyphs[i];
    return out;
}

std::string Screen::dump() const {
    std::string out;
    for (int r = 0; r < rows_; r++)
        out += row(r) + "\n";
    return out;
}

bool Screen::contains(const std::string &text) const {
    return find_row(text) >= 0;
}

int Screen::find_row(const std::string &text) const {
    // Trailing blanks are kept here, so a text that ends in blanks can be found too.
    for (int r = 0; r < rows_; r++)
        if (row(r, true).find(text) != std::string::npos) return r;
    return -1;
}

int Screen::find_column(int r, const std::string &text) const {
    std::vector<std::string> glyphs = glyphs_of_row(r);
    std::string joined;
    // Byte offset of each cell in joined. For "─x" they are 0 and 3, as the line character takes
    // three bytes, so a find at byte 3 is column 1.
    std::vector<size_t> starts;
    for (const std::string &g : glyphs) {
        starts.push_back(joined.size());
        joined += g;
    }
    size_t at = joined.find(text);
    if (at == std::string::npos) return -1;
    for (size_t i = 0; i < starts.size(); i++)
        if (starts[i] == at) return (int)i;
    return -1;   // text starts inside a cell of several code points
}

namespace {

int colour_index(const VTermColor &c, bool is_fg) {
    // A default colour also carries a value of its own, so this test must come before the one for
    // an index.
    if (is_fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return -2;   // an RGB colour: no BBS program sends those
}

}   // namespace

Cell Screen::cell(int column, int r) const {
    Cell out;
    VTermScreenCell c;
    VTermPos pos = {r, column};
    // Outside the screen the answer is an untouched Cell, whose empty glyph differs from the " "
    // of a blank cell.
    if (r < 0 || r >= rows_ || column < 0 || column >= columns_ ||
        !vterm_screen_get_cell(screen_, pos, &c))
        return out;
    out.glyph = cell_text(c);
    out.bold = c.attrs.bold;
    out.underline = c.attrs.underline != 0;
    out.blink = c.attrs.blink;
    out.reverse = c.attrs.reverse;
    out.fg = colour_index(c.fg, true);
    out.bg = colour_index(c.bg, false);
    return out;
}

int Screen::cursor_column() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col;
}

int Screen::cursor_row() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row;
}

}  // namespace kit
