// A door log that is no plain file of its own: a named pipe once held the door in open()
// before the sign-on, for ever; a symbolic link, or --log naming a game file, appended log
// lines to market.plr and market.dat; a log that could not be opened was dropped without a
// word. The game now plays on, leaves such a file as it was, and says so once on standard
// error, never on the caller's screen.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;

std::string said(const std::string &path, const std::string &why) {
    return "market: cannot write the door log " + path + ": " + why +
           "; the game goes on without it\n";
}

class GameDoorLogFile : public ::testing::Test {
protected:
    void SetUp() override {
        image_ = game::built_in_market(game::today_text());
        ASSERT_EQ(0, game::write_market_file(dir_.file("market.dat"), image_));
        Player known = game::player_record("TEST CALLER", image_, 1000);
        Player traded = game::player_record("TRADED TODAY", image_, 500);
        game::set_text(traded.last_traded, DATE_SIZE, game::today_text());
        Player sysop = game::player_record(game::console_name(), image_, 1000);
        ASSERT_EQ(0, game::write_players_file(dir_.file("market.plr"), {known, traded, sysop}));
    }

    GameDir dir_;
    Market image_;
};

struct RefusedLog {
    const char *name;
    const char *log;                          // --log's value; nullptr: market.log by default
    void (*make)(const GameDir &dir);
    const char *why;
};

const char GAME_FILE[] = "it is one of the game's files";

void PrintTo(const RefusedLog &c, std::ostream *out) { *out << c.name; }

class GameRefusedLog : public GameDoorLogFile, public ::testing::WithParamInterface<RefusedLog> {};

// A caller who traded today already is refused after the sign-on and nothing is saved, so
// the game's files must stay byte for byte what they were, whatever the log is.
TEST_P(GameRefusedLog, IsLeftAloneAndSaidOnceAndTheSessionGoesOn) {
    const RefusedLog &c = GetParam();
    c.make(dir_);
    std::vector<std::string> before;
    for (const char *name : {"market.dat", "market.plr", "market.cfg"})
        before.push_back(dir_.read(name));

    kit::SessionOptions o = game::remote_options(dir_, "Traded Today");
    if (c.log != nullptr)
        o.args = {"--log", c.log};
    Play p(o);
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.answer("Press [ENTER] to continue...", "\r"));   // the sign-on
    ASSERT_TRUE(p.await("You have already traded stocks today."));
    ASSERT_TRUE(p.answer("Press [ENTER] to continue...", "\r"));
    EXPECT_EQ(1, p.wait_for_exit());

    std::vector<std::string> after;
    for (const char *name : {"market.dat", "market.plr", "market.cfg"})
        after.push_back(dir_.read(name));
    EXPECT_TRUE(before == after) << "a game file changed";
    EXPECT_EQ(said(c.log ? c.log : "market.log", c.why), p.session().stderr_text());
    EXPECT_EQ(std::string::npos, p.session().transcript().find("door log"));
    struct stat status;
    if (c.log == nullptr) {
        ASSERT_EQ(0, lstat(dir_.file("market.log").c_str(), &status));
        EXPECT_FALSE(S_ISREG(status.st_mode));   // still the pipe or the link
    }
}

INSTANTIATE_TEST_SUITE_P(
    Logs, GameRefusedLog,
    ::testing::Values(RefusedLog{"NamedPipe", nullptr,
                                 [](const GameDir &d) {
                                     ASSERT_EQ(0, mkfifo(d.file("market.log").c_str(), 0600));
                                 },
                                 "it is a named pipe"},
                      RefusedLog{"LinkToMarketDat", nullptr,
                                 [](const GameDir &d) {
                                     ASSERT_EQ(0,
                                               symlink("market.dat", d.file("market.log").c_str()));
                                 },
                                 "it is a symbolic link"},
                      RefusedLog{"MarketPlr", "market.plr", [](const GameDir &) {}, GAME_FILE},
                      RefusedLog{"MarketDat", "market.dat", [](const GameDir &) {}, GAME_FILE},
                      RefusedLog{"MarketCfg", "market.cfg", [](const GameDir &) {}, GAME_FILE},
                      RefusedLog{"Directory", "logs.d",
                                 [](const GameDir &d) {
                                     ASSERT_EQ(0, mkdir(d.file("logs.d").c_str(), 0700));
                                 },
                                 "it is a directory"},
                      RefusedLog{"DevFull", "/dev/full", [](const GameDir &) {}, "it is a device"}),
    [](const ::testing::TestParamInfo<RefusedLog> &row) { return std::string(row.param.name); });

TEST_F(GameDoorLogFile, ALogThatCannotBeOpenedLeavesAWholeSession) {
    ASSERT_EQ(0, mkdir(dir_.file("logs.d").c_str(), 0700));
    kit::SessionOptions o = game::remote_options(dir_, "Test Caller");
    o.args = {"--log=logs.d"};
    Play p(o);
    ASSERT_TRUE(p.known_to_main_menu());
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(0, p.wait_for_exit());
    EXPECT_EQ(said("logs.d", "it is a directory"), p.session().stderr_text());
    EXPECT_EQ(std::string::npos, p.session().transcript().find("door log"));
    std::vector<Player> players = game::read_players_file(dir_.file("market.plr"));
    Player saved = game::find_player(players, "TEST CALLER");
    EXPECT_EQ(game::today_text(), game::date_of(saved.last_played));   // the session end saved
}

// The disk fills in the middle of a session (a file-size limit at the log's size): the lines
// after it are lost, said once, and the session ends as usual.
TEST_F(GameDoorLogFile, AFullDiskIsSaidOnce) {
    dir_.write("market.log", std::string(100 * 1024, 'x') + "\n");
    Play p(game::remote_options(dir_, "Test Caller"));
    ASSERT_TRUE(p.known_to_main_menu());
    struct stat status;
    ASSERT_EQ(0, stat(dir_.file("market.log").c_str(), &status));
    struct rlimit limit = {(rlim_t)status.st_size, (rlim_t)status.st_size};
    ASSERT_EQ(0, prlimit(p.session().pid(), RLIMIT_FSIZE, &limit, nullptr));
    ASSERT_TRUE(p.quit());   // the save's line and the end's line do not fit
    EXPECT_EQ(0, p.wait_for_exit());
    EXPECT_FALSE(p.session().exited_by_signal());
    EXPECT_EQ(said("market.log", "File too large"), p.session().stderr_text());
    EXPECT_EQ(std::string::npos, p.session().transcript().find("door log"));
    struct stat after;
    ASSERT_EQ(0, stat(dir_.file("market.log").c_str(), &after));
    EXPECT_EQ(status.st_size, after.st_size);
    std::string err = dir_.read("market.err");
    EXPECT_EQ(std::string::npos, err.find("Can't save")) << err;   // the saves fit
}

// At the console, as in a stdio door whose board put standard error on its pty, standard
// error is the caller's screen: nothing is said there.
TEST_F(GameDoorLogFile, NothingIsSaidOnTheCallersScreen) {
    ASSERT_EQ(0, mkdir(dir_.file("logs.d").c_str(), 0700));
    kit::SessionOptions o = game::local_options(dir_);
    o.command_line = kit::CommandLine::CUSTOM;
    o.args = {"--log", "logs.d"};
    o.stderr_on_terminal = true;
    Play p(o);
    ASSERT_TRUE(p.known_to_main_menu());
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(0, p.wait_for_exit());
    EXPECT_EQ(std::string::npos, p.session().transcript().find("door log"));
}

}  // namespace
