// The game on the two kinds of terminal: with utf8, or auto on a terminal that answers, a
// UTF-8 terminal shows every cell of the title screen and the main screen as a code page
// 437 terminal shows them with cp437.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;

struct Look {
    std::vector<std::string> rows;
    std::vector<std::string> attributes;   // per row: bold, fg, bg of each cell
};

Look look_of(kit::Screen &s) {
    Look look;
    for (int r = 0; r < kit::Screen::ROWS; r++) {
        look.rows.push_back(s.row(r, true));
        std::string a;
        for (int c = 0; c < kit::Screen::COLUMNS; c++) {
            kit::Cell cell = s.cell(c, r);
            a += std::to_string(cell.bold) + "/" + std::to_string(cell.fg) + "/" + std::to_string(cell.bg) + " ";
        }
        look.attributes.push_back(a);
    }
    return look;
}

struct Terminal {
    const char *charset;
    kit::Encoding terminal;
};

// A session of a player in the given mode up to the main screen: the title screen's and
// the main screen's looks.
void play_to_main_screen(int mode, const Terminal &run, Look *title, Look *main_screen) {
    GameDir dir;
    // the title screens as a sysop ships them: code page 437 art
    dir.write("market.tti", "\xC9\xCD\xCD\xBB KIT TITLE SCREEN IBM \xB0\xB1\xB2\xDB \x04 \x10\r\n");
    dir.write("market.ttc", "\x1b[1;33;44m\xDB\xDB\xDF\xDC KIT TITLE SCREEN COLOUR \xB3\xC5\xB3\x1b[0m\r\n");
    Market image = game::built_in_market(game::today_text());
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    Player p = game::player_record("GLYPH PLAYER", image, 1000);
    p.graphics_mode = (int16_t)mode;
    ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"), {p}));

    kit::SessionOptions o = game::remote_options(dir, "Glyph Player");
    o.screen = run.terminal;
    o.replies = kit::Replies::WHOLE;
    o.env = {std::string("VTX_CHARSET=") + run.charset};
    Play play(o);
    ASSERT_TRUE(play.known_to_title(mode == 1 ? "KIT TITLE SCREEN IBM" : "KIT TITLE SCREEN COLOUR"));
    *title = look_of(play.screen());
    ASSERT_TRUE(play.title_to_main_menu());
    *main_screen = look_of(play.screen());
    ASSERT_TRUE(play.quit());
    EXPECT_EQ(0, play.wait_for_exit());
}

class GameCharset : public ::testing::TestWithParam<int> {};

TEST_P(GameCharset, AUtf8TerminalReadsTheSameCellsAsACp437Terminal) {
    int mode = GetParam();
    Look title_cp437, main_cp437;
    play_to_main_screen(mode, {"cp437", kit::Encoding::CP437}, &title_cp437, &main_cp437);
    ASSERT_FALSE(HasFailure());
    const char *art = mode == 1 ? "\u2554\u2550\u2550\u2557" : "\u2588\u2588\u2580\u2584";
    ASSERT_NE(std::string::npos, title_cp437.rows[0].find(art)) << title_cp437.rows[0];
    const Terminal others[] = {{"utf8", kit::Encoding::UTF8}, {"auto", kit::Encoding::UTF8}};
    for (const Terminal &run : others) {
        SCOPED_TRACE(run.charset);
        Look title, main_screen;
        play_to_main_screen(mode, run, &title, &main_screen);
        EXPECT_EQ(title_cp437.rows, title.rows);
        EXPECT_EQ(title_cp437.attributes, title.attributes);
        EXPECT_EQ(main_cp437.rows, main_screen.rows);
        EXPECT_EQ(main_cp437.attributes, main_screen.attributes);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, GameCharset, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int> &row) {
                             return "Mode" + std::to_string(row.param);
                         });

}  // namespace
