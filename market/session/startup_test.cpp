/*
 * Checks the small decisions made at start-up: reading a node number, seeding the random numbers
 * and granting editor access. The first two are called with plain values and need no door. Editor
 * access depends on the globals od_control.remote, player.name and the configured sysop name, so
 * those tests set them first, then call grant_editor_access and look at editor_access and the door
 * output.
 */
#include <string>

#include <gtest/gtest.h>

#include "door/door_test_io.h"
#include "door/opendoor.h"
#include "market/session/session.h"
#include "market/session/session_test_support.h"
#include "market/session/startup.h"

namespace {

TEST(ParseNodeNumber, TakesOnlyANodeNumberThatFits) {
    // Digits are read up to the first other character, so "12x" gives 12. Values above 32767,
    // negative ones, text without digits and a null pointer all give 0, as does a number too long
    // for any integer type.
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
    // The fourth line is the sysop's name; it differs from the player's name below in case.
    write_whole_file("market.cfg", "B\nd\nb\nJane Sysop\npw\n");
    ASSERT_EQ(0, read_config_data());
    // The console gets access whatever the name, so the caller must be remote for the name to
    // decide.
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

TEST_F(EditorAccess, ABlankSysopNameMatchesNoRemoteCaller) {
    // With the fourth line empty, a plain comparison would match a caller whose name is empty or
    // becomes empty once its padding is cut.
    write_whole_file("market.cfg", "B\nd\nb\n\npw\n");
    ASSERT_EQ(0, read_config_data());
    od_control.remote = 1;
    for (const char *name : {"", "   "}) {
        // Clears what the previous round left behind the terminator.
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
