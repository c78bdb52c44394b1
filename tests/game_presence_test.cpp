// One player, one node: copies of the game started under one name at the same moment, a
// caller who re-dials while the old node still waits out the line, the sysop at the console
// under a caller's name, copies killed at random instants, and a market.use that cannot be
// held. Only one session of a name ever plays; the others take nothing and book nothing.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "tests/fixtures/door_log_lines.h"
#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;

const char REFUSED[] = "You are already trading stocks on another node.";
const char TITLE[] = "KIT TITLE SCREEN";
const char GRAPHICS[] = "Please select graphics mode (0-2): ";
enum { LST = 1 };

// A board with one other player on today's market (no daily step), and perhaps the caller.
struct Board {
    GameDir dir;
    Market image = game::built_in_market(game::today_text());
    Board(const std::string &stored_caller) {
        std::vector<Player> players = {game::player_record("OTHER PLAYER", image, 777)};
        if (!stored_caller.empty())
            players.push_back(game::player_record(stored_caller, image, 5000));
        EXPECT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
        EXPECT_EQ(0, game::write_players_file(dir.file("market.plr"), players));
    }
    std::vector<Player> players() { return game::read_players_file(dir.file("market.plr")); }
    ::testing::AssertionResult balanced() {
        Market m;
        if (!game::read_market_file(dir.file("market.dat"), &m))
            return ::testing::AssertionFailure() << "market.dat unreadable";
        return units_balance(m, players());
    }
    // The sysop lets the players trade again today (between sessions, none running).
    void trade_again() {
        std::vector<Player> all = players();
        for (Player &p : all)
            game::set_text(p.last_traded, DATE_SIZE, game::today_text(2));
        EXPECT_EQ(0, game::write_players_file(dir.file("market.plr"), all));
    }
    // How many records carry the name as the lookup compares it.
    int records_of(const std::string &upper_name) {
        int n = 0;
        for (const Player &p : players())
            n += game::name_of(p) == upper_name;
        return n;
    }
};

// Waits until the session shows the refusal or the screen after the sign-on of a caller who
// plays (the title screen, or a new player's graphics question). 1 refused, 0 plays, -1 neither.
int refused_or_plays(Play &p) {
    int seen = -1;
    p.session().wait_until([&] {
        const std::string &t = p.session().transcript();
        if (t.find(REFUSED) != std::string::npos)
            seen = 1;
        else if (t.find(TITLE) != std::string::npos || t.find(GRAPHICS) != std::string::npos)
            seen = 0;
        return seen >= 0;
    }, 20000);
    return seen;
}

// Starts copies of "Twin Tom" on nodes 1, 2, ..., each to its sign-on, then lets all of them
// past it at the same moment.
::testing::AssertionResult past_sign_on_together(Board &board, int count,
                                                 std::vector<std::unique_ptr<Play>> *copies) {
    for (int i = 0; i < count; i++) {
        copies->emplace_back(new Play(game::remote_options(board.dir, "Twin Tom", i + 1)));
        if (!copies->back()->start())
            return ::testing::AssertionFailure() << "copy " << i << " did not start";
    }
    for (auto &p : *copies) {
        ::testing::AssertionResult r = p->await("Press [ENTER] to continue...");
        if (!r)
            return r;
    }
    for (auto &p : *copies)
        p->type("\r");
    return ::testing::AssertionSuccess();
}

// Buys quantity LST common at the main menu and comes back to it.
::testing::AssertionResult buy_lst(Play &p, int quantity) {
    ::testing::AssertionResult r = p.to_buy_quantity(LST, 1);
    if (!r)
        return r;
    p.type(std::to_string(quantity) + "\r");
    if (!(r = p.answer("Press [ENTER] to continue...", "\r")))
        return r;
    if (!(r = p.await("Current cash: ")))
        return r;
    p.choose(6);
    return p.await("MAIN COMMAND MENU");
}

// The refusal as the caller reads it, then Enter: the session ends with status 1.
void expect_refused(Play &p) {
    EXPECT_TRUE(p.await("Press [ENTER] to continue...")) << p.diagnosis();
    std::string screen = p.screen_text();
    for (const char *line : {"        Sorry,", "        You are already trading stocks on another node.",
                             "        You may only do this on one node at a time.",
                             "        Try again in a few minutes."})
        EXPECT_NE(std::string::npos, screen.find(line)) << line << "\n" << p.diagnosis();
    p.type("\r");
    EXPECT_EQ(1, p.wait_for_exit()) << p.diagnosis();
}

struct Together {
    const char *name;
    int copies;
    bool new_player;
};

void PrintTo(const Together &t, std::ostream *out) { *out << t.name; }

class GamePresenceTogether : public ::testing::TestWithParam<Together> {};

// The copies pass the sign-on at the same moment: one plays and buys, the others are refused
// before the lookup, so the opening gift is given once and only the one trade is booked.
TEST_P(GamePresenceTogether, OnePlaysAndTheOthersTakeNothing) {
    const Together &c = GetParam();
    Board board(c.new_player ? "" : "TWIN TOM");
    std::vector<std::unique_ptr<Play>> copies;
    ASSERT_TRUE(past_sign_on_together(board, c.copies, &copies));

    Play *playing = nullptr;
    std::vector<long> refused_pids;
    for (auto &p : copies) {
        int seen = refused_or_plays(*p);
        ASSERT_GE(seen, 0) << p->diagnosis();
        if (seen == 0) {
            ASSERT_EQ(nullptr, playing) << "two sessions of one name play";
            playing = p.get();
        } else {
            refused_pids.push_back((long)p->session().pid());
        }
    }
    ASSERT_NE(nullptr, playing) << "every copy was refused";
    for (auto &p : copies)
        if (p.get() != playing)
            expect_refused(*p);

    ASSERT_TRUE(playing->after_sign_on_to_main_menu(!c.new_player));
    ASSERT_TRUE(buy_lst(*playing, 10));
    ASSERT_TRUE(playing->quit());
    EXPECT_EQ(0, playing->wait_for_exit());

    EXPECT_EQ(1, board.records_of("TWIN TOM"));
    Player tom = game::find_player(board.players(), "TWIN TOM");
    EXPECT_EQ(1, tom.calls_today);
    EXPECT_EQ(10, tom.holdings[LST].held[COMMON]);
    EXPECT_EQ(c.new_player ? 10 : 0, tom.holdings[0].held[COMMON]);   // the gift, once
    EXPECT_EQ(c.new_player ? 10 : 0, tom.holdings[7].held[COMMON]);
    EXPECT_TRUE(board.balanced());

    std::vector<game::LogLine> log = game::log_lines(board.dir.read("market.log"));
    for (long pid : refused_pids) {
        int told = 0;
        for (const game::LogLine &l : log)
            if (l.pid == pid)
                told += l.text.rfind("player name in use: another session (pid " +
                                     std::to_string(playing->session().pid()) + ") plays it", 0) == 0 ||
                        l.text == "end: status 1, refused: the name plays on another node, 0 minutes used";
        EXPECT_EQ(2, told) << "pid " << pid << "\n" << board.dir.read("market.log");
    }
}

const Together TOGETHER[] = {
    {"NewPlayerOnTwoNodes", 2, true},
    {"NewPlayerOnEightNodes", 8, true},
    {"ReturningPlayerOnTwoNodes", 2, false},
    {"ReturningPlayerOnEightNodes", 8, false},
};

INSTANTIATE_TEST_SUITE_P(Copies, GamePresenceTogether, ::testing::ValuesIn(TOGETHER),
                         [](const ::testing::TestParamInfo<Together> &row) {
                             return row.param.name;
                         });

// The caller's line drops after a buy, but node 1 does not notice and waits out the
// inactivity limit; the caller dials node 2 meanwhile and is refused there. Node 1's end
// then keeps the buy, and the name is free again afterwards.
TEST(GamePresence, ARedialWhileTheOldNodeWaitsIsRefusedAndTheOldEndKeepsTheTrade) {
    Board board("TWIN TOM");
    kit::SessionOptions first = game::remote_options(board.dir, "Twin Tom", 1);
    first.args = {"--idle", "12"};   // long enough for node 2 to call meanwhile
    Play node1(first);
    ASSERT_TRUE(node1.known_to_main_menu());
    ASSERT_TRUE(buy_lst(node1, 10));
    // from here on nothing more reaches node 1

    Play node2(game::remote_options(board.dir, "Twin Tom", 2));
    ASSERT_TRUE(node2.start());
    ASSERT_TRUE(node2.answer("Press [ENTER] to continue...", "\r"));
    ASSERT_EQ(1, refused_or_plays(node2)) << node2.diagnosis();
    expect_refused(node2);

    ASSERT_TRUE(node1.await("No keyboard activity, termination game...", 40000)) << node1.diagnosis();
    EXPECT_EQ(0, node1.wait_for_exit(20000)) << node1.diagnosis();
    Player tom = game::find_player(board.players(), "TWIN TOM");
    EXPECT_EQ(10, tom.holdings[LST].held[COMMON]);
    EXPECT_EQ(5000 - 10 * board.image.companies[LST].price[COMMON][0], tom.cash);
    EXPECT_EQ(1, tom.calls_today);
    EXPECT_TRUE(board.balanced());

    // The next call finds the name free: only the day's one session stands in its way.
    Play again(game::remote_options(board.dir, "Twin Tom", 2));
    ASSERT_TRUE(again.start());
    ASSERT_TRUE(again.answer("Press [ENTER] to continue...", "\r"));
    ASSERT_TRUE(again.await("You have already traded stocks today.")) << again.diagnosis();
    again.type("\r");
    EXPECT_EQ(1, again.wait_for_exit());
}

// The sysop at the console under a caller's name plays that caller's record: refused too.
TEST(GamePresence, TheConsoleUnderAPlayingCallersNameIsRefused) {
    const std::string sysop = game::console_name();
    std::string upper = sysop;
    for (char &ch : upper)
        ch = (char)toupper((unsigned char)ch);
    Board board(upper);
    Play caller(game::remote_options(board.dir, sysop, 1));
    ASSERT_TRUE(caller.known_to_main_menu());
    Play console(game::local_options(board.dir));
    ASSERT_TRUE(console.start());
    ASSERT_TRUE(console.answer("Press [ENTER] to continue...", "\r"));
    ASSERT_EQ(1, refused_or_plays(console)) << console.diagnosis();
    expect_refused(console);
    ASSERT_TRUE(caller.quit());
    EXPECT_EQ(0, caller.wait_for_exit());
    EXPECT_EQ(1, game::find_player(board.players(), upper).calls_today);
}

// Copies of one name killed at random instants, wherever they are (the sign-on, the lookup,
// the middle of a buy, the session end): the name is never left claimed, no unit is lost.
TEST(GamePresence, KilledCopiesNeverKeepTheNameClaimed) {
    Board board("TWIN TOM");
    std::mt19937 random(20270102);
    for (int round = 0; round < 8; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        board.trade_again();   // a buy of the round before would refuse the day's next one
        std::vector<std::unique_ptr<Play>> copies;
        ASSERT_TRUE(past_sign_on_together(board, 2, &copies));
        // The one that plays goes on to buy, keys sent without waiting for the screens.
        copies[0]->session().pause((int)(random() % 400));
        for (auto &p : copies)
            p->type("\r\r722\r7\r72\r72\r1\r");
        copies[round % 2]->session().pause((int)(random() % 1500));
        for (auto &p : copies)
            p->session().kill();
    }
    // Under the same name, a whole session: not refused, and its trade is booked.
    board.trade_again();
    Play last(game::remote_options(board.dir, "Twin Tom", 3));
    ASSERT_TRUE(last.start());
    ASSERT_TRUE(last.answer("Press [ENTER] to continue...", "\r"));
    int seen = refused_or_plays(last);
    ASSERT_EQ(0, seen) << last.diagnosis();
    Player before = game::find_player(board.players(), "TWIN TOM");
    ASSERT_TRUE(last.after_sign_on_to_main_menu(true));
    ASSERT_TRUE(buy_lst(last, 1));
    ASSERT_TRUE(last.quit());
    EXPECT_EQ(0, last.wait_for_exit());
    EXPECT_EQ(1, board.records_of("TWIN TOM"));
    Player after = game::find_player(board.players(), "TWIN TOM");
    EXPECT_EQ(before.holdings[LST].held[COMMON] + 1, after.holdings[LST].held[COMMON]);
    EXPECT_TRUE(board.balanced());
}

// A market.use the session cannot hold: it cannot tell whether its name plays elsewhere and
// the sysop's tool could not see it, so it does not play; the door log says why.
TEST(GamePresence, ASessionThatCannotHoldMarketUseIsRefusedAndLogged) {
    const struct { const char *name, *why; } cases[] = {
        {"a directory", "presence: market.use could not be opened: Is a directory"},
        {"held by the sysop's tool", "presence: market.use is held by the sysop's tool"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Board board("TWIN TOM");
        const std::string players = board.dir.read("market.plr");
        const std::string market = board.dir.read("market.dat");
        int tool = -1;
        if (std::string(c.name) == "a directory") {
            ASSERT_EQ(0, mkdir(board.dir.file("market.use").c_str(), 0700));
        } else {
            tool = open(board.dir.file("market.use").c_str(), O_RDWR | O_CREAT, 0600);
            struct flock whole;
            std::memset(&whole, 0, sizeof whole);
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            ASSERT_EQ(0, fcntl(tool, F_SETLK, &whole));
        }
        Play p(game::remote_options(board.dir, "Twin Tom"));
        ASSERT_TRUE(p.start());
        ASSERT_TRUE(p.await("Press [ENTER] to continue...", 15000)) << p.diagnosis();
        p.type("\r");
        EXPECT_EQ(1, p.wait_for_exit(15000)) << p.diagnosis();
        EXPECT_EQ(std::string::npos, p.session().transcript().find(TITLE)) << p.diagnosis();
        if (tool >= 0)
            close(tool);
        std::vector<std::string> texts = game::log_texts(board.dir.read("market.log"));
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(c.why, texts[texts.size() - 2]);
        EXPECT_EQ("end: status 1, refused: market.use could not be held, 0 minutes used",
                  texts.back());
        EXPECT_EQ(players, board.dir.read("market.plr"));
        EXPECT_EQ(market, board.dir.read("market.dat"));
    }
}

}  // namespace
