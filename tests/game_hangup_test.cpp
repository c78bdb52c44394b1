// The caller goes away: a hang-up or the board's signal at a menu or a line prompt ends a
// played session that is saved; at the start-of-session report it ends with nothing saved;
// at the sign-on nothing that was never loaded is written back.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;

enum class Where { TRADING_MENU, QUANTITY_PROMPT };
enum class How { CLOSE, SIGNAL_HUP, SIGNAL_TERM };

struct HangUp {
    const char *name;
    Where where;
    How how;
    const char *message;   // what the game says before it ends
};

void PrintTo(const HangUp &h, std::ostream *out) { *out << h.name; }

class GameHangUp : public ::testing::TestWithParam<HangUp> {};

TEST_P(GameHangUp, EndsAPlayedSessionThatKeepsItsTrades) {
    const HangUp &h = GetParam();
    GameDir dir;
    Market image = game::built_in_market(game::today_text());
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"),
                                          {game::player_record("GOES AWAY", image, 1000)}));
    Play p(game::remote_options(dir, "Goes Away"));
    ASSERT_TRUE(p.known_to_main_menu());

    // buys 5 IGM common (5 x 145), then goes away
    ASSERT_TRUE(p.to_buy_quantity(0, 1));
    p.type("5\r");
    ASSERT_TRUE(p.answer("Press [ENTER] to continue...", "\r"));
    ASSERT_TRUE(p.await("Current cash: "));
    if (h.where == Where::QUANTITY_PROMPT) {
        p.choose(1);
        ASSERT_TRUE(p.await("Select a company..."));
        p.choose(0);
        ASSERT_TRUE(p.await("Select a stock type..."));
        p.choose(1);
        ASSERT_TRUE(p.await("]): "));
    }
    p.session().settle();
    if (h.how == How::CLOSE)
        p.session().hang_up();
    else
        ASSERT_EQ(0, p.session().signal(h.how == How::SIGNAL_HUP ? SIGHUP : SIGTERM));
    if (h.how != How::CLOSE) {
        // the connection is still there: the caller sees why the game ends
        ASSERT_TRUE(p.await(h.message, 4000));
    }
    EXPECT_EQ(0, p.wait_for_exit(12000)) << p.diagnosis();

    Player after = game::find_player(game::read_players_file(dir.file("market.plr")), "GOES AWAY");
    EXPECT_EQ(1000 - 5 * 145, after.cash);
    EXPECT_EQ(5, after.holdings[0].held[COMMON]);
    EXPECT_EQ(1, after.calls_today);
    EXPECT_EQ(game::today_text(), game::date_of(after.last_traded));
    Market m;
    ASSERT_TRUE(game::read_market_file(dir.file("market.dat"), &m));
    EXPECT_EQ(image.companies[0].available[COMMON] - 5, m.companies[0].available[COMMON]);
    EXPECT_NE(std::string::npos, dir.read("market.bul").find("       GOES AWAY"));
}

const HangUp HANG_UPS[] = {
    {"ClosedAtTheTradingMenu", Where::TRADING_MENU, How::CLOSE, "Loss of carrier, termination game..."},
    {"ClosedAtTheQuantityPrompt", Where::QUANTITY_PROMPT, How::CLOSE,
     "ERROR - NO CARRIER, TERMINATING GAME!!!"},
    {"HangUpSignalAtTheTradingMenu", Where::TRADING_MENU, How::SIGNAL_HUP,
     "Loss of carrier, termination game..."},
    {"TerminateSignalAtTheQuantityPrompt", Where::QUANTITY_PROMPT, How::SIGNAL_TERM,
     "ERROR - NO CARRIER, TERMINATING GAME!!!"},
};

INSTANTIATE_TEST_SUITE_P(Ways, GameHangUp, ::testing::ValuesIn(HANG_UPS),
                         [](const ::testing::TestParamInfo<HangUp> &row) {
                             return row.param.name;
                         });

TEST(GameHangUpEarly, AtThePriceChangesNothingIsSavedAndTheStatusIsOne) {
    GameDir dir;
    Market image = game::built_in_market(game::today_text());
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    Player p = game::player_record("EARLY LEAVER", image, 1000);
    p.holdings[0].split_count = 1;     // a split not yet reported
    p.holdings[0].held[COMMON] = 20;
    ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"), {p}));
    std::string players = dir.read("market.plr");
    std::string market = dir.read("market.dat");

    Play play(game::remote_options(dir, "Early Leaver"));
    ASSERT_TRUE(play.known_to_title());
    play.type("\r");
    ASSERT_TRUE(play.await("PRICE CHANGES SINCE YOU WERE LAST ON"));
    ASSERT_TRUE(play.await("Press [ENTER] to continue..."));
    int igm = play.screen().find_row("IGM");
    ASSERT_GT(igm, 0);
    const std::string split = "  SPLIT";
    EXPECT_EQ("            IGM      " + split + "      " + split + "       " + split + "      " + split,
              play.screen().row(igm));
    play.session().hang_up();
    EXPECT_EQ(1, play.wait_for_exit(12000));
    EXPECT_EQ(players, dir.read("market.plr"));   // the split is reported again next time
    EXPECT_EQ(market, dir.read("market.dat"));
    EXPECT_FALSE(dir.has("market.bul"));
}

// Hanging up at the sign-on, before anything was read, writes nothing back: neither the
// built-in market over the stored one nor an empty record over the first player.
TEST(GameHangUpEarly, AtTheSignOnNothingUnreadIsWritten) {
    GameDir dir;
    Market image = game::built_in_market(game::today_text(3));
    game::set_price(&image, 0, COMMON, 321);
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"),
                                          {game::player_record("FIRST PLAYER", image, 4444)}));
    std::string players = dir.read("market.plr");
    std::string market = dir.read("market.dat");

    GameDir empty;
    for (GameDir *d : {&dir, &empty}) {
        Play play(game::remote_options(*d, "First Player"));
        ASSERT_TRUE(play.start());
        ASSERT_TRUE(play.await("Press [ENTER] to continue..."));
        play.session().hang_up();
        EXPECT_EQ(0, play.wait_for_exit(12000));
    }
    EXPECT_EQ(players, dir.read("market.plr"));
    EXPECT_EQ(market, dir.read("market.dat"));
    EXPECT_FALSE(empty.has("market.dat"));
    EXPECT_EQ("", empty.read("market.plr"));   // the bulletin's ranking may make it, empty
}

// A paste of wrong answers at the quantity prompt, far more than the door's key queue and the
// connection's buffers hold, and then the hang-up: every answer once paused 5 seconds for its
// error message; with the queue full the pauses no longer noticed the caller was gone, and
// the caller's hang-up waited behind the unread paste. The game now ends at once.
TEST(GameHangUpAfterAPaste, WrongAnswersQueuedBeyondTheQueueEndWithinSeconds) {
    GameDir dir;
    Market image = game::built_in_market(game::today_text());
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"),
                                          {game::player_record("PASTES A LOT", image, 1000)}));
    Play p(game::remote_options(dir, "Pastes A Lot"));
    ASSERT_TRUE(p.known_to_main_menu());
    ASSERT_TRUE(p.to_buy_quantity(0, 1));
    std::string wrong;
    while (wrong.size() < 1024 * 1024)
        wrong += "99999\r";
    p.type(wrong);
    ASSERT_TRUE(p.await("Sorry, that is not a legal quantity", 8000, false));
    p.session().pause(500);
    p.session().hang_up();
    EXPECT_EQ(0, p.wait_for_exit(3000)) << p.diagnosis();
    std::printf("[ figures  ] hang-up to exit behind a %zu-byte paste: %ld us\n", wrong.size(),
                p.session().hangup_to_exit_us());
}

// Ctrl-C at the sysop's console is a key like any other, not the end of the door.
TEST(GameHangUpEarly, CtrlCAtTheConsoleDoesNotEndTheSession) {
    GameDir dir;
    Market image = game::built_in_market(game::today_text());
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    Play play(game::local_options(dir));
    ASSERT_TRUE(play.start());
    ASSERT_TRUE(play.steps({{"Press [ENTER] to continue...", "\r"}}));
    ASSERT_TRUE(play.after_sign_on_to_main_menu(false));
    play.type("\x03");
    play.session().pause(500);
    EXPECT_TRUE(play.session().running());
    ASSERT_TRUE(play.quit());
    EXPECT_EQ(0, play.wait_for_exit());
    EXPECT_EQ(1u, game::read_players_file(dir.file("market.plr")).size());
}

}  // namespace
