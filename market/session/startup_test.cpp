/*
 * Covers the start-up steps that run before play: reading the node number, seeding the random
 * numbers, loading the market and granting editor access. The first two are plain functions
 * checked by value. The market test runs load_market in a child process, because it needs a user
 * whom file permissions really bind. The editor tests set the caller's name and the remote flag,
 * then look at editor_access and the text sent.
 */
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "door/door_test_io.h"
#include "door/opendoor.h"
#include "market/screens/session_state.h"
#include "market/session/config.h"
#include "market/session/session_test_support.h"
#include "market/session/startup.h"

namespace {

// Digits are read up to the first other character, so "12x" gives 12. Values above 32767, negative
// ones and text without digits give 0 instead of being wrapped or clamped.
TEST(ParseNodeNumber, TakesOnlyANodeNumberThatFits) {
    const struct { const char *text; int node; } cases[] = {
        {"3", 3}, {"0", 0}, {"32767", 32767}, {"12x", 12},
        {"32768", 0}, {"-2", 0}, {"abc", 0}, {"", 0}, {nullptr, 0},
        {"99999999999999999999999", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.node, parse_node_number(c.text)) << (c.text ? c.text : "(none)");
}

TEST(StartupSeed, CopiesStartedInTheSameSecondDrawDifferently) {
    EXPECT_NE(startup_seed(1700000000L, 4242), startup_seed(1700000000L, 4243));
    EXPECT_NE(startup_seed(1700000000L, 4242), startup_seed(1700000001L, 4242));
    // a pid that differs only in its high bits still changes the seed
    EXPECT_NE(startup_seed(1700000000L, 0x10000), startup_seed(1700000000L, 0x20000));
}

// The day's step that cannot write its journal (a file the game's user may not write) is
// logged by the journal's name, not as market.dat's: the market file was never reached.
TEST(LoadMarket, ADailyStepTheJournalStopsNamesTheJournal) {
    SessionWorkDir dir;
    reset_session_state("JOHN");
    // A last update on an earlier day makes the daily step due, and that step is what needs the
    // journal.
    memcpy(market.last_update, "Mar 04 2005", DATE_SIZE);
    write_market_file(market);
    write_players({make_player("JOHN", 2000)});
    write_whole_file("market.jnl", "");
    ASSERT_EQ(0, chmod("market.jnl", 0444));
    for (const char *name : {".", "market.dat", "market.plr"})
        ASSERT_EQ(0, chmod(name, 0777));
    const std::string before = read_whole_file("market.dat");
    // Empties the stdio buffers before the fork, so the child does not inherit pending output that
    // could be written twice.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // Root ignores the read-only mode, so the child first gives up its rights. The group goes
        // first, because after setuid the process may no longer change it.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(10);
        load_market();
        // Leaves without running destructors or exit handlers, which belong to the parent's test
        // run.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string log = read_whole_file("market.err");
    EXPECT_NE(std::string::npos,
              log.find("Error - Can't use journal file (market.jnl): Permission denied.\n")) << log;
    EXPECT_EQ(std::string::npos, log.find("Can't save market info file")) << log;
    // The refused step must leave the market file unchanged byte for byte.
    EXPECT_EQ(before, read_whole_file("market.dat"));
}

class EditorAccess : public ::testing::Test {
protected:
    void SetUp() override {
        reset_session_state("JOHN");
        door_test_begin("");
    }
    void TearDown() override { door_test_end(); }
    SessionWorkDir dir_;
};

TEST_F(EditorAccess, TheConfiguredSysopMatchesWithoutCaseOrPadding) {
    write_whole_file("market.cfg", "B\nd\nb\nJane Sysop\npw\n");
    ASSERT_EQ(0, read_config_data());
    od_control.remote = 1;
    std::strcpy(player.name, "JANE SYSOP");
    grant_editor_access();
    EXPECT_EQ(1, editor_access);
    EXPECT_NE(std::string::npos,
              door_test_output().find("\r\nEditor access granted...\r\n"
                                      "Enter CTRL E in main menu to enter the editor.\r\n\r\n"));
}

TEST_F(EditorAccess, OtherRemoteCallersGetNone) {
    od_control.remote = 1;
    std::strcpy(player.name, "JOHN");
    grant_editor_access();
    EXPECT_EQ(0, editor_access);
    EXPECT_EQ("", door_test_output());
}

// An empty configured name would equal an empty caller name in a plain comparison, so both the
// empty and the all-spaces caller are tried.
TEST_F(EditorAccess, ABlankSysopNameMatchesNoRemoteCaller) {
    write_whole_file("market.cfg", "B\nd\nb\n\npw\n");
    ASSERT_EQ(0, read_config_data());
    od_control.remote = 1;
    for (const char *name : {"", "   "}) {
        std::memset(player.name, 0, sizeof player.name);
        std::strcpy(player.name, name);
        grant_editor_access();
        EXPECT_EQ(0, editor_access) << "'" << name << "'";
    }
    EXPECT_EQ("", door_test_output());
}

TEST_F(EditorAccess, TheConsoleAlwaysGetsIt) {
    od_control.remote = 0;
    std::strcpy(player.name, "JOHN");
    grant_editor_access();
    EXPECT_EQ(1, editor_access);
}

}  // namespace
