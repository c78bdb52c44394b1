// The title screens the game ships, as a caller's terminal draws them: each fits the 80x24
// screen above the prompt row without scrolling, keeps to its character set, and the game
// shows it as the file draws it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/game_fixture.h"

namespace {

constexpr size_t DISPLAY_LINE_LIMIT = 254;   // the game reads display files in lines this long
constexpr int TITLE_ROWS = 22;               // rows 0-21; the prompt row stays free

enum Set { PLAIN, IBM, COLOUR };

struct Title {
    const char *file;
    int mode;
    Set set;
};

const Title TITLES[] = {
    {"market.ttn", 0, PLAIN},
    {"market.tti", 1, IBM},
    {"market.ttc", 2, COLOUR},
};

void PrintTo(const Title &t, std::ostream *out) { *out << t.file; }

std::string shipped(const char *name) {
    bool ok = false;
    std::string text = kit::read_file(kit::source_dir() + "/dist/" + name, &ok);
    EXPECT_TRUE(ok) << name;
    return text;
}

// The bytes after the ESC at text[at] when they form one attribute sequence (ESC [ n;..m).
size_t attribute_sequence(const std::string &text, size_t at) {
    size_t i = at + 1;
    if (i >= text.size() || text[i] != '[') return 0;
    for (i++; i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == ';'); i++) {
    }
    return i < text.size() && text[i] == 'm' ? i + 1 - at : 0;
}

class TitleScreen : public ::testing::TestWithParam<Title> {};

TEST_P(TitleScreen, KeepsToItsCharacterSetAndLineLength) {
    const Title &t = GetParam();
    std::string text = shipped(t.file);
    ASSERT_FALSE(text.empty());
    size_t line_start = 0;
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char c = (unsigned char)text[i];
        if (c == '\n') {
            EXPECT_LE(i + 1 - line_start, DISPLAY_LINE_LIMIT) << "line at byte " << line_start;
            EXPECT_EQ('\r', text[i - 1]) << "line at byte " << line_start;
            line_start = i + 1;
            continue;
        }
        if (c == 0x1b && t.set == COLOUR) {
            size_t n = attribute_sequence(text, i);
            ASSERT_GT(n, 0u) << "not an attribute sequence at byte " << i;
            i += n - 1;
            continue;
        }
        bool allowed = c == '\r' || (c >= 0x20 && c < 0x7f) || (t.set != PLAIN && c >= 0x80);
        EXPECT_TRUE(allowed) << "byte " << (int)c << " at " << i;
    }
    EXPECT_EQ(text.size(), line_start) << "the last line has no line end";
}

TEST_P(TitleScreen, FitsAboveThePromptRowWithoutScrolling) {
    const Title &t = GetParam();
    kit::Screen s;
    s.feed("\x1b[2J\x1b[H" + shipped(t.file));
    EXPECT_EQ(0, s.scrolled_lines()) << s.dump();
    EXPECT_LE(s.cursor_row(), TITLE_ROWS) << s.dump();
    for (int r = 0; r < kit::Screen::ROWS; r++) {
        EXPECT_EQ(" ", s.cell(79, r).glyph) << "row " << r << " reaches the last column";
        if (r >= TITLE_ROWS) {
            EXPECT_EQ("", s.row(r)) << "row " << r;
        }
    }
    int name_row = s.find_row("S T O C K   E X C H A N G E");
    EXPECT_GT(name_row, 0) << s.dump();
    int ticker_row = s.find_row("IGM 145 +2");
    EXPECT_GT(ticker_row, name_row) << s.dump();
    // the frame closes around the name and the ticker
    std::string top = t.set == PLAIN ? "+====" : "\u2554\u2550\u2550";
    std::string bottom = t.set == PLAIN ? "+====" : "\u255A\u2550\u2550";
    int top_row = s.find_row(top), bottom_row = -1;
    for (int r = kit::Screen::ROWS - 1; r >= 0 && bottom_row < 0; r--)
        if (s.row(r).find(bottom) != std::string::npos) bottom_row = r;
    EXPECT_LT(top_row, name_row);
    EXPECT_GT(bottom_row, ticker_row);
    if (t.set == COLOUR) {
        int column = s.find_column(ticker_row, "IGM");
        EXPECT_EQ(4, s.cell(column, ticker_row).bg);                     // the ticker band is blue
        EXPECT_EQ(2, s.cell(s.find_column(ticker_row, "+2"), ticker_row).fg);   // a rise is green
        EXPECT_EQ(1, s.cell(s.find_column(ticker_row, "-1"), ticker_row).fg);   // a fall is red
    }
}

// The game draws the shipped screen cell for cell as the file draws it, and the prompt
// under it leaves the screen where it is.
TEST_P(TitleScreen, TheGameShowsItWhole) {
    const Title &t = GetParam();
    game::GameDir dir;
    dir.write(t.file, shipped(t.file));
    Market image = game::built_in_market(game::today_text());
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    Player p = game::player_record("TITLE VIEWER", image, 1000);
    p.graphics_mode = (int16_t)t.mode;
    ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"), {p}));
    game::Play play(game::remote_options(dir, "Title Viewer"));
    ASSERT_TRUE(play.known_to_title("S T O C K   E X C H A N G E"));
    kit::Screen drawn;
    drawn.feed("\x1b[2J\x1b[H" + shipped(t.file));
    kit::Screen &s = play.screen();
    int scrolled = s.scrolled_lines();
    for (int r = 0; r < TITLE_ROWS; r++) {
        EXPECT_EQ(drawn.row(r), s.row(r)) << "row " << r;
        for (int c = 0; c < kit::Screen::COLUMNS; c++) {
            kit::Cell want = drawn.cell(c, r), got = s.cell(c, r);
            if (want.glyph == " " && want.bg == got.bg) continue;
            EXPECT_TRUE(want.fg == got.fg && want.bg == got.bg && want.bold == got.bold)
                << "cell " << c << "," << r;
        }
    }
    EXPECT_EQ("  Press [ENTER] to continue...", play.prompt_line());
    ASSERT_TRUE(play.title_to_main_menu());
    EXPECT_EQ(scrolled, s.scrolled_lines());
    ASSERT_TRUE(play.quit());
    EXPECT_EQ(0, play.wait_for_exit());
}

INSTANTIATE_TEST_SUITE_P(Shipped, TitleScreen, ::testing::ValuesIn(TITLES),
                         [](const ::testing::TestParamInfo<Title> &row) {
                             return "Mode" + std::to_string(row.param.mode);
                         });

}  // namespace
