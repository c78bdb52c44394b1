/*
 * Runs ask_editor_password against scripted keystrokes and checks the screen output, the count of
 * wrong answers and market.err. Each test starts from a fresh session state with editor access and
 * the password "Secret", and changes only what its case needs. Cases that end the session run in a
 * child process, so the parent sees their exit code and files but not their variables.
 */
#include <string>

#include <gtest/gtest.h>

#include "door/door_test_io.h"
#include "door/opendoor.h"
#include "market/screens/session_state.h"
#include "market/session/config.h"
#include "market/session/main_loop.h"
#include "market/session/session_test_support.h"

namespace {

class EditorPassword : public ::testing::Test {
protected:
    void SetUp() override {
        reset_session_state("JOHN");
        std::strcpy(config.editor_password, "Secret");
        editor_access = 1;
    }
    void TearDown() override { door_test_end(); }
    // Constructed before SetUp runs and destroyed after TearDown.
    SessionWorkDir dir_;
};

// The answer differs from "Secret" only in the case of its first letter, so this also shows that
// the comparison is case-sensitive.
TEST_F(EditorPassword, AWrongAnswerIsMaskedRefusedLoggedAndCounted) {
    door_test_begin("secret\r");
    ask_editor_password();
    std::string out = door_test_output();
    EXPECT_NE(std::string::npos, out.find("\x1b[0;37;40m  Enter password: ******"));
    EXPECT_EQ(std::string::npos, out.find("secret"));
    EXPECT_NE(std::string::npos, out.find("Wrong password.  Access Denied!"));
    EXPECT_EQ(1, password_attempts);
    std::string log = read_whole_file("market.err");
    EXPECT_NE(std::string::npos, log.find("->Unauthorized attempt to enter editor!"));
    EXPECT_EQ(std::string::npos, log.find("secret"));
}

TEST_F(EditorPassword, BackspaceTakesBackOneAsterisk) {
    door_test_begin("Sx\bcret\r");
    ask_editor_password();
    std::string out = door_test_output();
    // Two asterisks for "Sx", one erased by the backspace, then four for "cret". The buffer ends
    // as "Scret", which is still a wrong password.
    EXPECT_NE(std::string::npos, out.find("  Enter password: **\b \b****"));
    EXPECT_EQ(std::string::npos, out.find("Sx"));
}

// The empty answer equals the empty setting, so strcmp alone would accept it; the test on the
// first character is what refuses.
TEST_F(EditorPassword, WithoutAConfiguredPasswordNothingOpensTheEditor) {
    config.editor_password[0] = '\0';
    door_test_begin("\r");
    ask_editor_password();
    EXPECT_EQ(1, password_attempts);
    EXPECT_NE(std::string::npos, door_test_output().find("Wrong password.  Access Denied!"));
}

TEST_F(EditorPassword, TheThirdWrongAnswerEndsThePlayedSession) {
    // Two wrong answers are already counted, so this guess reaches the limit of three.
    password_attempts = 2;
    EXPECT_EXIT(
        {
            door_test_begin("guess\r");
            ask_editor_password();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(EditorPassword, TheRightAnswerIsLoggedInARemoteSessionAndOpensTheEditor) {
    EXPECT_EXIT(
        {
            door_test_begin("Secret\r");
            od_control.remote = 1;
            ask_editor_password();   // the editor then meets the hang-up and ends the session
        },
        ::testing::ExitedWithCode(0), "");
    // The child wrote this log before it exited, so the parent can read it from the file.
    std::string log = read_whole_file("market.err");
    EXPECT_NE(std::string::npos, log.find("->Editor entered..."));
    EXPECT_EQ(std::string::npos, log.find("Unauthorized"));
}

}  // namespace
