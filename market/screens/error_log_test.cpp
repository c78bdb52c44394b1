/*
 * Checks what report_error and log_error leave behind: the bytes of market.err, the captured
 * screen output, the milliseconds slept and the lines of the door log. The fixture resets the
 * session before each test, and a test sets only the player name or remote flag it needs.
 * Comparing the file as a whole pins the entry head, the message and the line ends together.
 */
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "common/game_files.h"
#include "door/door_test_io.h"
#include "door/opendoor.h"
#include "doorlog/door_log.h"
#include "market/screens/error_log.h"
#include "market/screens/session_state.h"
#include "market/session/session_test_support.h"

namespace {

class ErrorLog : public ::testing::Test {
protected:
    // After this today holds the Mar 05 2005 of the expected entries and player.name is empty; a
    // test that wants a name in the entry head copies it in.
    void SetUp() override {
        reset_session_state("JOHN");
        door_test_begin("");
    }
    void TearDown() override { door_test_end(); }
    SessionWorkDir dir_;
};

TEST_F(ErrorLog, EntriesWithoutLineEndRunIntoTheNext) {
    std::strcpy(player.name, "JOHN");
    report_error(0, "->Editor entered...");
    report_error(0, "Error [42] - Can't locate title screen file (%s).", "market.ttn");
    EXPECT_EQ("Mar 05 2005   JOHN\n->Editor entered..."
              "Mar 05 2005   JOHN\nError [42] - Can't locate title screen file (market.ttn).",
              read_whole_file("market.err"));
}

TEST_F(ErrorLog, BeforeTheRecordExistsTheNameIsEmpty) {
    report_error(0, "Error [41] - Can't read market info file (market.dat)\n\n");
    EXPECT_EQ("Mar 05 2005   \nError [41] - Can't read market info file (market.dat)\n\n",
              read_whole_file("market.err"));
}

TEST_F(ErrorLog, LoggedOnlyPausesInARemoteSessionButNotAtTheConsole) {
    od_control.remote = 1;
    report_error(0, "->Unauthorized attempt to enter editor!");
    EXPECT_EQ(5000, door_test_slept_ms());
    EXPECT_EQ("", door_test_output());

    od_control.remote = 0;
    report_error(0, "->Unauthorized attempt to enter editor!");
    // The time slept is a running total: still 5000 means the second call, at the console, added
    // no pause.
    EXPECT_EQ(5000, door_test_slept_ms());
}

TEST_F(ErrorLog, ShownOnThePromptLineAtMost79CharactersButLoggedWhole) {
    od_control.remote = 0;
    std::string name(79, 'd');
    report_error(1, "Error [40] - Can't locate documentation file (%s).", name.c_str());
    // The message is 46 + 79 + 2 = 127 characters, so the prompt line ends after the 33rd 'd'
    // while the file gets them all.
    std::string whole = "Error [40] - Can't locate documentation file (" + name + ").";
    std::string shown = door_test_output();
    EXPECT_NE(std::string::npos, shown.find(whole.substr(0, 79)));
    EXPECT_EQ(std::string::npos, shown.find(whole.substr(0, 80)));
    EXPECT_EQ(5000, door_test_slept_ms());
    EXPECT_EQ("Mar 05 2005   \n" + whole, read_whole_file("market.err"));
}

// The message is formatted once and then passed on as data; a second pass would take the %s and %n
// here as conversions.
TEST_F(ErrorLog, ArgumentsAreNeverFormats) {
    report_error(0, "Error [39] - %s", "100% %s %n");
    EXPECT_NE(std::string::npos, read_whole_file("market.err").find("100% %s %n"));
}

// The session is remote, where report_error would sleep even without showing anything.
TEST_F(ErrorLog, LogErrorNeverPausesOrShows) {
    od_control.remote = 1;
    log_error("Error - Can't save player file (market.plr).\n");
    EXPECT_EQ(0, door_test_slept_ms());
    EXPECT_EQ("", door_test_output());
    EXPECT_EQ("Mar 05 2005   \nError - Can't save player file (market.plr).\n",
              read_whole_file("market.err"));
}

TEST_F(ErrorLog, EveryEntryIsAlsoOneLineOfTheDoorLog) {
    door_log_open(nullptr, 2, game_file_refused_for_log);
    std::strcpy(player.name, "JOHN");
    report_error(0, "->Editor entered...");
    log_error("Error [41] - Can't read market info file (market.dat)\n\n");
    door_log_close();
    EXPECT_EQ("Mar 05 2005   JOHN\n->Editor entered..."
              "Mar 05 2005   JOHN\nError [41] - Can't read market info file (market.dat)\n\n",
              read_whole_file("market.err"));
    std::string log = read_whole_file("market.log");
    size_t first = log.find(" node 2 pid ");
    size_t second = log.find(" node 2 pid ", first + 1);
    ASSERT_NE(std::string::npos, second) << log;
    EXPECT_NE(std::string::npos, log.find(" market.err: ->Editor entered...\n", first)) << log;
    EXPECT_NE(std::string::npos,
              log.find(" market.err: Error [41] - Can't read market info file (market.dat)\n",
                       second))
        << log;
    // One message has no line end and the other has two, yet each makes exactly one log line.
    EXPECT_EQ(2, std::count(log.begin(), log.end(), '\n'));
}

}  // namespace
