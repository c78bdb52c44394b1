// The first sessions of a new day, seen from the board: several nodes starting together move
// the market exactly once and keep every player's record; two copies started in the same
// second move their markets differently; trends the sysop set out of range move safely.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;

enum { IGM = 0, LST = 1, WWI = 2, ALG = 3 };

struct Node {
    const char *name;       // as the board gives it
    const char *stored;     // as market.plr holds it
    bool known;
    int buys;               // company of one common share bought, or -1
};

::testing::AssertionResult buy_one_common(Play &p, int company) {
    ::testing::AssertionResult r = p.to_buy_quantity(company, 1);
    if (!r) return r;
    p.type("1\r");
    if (!(r = p.answer("Press [ENTER] to continue...", "\r"))) return r;
    if (!(r = p.await("Current cash: "))) return r;
    p.choose(6);
    return p.await("MAIN COMMAND MENU");
}

TEST(GameNewDay, NodesStartingTogetherMoveTheMarketOnceAndKeepEveryRecord) {
    GameDir dir;
    Market image = game::built_in_market(game::today_text(1));
    game::set_history(&image, IGM, COMMON, {150, 149, 148, 147, 146, 145, 144, 143, 142, 141});
    image.companies[IGM].split_price = 1;     // splits at the update: a second update would show
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    Player a = game::player_record("ANNE ARBOR", image, 1000);
    a.holdings[IGM].held[COMMON] = 10;
    Player b = game::player_record("BEN BAYOU", image, 1000);
    b.holdings[IGM].held[COMMON] = 6;
    ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"), {a, b}));

    const Node nodes[] = {
        {"Anne Arbor", "ANNE ARBOR", true, LST},
        {"Ben Bayou", "BEN BAYOU", true, WWI},
        {"Cora Cove", "CORA COVE", false, ALG},
        {"Dan Delta", "DAN DELTA", false, -1},
    };
    std::vector<std::unique_ptr<Play>> plays;
    for (int i = 0; i < 4; i++) {
        plays.emplace_back(new Play(game::remote_options(dir, nodes[i].name, i + 1)));
        ASSERT_TRUE(plays[i]->start());
    }
    for (auto &p : plays)
        ASSERT_TRUE(p->await("Press [ENTER] to continue..."));
    // all four leave the sign-on at once and find yesterday's market
    for (auto &p : plays)
        p->type("\r");
    for (int i = 0; i < 4; i++)
        ASSERT_TRUE(plays[i]->after_sign_on_to_main_menu(nodes[i].known)) << nodes[i].name;
    // every node plays on the one moved market
    Market moved;
    ASSERT_TRUE(game::read_market_file(dir.file("market.dat"), &moved));
    char igm_price[8];
    snprintf(igm_price, sizeof igm_price, "$%3d", moved.companies[IGM].price[COMMON][0]);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(igm_price, plays[i]->screen().text_at(40, IGM + 2, 4)) << nodes[i].name;
        if (nodes[i].buys >= 0) {
            ASSERT_TRUE(buy_one_common(*plays[i], nodes[i].buys)) << nodes[i].name;
        }
    }
    // they leave in another order
    for (int i : {2, 0, 3, 1}) {
        ASSERT_TRUE(plays[i]->quit()) << nodes[i].name;
        EXPECT_EQ(0, plays[i]->wait_for_exit()) << nodes[i].name;
    }

    Market m;
    ASSERT_TRUE(game::read_market_file(dir.file("market.dat"), &m));
    EXPECT_EQ(game::today_text(), game::date_of(m.last_update));
    EXPECT_EQ(4000000, m.companies[IGM].total[COMMON]);        // split once, not twice
    EXPECT_EQ(150, m.companies[IGM].price[COMMON][1]);         // the history moved one day
    EXPECT_EQ(149, m.companies[IGM].price[COMMON][2]);

    std::vector<Player> players = game::read_players_file(dir.file("market.plr"));
    ASSERT_EQ(4u, players.size());
    EXPECT_EQ("ANNE ARBOR", game::name_of(players[0]));
    EXPECT_EQ("BEN BAYOU", game::name_of(players[1]));
    const struct { const char *name; int igm; int company; } expected[] = {
        {"ANNE ARBOR", 20, LST},   // 10 doubled
        {"BEN BAYOU", 12, WWI},    // 6 doubled
        {"CORA COVE", 10, ALG},    // the new player's gift, after the split
        {"DAN DELTA", 10, -1},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.name);
        Player p = game::find_player(players, e.name);
        ASSERT_EQ(e.name, game::name_of(p));
        EXPECT_EQ(e.igm, p.holdings[IGM].held[COMMON]);
        EXPECT_EQ(1, p.calls_today);
        EXPECT_EQ(game::today_text(), game::date_of(p.last_played));
        for (int k : {LST, WWI, ALG})
            EXPECT_EQ(k == e.company ? 1 : 0, p.holdings[k].held[COMMON]) << k;
    }
    std::string bulletin = dir.read("market.bul");
    for (const auto &e : expected)
        EXPECT_NE(std::string::npos, bulletin.find(std::string("       ") + e.name)) << bulletin;
    EXPECT_EQ(std::string::npos, dir.read("market.err").find("Error")) << dir.read("market.err");
}

// Copies on two lines started in the same second must not move their markets alike.
TEST(GameNewDay, CopiesStartedInTheSameSecondDrawDifferently) {
    GameDir first, second;
    Market image = game::built_in_market("Nov 30 2026");
    std::vector<std::unique_ptr<Play>> plays;
    for (GameDir *d : {&first, &second}) {
        ASSERT_EQ(0, game::write_market_file(d->file("market.dat"), image));
        kit::SessionOptions o = game::remote_options(*d, "Same Second");
        o.faketime = "@2026-12-01 12:00:00";   // each copy's clock starts at this second
        o.env = {"TZ=UTC"};
        plays.emplace_back(new Play(o));
        ASSERT_TRUE(plays.back()->start());
    }
    for (auto &p : plays)
        ASSERT_TRUE(p->answer("Press [ENTER] to continue...", "\r"));
    for (auto &p : plays) {
        ASSERT_TRUE(p->await("Please select graphics mode (0-2): "));
        p->session().kill();
    }
    Market one, two;
    ASSERT_TRUE(game::read_market_file(first.file("market.dat"), &one));
    ASSERT_TRUE(game::read_market_file(second.file("market.dat"), &two));
    ASSERT_EQ("Dec 01 2026", game::date_of(one.last_update));
    ASSERT_EQ("Dec 01 2026", game::date_of(two.last_update));
    EXPECT_NE(first.read("market.dat"), second.read("market.dat"));
}

// Trends of 8 and 9 (the sysop's editor takes them) still move the market by the table's
// last column, and the day's drift brings them back into 0-7.
TEST(GameNewDay, TrendsOutOfTheTablesRangeMoveSafely) {
    GameDir dir;
    Market image = game::built_in_market(game::today_text(1));
    image.general_trend = 9;
    for (int k = 0; k < COMPANY_COUNT; k++)
        for (int t = 0; t < KIND_COUNT; t++)
            image.companies[k].trend[t] = (int16_t)(8 + (k + t) % 2);
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    Play p(game::remote_options(dir, "Trend Watcher"));
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.answer("Press [ENTER] to continue...", "\r"));
    ASSERT_TRUE(p.await("Please select graphics mode (0-2): "));
    p.session().kill();

    Market m;
    ASSERT_TRUE(game::read_market_file(dir.file("market.dat"), &m));
    EXPECT_EQ(game::today_text(), game::date_of(m.last_update));
    for (int k = 0; k < COMPANY_COUNT; k++) {
        for (int t = 0; t < KIND_COUNT; t++) {
            if (m.companies[k].total[t] == 0)
                continue;
            SCOPED_TRACE(std::to_string(k) + "/" + std::to_string(t));
            EXPECT_GE(m.companies[k].price[t][0], 1);
            EXPECT_EQ(image.companies[k].price[t][0], m.companies[k].price[t][1]);
            EXPECT_GE(m.companies[k].trend[t], 0);
            EXPECT_LE(m.companies[k].trend[t], 7);
        }
    }
}

}  // namespace
