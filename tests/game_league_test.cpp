// A board in a league, seen from the board: a caller's session stays open while the sysop's
// import applies two league days (a split in the first), and the caller's trade afterwards
// saves a record that had each day once; the next caller's start applies the day that came
// meanwhile, with the update notice, and the door log names it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/league/league_day.h"
#include "common/league/league_day_name.h"
#include "common/league/league_keys.h"
#include "common/test_support.h"
#include "tests/fixtures/door_log_lines.h"
#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;

enum { IGM = 0 };
constexpr char LEAGUE[] = "Kit League";

struct Coordinator {
    LeaguePublicKey public_key;
    LeagueSecretKey secret_key;
    Coordinator() { EXPECT_EQ(LEAGUE_KEY_OK, league_make_keys(&public_key, &secret_key)); }

    // Day n, dated days_back days ago: the board's first market with IGM's price moved by n,
    // IGM split on the day given (its issue doubled from then on).
    void deliver(const GameDir &dir, int n, int days_back, int split_day) {
        LeagueDay day;
        memset(&day, 0, sizeof day);
        game::set_text(day.league, LEAGUE_NAME_SIZE, LEAGUE);
        day.season = 1;
        day.day = n;
        day.sequence = n;
        game::set_text(day.date, DATE_SIZE, game::today_text(days_back));
        day.market = game::built_in_market(day.date);
        Company &igm = day.market.companies[IGM];
        igm.price[COMMON][0] = (int16_t)(igm.price[COMMON][0] + n);
        if (n >= split_day)
            for (int k = 0; k < KIND_COUNT; k++)
                igm.total[k] *= 2;
        igm.split_flag = n == split_day;
        unsigned char bytes[LEAGUE_DAY_FILE_SIZE];
        ASSERT_EQ(LEAGUE_DAY_OK, league_day_encode(&day, &secret_key, bytes));
        char name[LEAGUE_DAY_NAME_SIZE];
        league_day_file_name(LEAGUE, "kit", 1, n, name);
        ASSERT_EQ(0, kit::write_file(dir.file(std::string("inbox/") + name),
                                     std::string((const char *)bytes, sizeof bytes)));
    }
};

int league_import(const GameDir &dir) {
    std::string command = "'" + kit::build_dir() + "/marketctl' --dir '" + dir.path() +
                          "' league import >/dev/null";
    return std::system(command.c_str());
}

::testing::AssertionResult buy_one_igm(Play &p) {
    ::testing::AssertionResult r = p.to_buy_quantity(IGM, 1);
    if (!r)
        return r;
    p.type("1\r");
    if (!(r = p.answer("Press [ENTER] to continue...", "\r")))
        return r;
    if (!(r = p.await("Current cash: ")))
        return r;
    p.choose(6);
    return p.await("MAIN COMMAND MENU");
}

TEST(GameLeague, ASessionOpenWhileDaysAreAppliedHasEachDayOnce) {
    GameDir dir;
    Coordinator coordinator;
    Market image = game::built_in_market(game::today_text(5));
    image.companies[IGM].available[COMMON] -= 10;
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    Player anne = game::player_record("ANNE ARBOR", image, 100000);
    anne.holdings[IGM].held[COMMON] = 10;
    ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"), {anne}));
    ASSERT_EQ(0, mkdir(dir.file("inbox").c_str(), 0700));
    ASSERT_EQ(LEAGUE_KEY_OK, league_write_public_key(dir.file("coordinator.pub").c_str(),
                                                     &coordinator.public_key, "kit"));
    dir.write("league.cfg", std::string("league ") + LEAGUE +
                                "\nboard kit\ncoordinator coordinator.pub\ninbox inbox\n");

    Play p(game::remote_options(dir, "Anne Arbor"));
    ASSERT_TRUE(p.known_to_main_menu());
    EXPECT_EQ(std::string::npos, p.session().transcript().find("Updating market information"))
        << "no day file waited: no notice";

    coordinator.deliver(dir, 1, 4, 1);
    coordinator.deliver(dir, 2, 3, 1);
    ASSERT_EQ(0, league_import(dir));
    ASSERT_TRUE(buy_one_igm(p));
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(0, p.wait_for_exit());

    Market m;
    ASSERT_TRUE(game::read_market_file(dir.file("market.dat"), &m));
    EXPECT_EQ(game::today_text(3), game::date_of(m.last_update));
    EXPECT_EQ(4000000, m.companies[IGM].total[COMMON]);
    std::vector<Player> players = game::read_players_file(dir.file("market.plr"));
    ASSERT_EQ(1u, players.size());
    EXPECT_EQ(21, players[0].holdings[IGM].held[COMMON]) << "10 doubled once, and the one bought";
    EXPECT_TRUE(units_balance(m, players));

    // The next caller's start applies the day that came meanwhile.
    coordinator.deliver(dir, 3, 2, 1);
    Play next(game::remote_options(dir, "Ben Bayou"));
    ASSERT_TRUE(next.start());
    ASSERT_TRUE(next.answer("Press [ENTER] to continue...", "\r"));
    ASSERT_TRUE(next.after_sign_on_to_main_menu(false));
    EXPECT_NE(std::string::npos,
              next.session().transcript().find("Updating market information, please stand by..."));
    ASSERT_TRUE(next.quit());
    EXPECT_EQ(0, next.wait_for_exit());
    std::string applied = "league: applied day 3 of season 1 (" + game::today_text(2) +
                          ") from kit_league-kit-s1-d3.vld";
    bool found = false;
    for (const game::LogLine &l : game::log_lines(dir.read("market.log")))
        found = found || l.text == applied;
    EXPECT_TRUE(found) << dir.read("market.log");
}

}   // namespace
