// The ten-day price graph of one security kind at columns 49-75 of rows 2-13.
#include "market/screens/price_graph.h"

#include "common/market_file.h"
#include "market/screens/kind_words.h"
#include "market/screens/screen_mode.h"
#include "market/terminal/plain_output.h"
#include "market/terminal/terminal.h"

namespace {

constexpr int AXIS_COLUMN = 54;
constexpr int LABEL_COLUMN = 49;
constexpr int FIRST_POINT_COLUMN = 56;
constexpr int TITLE_ROW = 2;
constexpr int BOTTOM_ROW = 12;               // the row of the lowest label
constexpr int DAYS_ROW = 13;

struct GraphGlyphs {
    char corner;                             // top-left of the title
    char line;                               // horizontal line
    char axis;                               // vertical line
    char point;
    char rise;                               // corner where the line turns up
    char fall;                               // corner where the line turns down
};

const GraphGlyphs PLAIN_GLYPHS = {'+', '-', '|', '*', '+', '+'};
const GraphGlyphs LINE_GLYPHS = {'\xDA', '\xC4', '\xB3', '\xFE', '\xD9', '\xBF'};

const char *const TITLES[KIND_COUNT] = {
    "+------ OPTIONS ------", "+------ COMMON -------", "+----- PREFERRED -----",
    "+------- BONDS -------",
};

void put_glyph(int column, int row, char glyph) {
    set_cursor(column, row);
    put_char(glyph);
}

void show_title(int kind, const GraphGlyphs &g) {
    char title[32];
    int i = 0;
    for (; TITLES[kind][i] != '\0' && i < (int)sizeof title - 1; i++) {
        char ch = TITLES[kind][i];
        title[i] = ch == '+' ? g.corner : ch == '-' ? g.line : ch;
    }
    title[i] = '\0';
    set_cursor(AXIS_COLUMN, TITLE_ROW);
    clear_line();
    put_text(ESC "[1m%s", title);
}

// The row of the lowest label that is not below the price; base itself and anything under it
// land on the bottom row, anything above the top label on the top label's row.
int price_row(int price, int base, int step) {
    if (price <= base) return BOTTOM_ROW;
    int j = 1;
    while (j < 9 && price > base + j * step) j++;
    return BOTTOM_ROW - j;
}

// Plain output: the graph as one line of words, the prices from the oldest day to today,
// then the highest and the lowest.
void show_plain_prices(int kind, const int16_t *h) {
    set_cursor(AXIS_COLUMN, TITLE_ROW);
    put_text("%s ten-day prices:", kind_word(kind));
    int low = h[0], high = h[0];
    for (int d = PRICE_DAYS - 1; d >= 0; d--) {
        put_text(" %d,", h[d]);
        if (h[d] < low)
            low = h[d];
        if (h[d] > high)
            high = h[d];
    }
    put_text(" highest %d, lowest %d\r\n", high, low);
}

}  // namespace

void show_price_graph(int kind, int company) {
    if (kind < 1 || kind > KIND_COUNT || company < 0 || company >= COMPANY_COUNT) return;
    int k = kind - 1;
    const int16_t *h = market.companies[company].price[k];
    if (plain_output()) {
        show_plain_prices(k, h);
        return;
    }
    int mode = screen_mode();
    bool colour = mode == MODE_COLOUR;
    const GraphGlyphs &g = mode == MODE_PLAIN ? PLAIN_GLYPHS : LINE_GLYPHS;

    show_title(k, g);
    for (int row = TITLE_ROW + 1; row <= BOTTOM_ROW; row++) {
        set_cursor(AXIS_COLUMN, row);
        clear_line();
        put_char(g.axis);
    }
    set_cursor(AXIS_COLUMN, DAYS_ROW);
    clear_line();
    put_text("  9 8 7 6 5 4 3 2 1 0");

    int low = h[0], high = h[0];
    for (int d = 1; d < PRICE_DAYS; d++) {
        if (h[d] < low) low = h[d];
        if (h[d] > high) high = h[d];
    }
    int step = (high - low) / 8 + 1;
    int base = low - step;

    if (colour) put_text(ESC "[32m");
    for (int i = 0; i <= 9; i++) {
        set_cursor(LABEL_COLUMN, BOTTOM_ROW - i);
        put_text("%4d ", base + i * step);
    }

    int row = price_row(h[PRICE_DAYS - 1], base, step);
    put_glyph(FIRST_POINT_COLUMN, row, g.point);
    for (int d = PRICE_DAYS - 2; d >= 0; d--) {
        int x = FIRST_POINT_COLUMN + 1 + 2 * (PRICE_DAYS - 2 - d);
        set_cursor(x, row);
        put_text(colour ? ESC "[0;32m" : ESC "[0m");
        put_char(g.line);
        int next = price_row(h[d], base, step);
        int c = x + 1;
        if (next < row) {                    // a rise: smaller row numbers are higher
            put_glyph(c, row, g.rise);
            for (int r = row - 1; r > next; r--) put_glyph(c, r, g.axis);
        } else if (next > row) {
            put_glyph(c, row, g.fall);
            for (int r = row + 1; r < next; r++) put_glyph(c, r, g.axis);
        }
        set_cursor(c, next);
        put_text(colour ? ESC "[1;32m" : ESC "[1m");
        put_char(g.point);
        row = next;
    }
    put_text(ESC "[0;37m");
}
