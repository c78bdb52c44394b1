// The three graphics modes as the caller's terminal draws them: the title banner, the main
// screen's bars and markers, the company arrow, the short column and a price graph, cell by
// cell with their colours; and changing the mode from the graphics menu.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;

enum { IGM = 0, WHS = 11 };
constexpr int GREEN = 2;

struct ModeLook {
    int mode;
    const char *title_screen;
    const char *fill;          // the section bars' fill
    const char *marker;        // the bright menu marker
    const char *arrow;         // the company arrow
    const char *banner_top;    // the first two cells of the title banner
    // the graph's glyphs
    const char *corner, *line, *axis, *point, *rise, *fall;
};

const ModeLook LOOKS[] = {
    {0, "KIT TITLE SCREEN PLAIN", "=", "[+]", "==>", "  ", "+", "-", "|", "*", "+", "+"},
    {1, "KIT TITLE SCREEN IBM", "═", "[♦]", "══►", "╔═", "┌", "─", "│", "■", "┘", "┐"},
    {2, "KIT TITLE SCREEN COLOUR", " ", "[♦]", "══►", "╔═", "┌", "─", "│", "■", "┘", "┐"},
};

void PrintTo(const ModeLook &look, std::ostream *out) { *out << "mode " << look.mode; }

std::string repeat(const std::string &glyph, int n) {
    std::string out;
    for (int i = 0; i < n; i++)
        out += glyph;
    return out;
}

// A bar's text as the row shows it (trailing blanks of a mode-2 bar are trimmed by row()).
std::string bar(const ModeLook &look, const std::string &title, int left, int right) {
    if (look.mode == 2)
        return std::string(2 + left + 1, ' ') + title;
    return "  " + repeat(look.fill, left) + " " + title + " " + repeat(look.fill, right);
}

class GameGraphics : public ::testing::TestWithParam<ModeLook> {};

TEST_P(GameGraphics, TheMainScreenTheArrowTheShortColumnAndAPriceGraph) {
    const ModeLook &look = GetParam();
    GameDir dir;
    Market image = game::built_in_market(game::today_text());
    // WHS common over ten days, oldest last: 20, then 28, then 24 for eight days
    game::set_history(&image, WHS, COMMON, {24, 24, 24, 24, 24, 24, 24, 24, 28, 20});
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    Player p = game::player_record("MODE PLAYER", image, 1000);
    p.graphics_mode = (int16_t)look.mode;
    p.holdings[WHS].short_shares = 7;
    p.holdings[WHS].short_price = 24;
    ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"), {p}));

    Play play(game::remote_options(dir, "Mode Player"));
    ASSERT_TRUE(play.known_to_title(look.title_screen));
    play.type("\r");
    ASSERT_TRUE(play.await("PRICE CHANGES SINCE YOU WERE LAST ON"));
    kit::Screen &s = play.screen();
    EXPECT_EQ(look.banner_top, s.text_at(0, 0, 2));
    if (look.mode == 0) {
        EXPECT_EQ("           T H E   Z O D O D I V U Z A   S T O C K   E X C H A N G E", s.row(1));
    } else {
        EXPECT_EQ("║          T H E   Z O D O D I V U Z A   S T O C K   E X C H A N G E          ║",
                  s.row(1));
        EXPECT_EQ(look.mode == 2, s.cell(11, 1).fg == GREEN);   // the title in green
    }
    ASSERT_TRUE(play.answer("Press [ENTER] to continue...", "\r"));
    ASSERT_TRUE(play.await("Current cash: "));

    // bars and the marker
    EXPECT_EQ(bar(look, "THE VANTRELIUM STOCK EXCHANGE", 22, 23), s.row(0));
    EXPECT_EQ(bar(look, "MAIN COMMAND MENU", 28, 29), s.row(14));
    EXPECT_EQ(bar(look, "MESSAGES & PROMPTS", 28, 28), s.row(22));
    EXPECT_EQ(look.marker, s.text_at(30, 15, 3));
    EXPECT_TRUE(s.cell(31, 15).bold);
    kit::Cell bar_cell = s.cell(10, 0);
    kit::Cell title_cell = s.cell(25, 0);
    EXPECT_EQ("T", title_cell.glyph);
    EXPECT_TRUE(title_cell.bold);
    if (look.mode == 2) {
        EXPECT_EQ(GREEN, bar_cell.bg);
        EXPECT_EQ(GREEN, title_cell.bg);
        EXPECT_EQ(GREEN, s.cell(77, 22).bg);   // the bar runs to its last column
    } else {
        EXPECT_NE(GREEN, bar_cell.bg);
    }

    // the company arrow starts on the first company
    play.choose(1);
    ASSERT_TRUE(play.await("Select a company..."));
    EXPECT_EQ(look.arrow, s.text_at(4, 2, 3));
    play.choose(WHS);
    ASSERT_TRUE(play.await("Press [ENTER] to continue..."));

    EXPECT_EQ("    Company name   : The WarHouse Sporting Goods", s.text_at(0, 2, 48));
    EXPECT_EQ("    Common         :   50000    50000  $  24.00", s.text_at(0, 7, 47));
    EXPECT_EQ("    Options        : Not traded", s.text_at(0, 6, 31));
    EXPECT_EQ("    Bond guaranteed price   : Not traded", s.text_at(0, 12, 40));
    EXPECT_EQ("      The WarHouse Sporting Goods", s.row(15));

    // the graph: step (28 - 20) / 8 + 1 = 2, labels from 18 on row 12 up to 36 on row 3
    const std::string L = look.line, A = look.axis, P = look.point;
    EXPECT_EQ(std::string(look.corner) + repeat(L, 6) + " COMMON " + repeat(L, 7), s.text_at(54, 2, 22));
    EXPECT_EQ("  36 " + A, s.text_at(49, 3, 6));
    EXPECT_EQ("  28 " + A + "   " + P + L + look.fall, s.text_at(49, 7, 12));
    EXPECT_EQ("  26 " + A + "   " + A + " " + A, s.text_at(49, 8, 12));
    EXPECT_EQ("  24 " + A + "   " + A + " " + P + L + P + L + P + L + P + L + P + L + P + L + P + L + P,
              s.text_at(49, 9, 26));
    EXPECT_EQ("  22 " + A + "   " + A, s.text_at(49, 10, 10));
    EXPECT_EQ("  20 " + A + " " + P + L + look.rise, s.text_at(49, 11, 10));
    EXPECT_EQ("  18 " + A, s.text_at(49, 12, 6));
    EXPECT_EQ("       9 8 7 6 5 4 3 2 1 0", s.text_at(49, 13, 26));
    kit::Cell segment = s.cell(57, 11), point = s.cell(58, 7), label = s.cell(51, 12);
    EXPECT_FALSE(segment.bold);
    EXPECT_TRUE(point.bold);
    if (look.mode == 2) {
        EXPECT_EQ(GREEN, segment.fg);
        EXPECT_EQ(GREEN, point.fg);
        EXPECT_EQ(GREEN, label.fg);
    } else {
        EXPECT_NE(GREEN, segment.fg);
        EXPECT_NE(GREEN, point.fg);
    }
    play.type("\r");
    ASSERT_TRUE(play.await("Current cash: "));
    EXPECT_EQ(bar(look, "MAIN COMMAND MENU", 28, 29), s.row(14));

    // the short column: in colour the counts are green
    play.choose(2);
    ASSERT_TRUE(play.await("Current cash: "));
    EXPECT_EQ(bar(look, "STOCK TRADING MENU", 27, 29), s.row(14));
    play.choose(3);
    ASSERT_TRUE(play.await("Select a company..."));
    EXPECT_EQ("      7/$ 24    ", s.text_at(32, WHS + 2, 16));
    EXPECT_EQ(look.mode == 2, s.cell(38, WHS + 2).fg == GREEN);
    EXPECT_NE(GREEN, s.cell(40, WHS + 2).fg);   // the price is not
    play.choose(IGM);
    ASSERT_TRUE(play.answer("]): ", "0\r"));
    ASSERT_TRUE(play.await("Current cash: "));
    play.choose(6);
    ASSERT_TRUE(play.await("MAIN COMMAND MENU"));
    ASSERT_TRUE(play.quit());
    EXPECT_EQ(0, play.wait_for_exit());
}

INSTANTIATE_TEST_SUITE_P(Modes, GameGraphics, ::testing::ValuesIn(LOOKS),
                         [](const ::testing::TestParamInfo<ModeLook> &row) {
                             return "Mode" + std::to_string(row.param.mode);
                         });

// The graphics menu starts on the player's mode; a mode the record should never hold (the
// sysop's editor takes any number) is drawn as plain ASCII, title screen, frame and menu
// included, and starts the menu on the first item.
TEST(GameGraphicsMenu, ChangingTheModeRedrawsTheScreenAndIsSaved) {
    const struct { int stored; const char *keys; int chosen; } cases[] = {
        {0, "22\r", 2},    // from "No graphics" two down to "IBM color graphics"
        {7, "\r", 0},      // out of range: the first item is the one under the marker
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        GameDir dir;
        Market image = game::built_in_market(game::today_text());
        ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
        Player p = game::player_record("MODE CHANGER", image, 1000);
        p.graphics_mode = (int16_t)c.stored;
        ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"), {p}));

        Play play(game::remote_options(dir, "Mode Changer"));
        ASSERT_TRUE(play.known_to_main_menu("KIT TITLE SCREEN PLAIN"));
        kit::Screen &s = play.screen();
        EXPECT_EQ("  " + repeat("=", 22) + " THE VANTRELIUM STOCK EXCHANGE " + repeat("=", 23),
                  s.row(0));
        play.choose(4);   // Change graphics
        ASSERT_TRUE(play.await("Select graphics mode..."));
        EXPECT_EQ("[+] No graphics", s.text_at(30, 16, 15)) << play.diagnosis();
        EXPECT_EQ("[ ] IBM graphics", s.text_at(30, 17, 16));
        EXPECT_EQ("[ ] IBM color graphics", s.text_at(30, 18, 22));
        play.type(c.keys);
        ASSERT_TRUE(play.await("Current cash: "));
        if (c.chosen == 2)
            EXPECT_EQ(GREEN, s.cell(10, 0).bg) << play.diagnosis();
        else
            EXPECT_EQ("  " + repeat("=", 22) + " THE VANTRELIUM STOCK EXCHANGE " + repeat("=", 23),
                      s.row(0));
        ASSERT_TRUE(play.quit());
        EXPECT_EQ(0, play.wait_for_exit());
        std::vector<Player> players = game::read_players_file(dir.file("market.plr"));
        ASSERT_EQ(1u, players.size());
        EXPECT_EQ(c.chosen, players[0].graphics_mode);
    }
}

// Drawn as plain ASCII is not stored as plain ASCII: a caller who never opens the graphics
// menu keeps the mode the record holds.
TEST(GameGraphicsMenu, AModeOutsideTheRangeIsKeptUntilTheCallerChooses) {
    GameDir dir;
    Market image = game::built_in_market(game::today_text());
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    Player p = game::player_record("ODD MODE", image, 1000);
    p.graphics_mode = 7;
    ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"), {p}));
    Play play(game::remote_options(dir, "Odd Mode"));
    ASSERT_TRUE(play.known_to_main_menu("KIT TITLE SCREEN PLAIN"));
    EXPECT_TRUE(play.screen().contains("[ ] Change graphics"));
    ASSERT_TRUE(play.quit());
    EXPECT_EQ(0, play.wait_for_exit());
    std::vector<Player> players = game::read_players_file(dir.file("market.plr"));
    ASSERT_EQ(1u, players.size());
    EXPECT_EQ(7, players[0].graphics_mode);
}

}  // namespace
