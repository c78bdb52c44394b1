// Game files that are not what they should be: a named pipe or a directory in a file's place,
// a bulletin that cannot be written, a file-size limit under the saves. The game never waits
// for ever, says in market.err what it could not read or write, ends with its usual status
// and leaves the odd file as it found it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;

enum class Odd { PIPE, DIRECTORY };

struct OddFile {
    const char *name;
    const char *file;                  // what is replaced
    Odd odd;
    bool new_player;                   // the caller has no record yet
    std::vector<std::pair<std::string, const char *>> steps;   // after the sign-on's Enter
    int status;                        // the exit status after the steps and a hang-up
    const char *logged;                // in market.err
};

void PrintTo(const OddFile &c, std::ostream *out) { *out << c.name; }

bool still_odd(const std::string &path, Odd odd) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return false;
    return odd == Odd::PIPE ? S_ISFIFO(status.st_mode) : S_ISDIR(status.st_mode);
}

class GameOddFile : public ::testing::TestWithParam<OddFile> {};

TEST_P(GameOddFile, IsUnreadableAtOnceAndLogged) {
    const OddFile &c = GetParam();
    GameDir dir;
    Market image = game::built_in_market(game::today_text());
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"),
                                          {game::player_record("ODD FILES", image, 1000)}));
    unlink(dir.file(c.file).c_str());
    int made = c.odd == Odd::PIPE ? mkfifo(dir.file(c.file).c_str(), 0600)
                                  : mkdir(dir.file(c.file).c_str(), 0700);
    ASSERT_EQ(0, made);

    Play p(game::remote_options(dir, c.new_player ? "Somebody New" : "Odd Files"));
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.answer("Remember to set your Num Lock key...", "\r"));
    ASSERT_TRUE(p.steps(c.steps));
    p.session().settle();
    p.session().hang_up();
    EXPECT_EQ(c.status, p.wait_for_exit(20000)) << p.diagnosis();
    EXPECT_NE(std::string::npos, dir.read("market.err").find(c.logged)) << dir.read("market.err");
    EXPECT_TRUE(still_odd(dir.file(c.file), c.odd));
}

const OddFile ODD_FILES[] = {
    {"ConfigurationPipe", "market.cfg", Odd::PIPE, false, {{"KIT TITLE SCREEN", nullptr}}, 0,
     "Warning [40] - Cant't read config file (market.cfg)."},
    {"MarketPipe", "market.dat", Odd::PIPE, false, {}, 1,
     "Error [41] - Can't read market info file (market.dat)\n\n"},
    {"MarketDirectory", "market.dat", Odd::DIRECTORY, false, {}, 1,
     "Error [41] - Can't read market info file (market.dat)\n\n"},
    {"LockFileDirectory", "market.lck", Odd::DIRECTORY, false, {}, 1,
     "Error - Can't use lock file (market.lck): Is a directory.\n"},
    {"PlayersPipe", "market.plr", Odd::PIPE, false, {{"KIT TITLE SCREEN PLAIN", nullptr}}, 0,
     "Error - Can't read player file (market.plr).\n"},
    {"PlayersDirectory", "market.plr", Odd::DIRECTORY, false, {{"KIT TITLE SCREEN PLAIN", nullptr}},
     0, "Error - Can't read player file (market.plr).\n"},
    {"TimeControlsPipe", "market.tim", Odd::PIPE, false,
     {{"Error [42] - Error in time control file (market.tim).", nullptr}}, 1,
     "Error [42] - Error in time control file (market.tim)."},
    {"TitleScreenPipe", "market.ttn", Odd::PIPE, false, {{"Press [ENTER] to continue...", nullptr}},
     0, "Error [42] - Can't locate title screen file (market.ttn)."},
    {"NewPlayerTextPipe", "market.new", Odd::PIPE, true,
     {{"Please select graphics mode (0-2): ", "0"}, {"Enter desired function (1-3): ", nullptr}}, 0,
     "Error [39] - Can't locate new player file (market.new)."},
    {"BulletinPipe", "market.bul", Odd::PIPE, false,
     {{"KIT TITLE SCREEN", nullptr},
      {"Press [ENTER] to continue...", "\r"},
      {"PRICE CHANGES SINCE YOU WERE LAST ON", nullptr},
      {"Press [ENTER] to continue...", "\r"},
      {"Current cash: ", "7222222\r"},
      {"Sure you want to quit (Y/[N]): ", "Y\r"},
      {"Press [ENTER] to exit...", "\r"}},
     0, "Error - Can't write bulletin file (market.bul).\n"},
};

INSTANTIATE_TEST_SUITE_P(Files, GameOddFile, ::testing::ValuesIn(ODD_FILES),
                         [](const ::testing::TestParamInfo<OddFile> &row) {
                             return row.param.name;
                         });

// Names in the game directory that a killed or failed market save would leave behind.
std::vector<std::string> save_leftovers(const GameDir &dir) {
    std::vector<std::string> found;
    DIR *d = opendir(dir.path().c_str());
    if (d == nullptr)
        return found;
    while (struct dirent *entry = readdir(d)) {
        std::string name = entry->d_name;
        if (name.rfind("market.dat.", 0) == 0)
            found.push_back(name);
    }
    closedir(d);
    return found;
}

// Under a file-size limit smaller than market.dat the signal of a write past the limit once
// killed the game in the middle of its save: the session was lost and the temporary file
// stayed. The write fails instead, the failure is logged and the session ends as usual.
TEST(GameFileSizeLimit, AFailedSaveIsLoggedAndTheSessionEndsNormally) {
    GameDir dir;
    Market image = game::built_in_market(game::today_text());
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"),
                                          {game::player_record("SIZE LIMITED", image, 1000)}));
    std::string market = dir.read("market.dat");
    Play p(game::remote_options(dir, "Size Limited"));
    ASSERT_TRUE(p.known_to_main_menu());
    struct rlimit limit = {4096, 4096};   // the market's 7958 bytes do not fit
    ASSERT_EQ(0, prlimit(p.session().pid(), RLIMIT_FSIZE, &limit, nullptr));

    // buys 5 IGM common: a trade is saved at once, and one that cannot be saved is not made
    ASSERT_TRUE(p.to_buy_quantity(0, 1));
    p.type("5\r");
    ASSERT_TRUE(p.await("Sorry, your transaction could not be saved and was not made!"));
    ASSERT_TRUE(p.await("Current cash: "));
    EXPECT_FALSE(p.screen().contains("Transaction complete..."));
    EXPECT_EQ("  Current cash: $1000", p.prompt_line());
    p.choose(6);   // back to the main menu
    ASSERT_TRUE(p.await("MAIN COMMAND MENU"));
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(0, p.wait_for_exit(15000)) << p.diagnosis();
    EXPECT_FALSE(p.session().exited_by_signal());
    EXPECT_EQ(market, dir.read("market.dat"));
    EXPECT_TRUE(save_leftovers(dir).empty());
    // the limit stops the journal, written before either file is touched
    EXPECT_NE(std::string::npos,
              dir.read("market.err").find("Error - Can't use journal file (market.jnl): File too large.\n"))
        << dir.read("market.err");
}

}  // namespace
