// The prompt line, row 23, as the caller sees it: a long answer is taken whole, but its echo
// stops at the last column, so the 80x24 screen above never scrolls.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;

struct LongAnswer {
    const char *name;
    const char *keys;       // what opens the prompt from the main menu
    const char *prompt;     // the prompt line's text before the answer
    const char *echo;       // the glyph each typed character shows as
    const char *after;      // what the game says once the answer is in
};

const LongAnswer ANSWERS[] = {
    {"QuitQuestion", "7222222\r", "  Sure you want to quit (Y/[N]): ", "x", "Current cash: "},
    {"EditorPassword", "\x05", "  Enter password: ", "*", "Wrong password.  Access Denied!"},
};

void PrintTo(const LongAnswer &a, std::ostream *out) { *out << a.name; }

class GamePromptLine : public ::testing::TestWithParam<LongAnswer> {};

TEST_P(GamePromptLine, ThreeHundredTypedCharactersNeverScrollTheScreen) {
    const LongAnswer &a = GetParam();
    GameDir dir;
    Market image = game::built_in_market(game::today_text());
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"),
                                          {game::player_record("SYSOP", image, 1000)}));
    Play play(game::remote_options(dir, "Sysop"));
    ASSERT_TRUE(play.known_to_main_menu());
    kit::Screen &s = play.screen();
    std::string top = s.row(0), menu = s.row(14);
    int scrolled = s.scrolled_lines();

    play.type(a.keys);
    ASSERT_TRUE(play.await(a.prompt));
    play.type(std::string(300, 'x'));
    play.session().settle(200, 3000);
    EXPECT_EQ(scrolled, s.scrolled_lines()) << play.diagnosis();
    EXPECT_EQ(top, s.row(0));
    EXPECT_EQ(menu, s.row(14));
    std::string shown;
    for (size_t i = std::string(a.prompt).size(); i < 79; i++)
        shown += a.echo;
    EXPECT_EQ(a.prompt + shown, s.row(23)) << play.diagnosis();
    EXPECT_EQ(79, s.cursor_column());
    EXPECT_EQ(23, s.cursor_row());

    play.type("\r");
    ASSERT_TRUE(play.await(a.after));
    EXPECT_EQ(scrolled, s.scrolled_lines()) << play.diagnosis();
    if (std::string(a.after) != "Current cash: ") {
        ASSERT_TRUE(play.await("Current cash: "));
    }
    ASSERT_TRUE(play.quit());
    EXPECT_EQ(0, play.wait_for_exit());
}

INSTANTIATE_TEST_SUITE_P(Prompts, GamePromptLine, ::testing::ValuesIn(ANSWERS),
                         [](const ::testing::TestParamInfo<LongAnswer> &row) {
                             return row.param.name;
                         });

}  // namespace
