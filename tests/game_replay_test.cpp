// The coordinator's replay of what the real programs made: a caller new to a board in a
// league plays a session of trades and a broker's report on the first league day, the board
// applies the next days with the real `marketctl league import`, which seals each day it
// leaves into its outbox, and the replay of those files verifies the caller, from his new
// portfolio on, to the cash and holdings the board reports.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/league/activity_file.h"
#include "common/league/activity_log.h"
#include "common/league/league_day.h"
#include "common/league/league_day_name.h"
#include "common/league/league_keys.h"
#include "marketctl/league_verify.h"
#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;

enum { CCC = 6 };
constexpr char LEAGUE[] = "Kit League";

struct Board {
    GameDir dir;
    LeaguePublicKey public_key;   // the coordinator's
    LeagueSecretKey secret_key;
    LeaguePublicKey board_key;   // the board's, which signs its activity files
    std::vector<VerifyDay> days;

    Board() {
        LeagueSecretKey board_secret;
        EXPECT_EQ(LEAGUE_KEY_OK, league_make_keys(&public_key, &secret_key));
        EXPECT_EQ(LEAGUE_KEY_OK, league_make_keys(&board_key, &board_secret));
        EXPECT_EQ(0, mkdir(dir.file("inbox").c_str(), 0700));
        EXPECT_EQ(0, mkdir(dir.file("outbox").c_str(), 0700));
        EXPECT_EQ(LEAGUE_KEY_OK,
                  league_write_public_key(dir.file("coordinator.pub").c_str(), &public_key, "kit"));
        EXPECT_EQ(LEAGUE_KEY_OK,
                  league_write_secret_key(dir.file("board.key").c_str(), &board_secret, "kit"));
        dir.write("league.cfg", std::string("league ") + LEAGUE +
                                    "\nboard kit\ncoordinator coordinator.pub\ninbox inbox\n"
                                    "outbox outbox\nkey board.key\n");
    }

    // Day n, dated days_back days ago, delivered and imported by the real marketctl.
    void next_day(int n, int days_back, const Market &market) {
        VerifyDay day;
        std::memset(&day, 0, sizeof day);
        day.season = 1;
        day.day = n;
        day.sequence = n;
        game::set_text(day.date, DATE_SIZE, game::today_text(days_back));
        day.market = market;
        game::set_text(day.market.last_update, DATE_SIZE, day.date);
        days.push_back(day);
        LeagueDay file;
        std::memset(&file, 0, sizeof file);
        game::set_text(file.league, LEAGUE_NAME_SIZE, LEAGUE);
        file.season = 1;
        file.day = n;
        file.sequence = n;
        std::memcpy(file.date, day.date, DATE_SIZE);
        file.market = day.market;
        unsigned char bytes[LEAGUE_DAY_FILE_SIZE];
        ASSERT_EQ(LEAGUE_DAY_OK, league_day_encode(&file, &secret_key, bytes));
        char name[LEAGUE_DAY_NAME_SIZE];
        league_day_file_name(LEAGUE, "kit", 1, n, name);
        ASSERT_EQ(0, kit::write_file(dir.file(std::string("inbox/") + name),
                                     std::string((const char *)bytes, sizeof bytes)));
        std::string command = "'" + kit::build_dir() + "/marketctl' --dir '" + dir.path() +
                              "' league import >/dev/null";
        ASSERT_EQ(0, std::system(command.c_str()));
    }

    // The activity files the board sent, days 0 (the baseline) to last, decoded.
    std::vector<ActivityFile> sent(int last) {
        std::vector<ActivityFile> files;
        for (int n = 0; n <= last; n++) {
            char name[LEAGUE_DAY_NAME_SIZE];
            EXPECT_EQ(0, league_activity_file_name(LEAGUE, "kit", 1, n, name));
            bool ok = false;
            std::string bytes = kit::read_file(dir.file(std::string("outbox/") + name), &ok);
            EXPECT_TRUE(ok) << name;
            ActivityFile f;
            EXPECT_EQ(ACTIVITY_FILE_OK,
                      activity_file_decode((const unsigned char *)bytes.data(), bytes.size(),
                                           &board_key, LEAGUE, "kit", &f))
                << name;
            files.push_back(f);
        }
        return files;
    }
};

TEST(GameReplay, ACallersRealSessionReplaysToTheRecordTheBoardReports) {
    Board b;
    Market image = game::built_in_market(game::today_text(3));
    ASSERT_EQ(0, game::write_market_file(b.dir.file("market.dat"), image));
    ASSERT_EQ(0, game::write_players_file(b.dir.file("market.plr"), {}));
    b.next_day(1, 2, image);

    Play p(game::remote_options(b.dir, "Newbie"));
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.steps({
        {"continue...", "\r"},   // sign-on
        {"Please select graphics mode (0-2): ", "0"},
        {"continue...", "\r"},                       // the new player's text
        {"Enter desired function (1-3): ", "3\r"},   // play
        {"continue...", "\r"},
        {"PRICE CHANGES SINCE YOU WERE LAST ON", nullptr},
        {"continue...", "\r"},
        {"Current cash: ", "722\r"},   // Trade Stocks
        {"Current cash: ", "7\r"},     // Buy
        {"Select a company...", "7222222\r"},
        {"Select a stock type...", "72\r"},   // common
        {"quantity to trade", "5\r"},
        {"to continue...", "\r"},
        {"Current cash: ", "72\r"},   // Sell
        {"Select a company...", "7222222\r"},
        {"Select a stock type...", "72\r"},
        {"quantity to trade", "2\r"},
        {"to continue...", "\r"},
        {"Current cash: ", "7222\r"},   // Sell Short
        {"Select a company...", "7222222\r"},
        {"quantity to trade", "4\r"},
        {"to continue...", "\r"},
        {"Current cash: ", "722\r"},   // Buy Short
        {"Select a company...", "7222222\r"},
        {"quantity to trade", "1\r"},
        {"to continue...", "\r"},
        {"Current cash: ", "7222222\r"},   // Quit Trading
        {"Current cash: ", "7\r"},         // Brokers Report
        {"brokers report", "y\r"},
        {"Select a company...", "72\r"},
        {"to continue...", "\r"},
        {"Current cash: ", "7222222\r"},   // Exit
        {"Sure you want to quit", "y\r"},
        {"to exit...", "\r"},
    }));
    ASSERT_EQ(0, p.wait_for_exit());
    b.next_day(2, 1, image);
    b.next_day(3, 0, image);   // day 1 is final once day 2 has been applied: sent now
    std::vector<ActivityFile> sent = b.sent(1);
    ASSERT_EQ(2u, sent.size());
    ASSERT_EQ(ACTIVITY_FILE_BASELINE, sent[0].flags);

    BoardVerdict v;
    ASSERT_EQ(0, league_verify_board(b.days, sent, &v));
    EXPECT_EQ("", v.problem);
    ASSERT_EQ(1u, v.players.size());
    EXPECT_EQ(1, v.players[0].verified)
        << v.players[0].reason << " at " << v.players[0].failed_serial;
    const Player &reported = sent.back().records[0];
    EXPECT_EQ(reported.cash, v.players[0].record.cash);
    EXPECT_EQ(3, reported.holdings[CCC].held[COMMON]);
    EXPECT_EQ(3, reported.holdings[CCC].short_shares);

    // The same session with its report's fee taken out of the log: caught at the next entry.
    std::vector<ActivityFile> files = sent;
    for (auto &f : files)
        for (auto it = f.entries.begin(); it != f.entries.end(); ++it)
            if (it->type == ACTIVITY_REPORT) {
                it->quantity = 0;
                ASSERT_EQ(0, league_verify_board(b.days, files, &v));
                EXPECT_EQ(0, v.players[0].verified);
                EXPECT_EQ("a report the game would refuse", v.players[0].reason);
                EXPECT_EQ(it->serial, v.players[0].failed_serial);
            }
}

}   // namespace
