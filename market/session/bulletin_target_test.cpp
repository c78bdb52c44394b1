#include "market/session/bulletin_target.h"

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/game_files.h"
#include "door/opendoor.h"
#include "doorlog/door_log.h"
#include "market/session/session_end.h"
#include "market/session/session_test_support.h"

namespace {

// The game's files by other names, links and paths are refused; anything else may be written.
TEST(BulletinTarget, GameFilesAreComparedAsFilesNotAsNames) {
    SessionWorkDir dir;
    write_whole_file("market.dat", "market");
    write_whole_file("market.plr", "players");
    write_whole_file("market.err", "log");
    write_whole_file("page.log", "pages");
    ASSERT_EQ(0, mkdir("sub", 0700));
    ASSERT_EQ(0, link("market.dat", "top.bul"));
    ASSERT_EQ(0, symlink("market.err", "link.bul"));
    ASSERT_EQ(0, symlink("market.jnl", "dangling.bul"));
    ASSERT_EQ(0, symlink("..", "sub/up"));
    snprintf(od_control.page_log_path, sizeof od_control.page_log_path, "%s", "page.log");
    door_log_open("sub/door.log", 1, game_file_refused_for_log);   // --log sub/door.log
    const struct { const char *path; int allowed; } cases[] = {
        {"market.bul", 1},            // the usual name, not there yet
        {"sub/market.dat", 1},        // another directory's file of that name
        {"market.dat.old", 1},
        {"market.dat", 0},
        {"./market.dat", 0},
        {"sub/../market.plr", 0},
        {"sub/up/market.plr", 0},
        {"top.bul", 0},               // a hard link to market.dat
        {"link.bul", 0},              // a symbolic link to market.err
        {"dangling.bul", 0},          // would create market.jnl
        {"market.lck", 0},            // not there yet, but the game's name
        {"market.use", 0},            // where sessions hold their locks
        {"./market.log.1", 0},
        {"sub/up/market.tmp", 0},
        {"market.tim", 0},
        {"market.cfg", 0},
        {"market.log", 0},
        {"market.dat.Ab12Cd", 0},     // a market save in progress
        {"page.log", 0},
        {"market.use", 0},            // held by every session
        {"sub/door.log", 0},          // the door log where --log put it
        {"sub/up/sub/door.log.1", 0},
        {"sub/market.log", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.allowed, bulletin_target_allowed(c.path)) << c.path;
    door_log_close();
    od_control.page_log_path[0] = '\0';
}

class BulletinRefusal : public ::testing::Test {
protected:
    void SetUp() override {
        reset_session_state("ANN");
        write_players({make_player("ANN", 2500)});
    }
    SessionWorkDir dir;
};

// A third configuration line naming market.dat once replaced the market with the top ten.
TEST_F(BulletinRefusal, AGameFileIsLeftAsItWasAndTheLineIsLogged) {
    write_whole_file("market.dat", std::string(100, 'm'));
    std::snprintf(config.bulletin_file, sizeof config.bulletin_file, "%s", "./market.dat");
    EXPECT_EQ(-1, write_top_ten_bulletin());
    EXPECT_EQ(std::string(100, 'm'), read_whole_file("market.dat"));
    EXPECT_NE(std::string::npos,
              read_whole_file("market.err").find("Bulletin file (./market.dat) is a file of the game"));
}

TEST_F(BulletinRefusal, ABulletinThatCannotBeOpenedIsLogged) {
    ASSERT_EQ(0, mkdir("bulletin.d", 0700));
    std::snprintf(config.bulletin_file, sizeof config.bulletin_file, "%s", "bulletin.d");
    EXPECT_EQ(-1, write_top_ten_bulletin());
    EXPECT_NE(std::string::npos,
              read_whole_file("market.err").find("Error - Can't write bulletin file (bulletin.d)."));
}

// Under a file-size limit smaller than the bulletin the writes fail: that is no bulletin.
TEST_F(BulletinRefusal, ABulletinCutShortByAFullDiskIsLogged) {
    int result = run_in_child([] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {200, 200};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 100;
        return write_top_ten_bulletin() == -1 ? 0 : 1;
    });
    EXPECT_EQ(0, result);
    EXPECT_NE(std::string::npos,
              read_whole_file("market.err").find("Error - Can't write bulletin file (market.bul)."));
}

}  // namespace
