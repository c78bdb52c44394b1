// The sysop's time controls, compiled with timectl and met by callers on the board at set
// times of day: who is turned away and with what words, and what a session that may play
// books for the next check.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;

// Class 1 (access levels 10-19) may play an hour a day in three sessions half an hour
// apart; class 3 (levels 30-39) may not play between 08:00 and 18:00.
const char SOURCE[] =
    ":SYSOP 0800 2200\n"
    ":LEVEL 0 10 20 30 40 50 60 70\n"
    ":DAYT  0 60 0 0 0 0 0 0        ; class 1: an hour a day\n"
    ":DAYG  0 3 0 0 0 0 0 0         ; class 1: three sessions a day\n"
    ":WAIT  0 30 0 0 0 0 0 0        ; class 1: half an hour between them\n"
    ":TIME  0000 30 30 30 30 30 30 30 30\n"
    ":TIME  0800 30 30 30 0 30 30 30 30   ; class 3 may not play in the day\n"
    ":TIME  1800 30 30 30 30 30 30 30 30\n";

const char TODAY[] = "Dec 01 2026";
const char YESTERDAY[] = "Nov 30 2026";

struct Visit {
    const char *name;
    const char *clock;          // the board's local time
    int access_level;
    const char *last_played;
    int calls_today;
    int time_used;              // seconds
    int reserved;               // time of day the last session was booked
    const char *refusal;        // the first refusal line, or nullptr: plays
    const char *second_line;
};

void PrintTo(const Visit &v, std::ostream *out) { *out << v.name; }

const Visit VISITS[] = {
    {"ClassClosedInThisPeriod", "2026-12-01 12:00:00", 35, YESTERDAY, 0, 0, 0,
     "        You do not have the access level to play during this time period.",
     "        Try again later."},
    {"ClassOpenInTheEarlyPeriod", "2026-12-01 07:59:00", 35, YESTERDAY, 0, 0, 0, nullptr, nullptr},
    {"DailyGameLimit", "2026-12-01 12:00:00", 10, TODAY, 3, 0, 0,
     "        You have exceeded your daily game limit.", "        Try again tomorrow."},
    {"CountersStartAgainNextDay", "2026-12-01 12:00:00", 10, YESTERDAY, 3, 3600, 43000, nullptr, nullptr},
    {"DailyTimeLimit", "2026-12-01 12:00:00", 10, TODAY, 1, 3600, 0,
     "        You have exceeded your daily time limit.", "        Try again tomorrow."},
    {"TooSoonAfterTheLastSession", "2026-12-01 12:00:00", 10, TODAY, 1, 600, 11 * 3600 + 50 * 60,
     "        You have not waited sufficient time between games.", "        Try again later."},
    {"WaitedLongEnough", "2026-12-01 12:00:00", 10, TODAY, 1, 600, 11 * 3600, nullptr, nullptr},
};

class GameTimeControls : public ::testing::TestWithParam<Visit> {
protected:
    void SetUp() override {
        ASSERT_EQ(0, game::run_timectl(dir_.path(), SOURCE));
        ASSERT_EQ((size_t)TIME_CONTROLS_FILE_SIZE, dir_.read("market.tim").size());
        image_ = game::built_in_market(TODAY);
        ASSERT_EQ(0, game::write_market_file(dir_.file("market.dat"), image_));
    }

    void write_player(const Visit &v, const std::string &name = "TIMED PLAYER") {
        Player p = game::player_record(name, image_, 1000);
        game::set_text(p.last_played, DATE_SIZE, v.last_played);
        game::set_text(p.last_traded, DATE_SIZE, YESTERDAY);
        p.calls_today = (int16_t)v.calls_today;
        p.time_used = v.time_used;
        p.reserved = v.reserved;
        ASSERT_EQ(0, game::write_players_file(dir_.file("market.plr"), {p}));
    }

    kit::SessionOptions at(const Visit &v) {
        kit::SessionOptions o = game::remote_options(dir_, "Timed Player");
        o.caller.access_level = v.access_level;
        o.faketime = std::string("@") + v.clock;
        o.env = {"TZ=UTC"};
        return o;
    }

    GameDir dir_;
    Market image_;
};

TEST_P(GameTimeControls, TheCallerIsTurnedAwayOrPlaysAndIsBooked) {
    const Visit &v = GetParam();
    write_player(v);
    std::string before = dir_.read("market.plr");
    Play p(at(v));
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.answer("Press [ENTER] to continue...", "\r"));
    if (v.refusal != nullptr) {
        ASSERT_TRUE(p.await(v.second_line));
        kit::Screen &s = p.screen();
        // the refusal follows the sign-on's prompt on its line, so the first line may wrap
        EXPECT_NE(std::string::npos, p.screen_text().find(v.refusal)) << p.diagnosis();
        EXPECT_GE(s.find_row(v.second_line), 0);
        EXPECT_EQ(v.second_line, s.row(s.find_row(v.second_line)));
        // the reason stays up a while before the goodbye clears it
        p.session().pause(3000);
        EXPECT_GE(s.find_row(v.second_line), 0) << p.diagnosis();
        EXPECT_FALSE(s.contains("Returning to"));
        ASSERT_TRUE(p.await("Returning to Kit Test BBS....", 6000));
        EXPECT_EQ(1, p.wait_for_exit());
        EXPECT_EQ(before, dir_.read("market.plr"));   // a refusal books nothing
        return;
    }
    ASSERT_TRUE(p.await("KIT TITLE SCREEN PLAIN"));
    ASSERT_TRUE(p.await("Press [ENTER] to continue..."));
    ASSERT_TRUE(p.title_to_main_menu());
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(0, p.wait_for_exit());
    std::vector<Player> players = game::read_players_file(dir_.file("market.plr"));
    ASSERT_EQ(1u, players.size());
    const Player &after = players[0];
    EXPECT_EQ(TODAY, game::date_of(after.last_played));
    bool same_day = std::string(v.last_played) == TODAY;
    EXPECT_EQ(same_day ? v.calls_today + 1 : 1, after.calls_today);
    int base = same_day ? v.time_used : 0;
    EXPECT_GE(after.time_used, base);
    EXPECT_LT(after.time_used, base + 60);
    // the time of day of this booking is where the next wait is counted from
    int clock = (v.clock[11] - '0') * 36000 + (v.clock[12] - '0') * 3600 +
                (v.clock[14] - '0') * 600 + (v.clock[15] - '0') * 60;
    EXPECT_GE(after.reserved, clock);
    EXPECT_LT(after.reserved, clock + 60);
}

INSTANTIATE_TEST_SUITE_P(Visits, GameTimeControls, ::testing::ValuesIn(VISITS),
                         [](const ::testing::TestParamInfo<Visit> &row) { return row.param.name; });

// What is left of the day's hour caps the session: 56 minutes used leave 4, which is less
// than five, so the warning comes at the first prompt.
TEST_F(GameTimeControls, TheRestOfTheDaysTimeShortensTheSession) {
    Visit v = {"", "2026-12-01 12:00:00", 10, TODAY, 1, 56 * 60, 0, nullptr, nullptr};
    write_player(v);
    dir_.write("market.ttn", "");   // a title screen that holds nothing up
    Play p(at(v));
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.answer("Press [ENTER] to continue...", "\r"));
    ASSERT_TRUE(p.await("WARNING - LESS THAN 5 MINUTES OF GAME TIME LEFT!!!"));
    EXPECT_EQ(" WARNING - LESS THAN 5 MINUTES OF GAME TIME LEFT!!!", p.screen().row(23).substr(0, 51));
    ASSERT_TRUE(p.await("PRICE CHANGES SINCE YOU WERE LAST ON", 9000));   // the session goes on
    ASSERT_TRUE(p.answer("Press [ENTER] to continue...", "\r"));
    ASSERT_TRUE(p.await("Current cash: "));
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(0, p.wait_for_exit());
}

// The same controls do not apply at the sysop's console, even to a record that has used up
// the day on the board.
TEST_F(GameTimeControls, TheConsoleIsNotControlled) {
    Visit v = {"", "2026-12-01 12:00:00", 10, TODAY, 3, 3600, 0, nullptr, nullptr};
    write_player(v, game::console_name());
    kit::SessionOptions o = game::local_options(dir_);
    o.faketime = std::string("@") + v.clock;
    o.env = {"TZ=UTC"};
    Play p(o);
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.answer("Press [ENTER] to continue...", "\r"));
    ASSERT_TRUE(p.await("KIT TITLE SCREEN PLAIN"));
    ASSERT_TRUE(p.await("Press [ENTER] to continue..."));
    EXPECT_FALSE(p.screen().contains("Try again"));
    ASSERT_TRUE(p.title_to_main_menu());
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(0, p.wait_for_exit());
    EXPECT_EQ(4, game::read_players_file(dir_.file("market.plr"))[0].calls_today);
}

// A source with a mistake leaves an empty market.tim, which keeps every caller out until the
// sysop mends it.
TEST(GameTimeControlsFile, AFailedCompileKeepsCallersOut) {
    GameDir dir;
    EXPECT_EQ(1, game::run_timectl(dir.path(), ":LEVEL 0 10 20\n"));
    EXPECT_EQ("", dir.read("market.tim"));
    Market image = game::built_in_market(game::today_text());
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    Play p(game::remote_options(dir, "Any Caller"));
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.answer("Press [ENTER] to continue...", "\r"));
    ASSERT_TRUE(p.await("Error [42] - Error in time control file (market.tim)."));
    EXPECT_EQ("Error [42] - Error in time control file (market.tim).", p.screen().row(23));
    ASSERT_TRUE(p.await("Returning to Kit Test BBS....", 9000));
    EXPECT_EQ(1, p.wait_for_exit());
    EXPECT_NE(std::string::npos, dir.read("market.err").find("Error [42]"));
}

}  // namespace
