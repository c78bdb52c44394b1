/*
 * Tests the roster reader and writer through real files in a scratch folder. The first test
 * follows one roster through reading, adding a board, changing the season, writing and reading
 * again, and compares the written file byte for byte. The second runs a table of faulty texts and
 * compares the whole error message, so a change to the wording or the line count in the reader
 * needs the same change here.
 */
#include "marketctl/league_roster.h"

#include <gtest/gtest.h>

#include <string>

#include "common/test_support.h"

namespace {

void put_text_file(const char *path, const std::string &text) {
    put_file(path, std::vector<unsigned char>(text.begin(), text.end()));
}

std::string text_of(const char *path) {
    std::vector<unsigned char> bytes = file_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The text mixes a double blank after league, an empty line, an indented comment and a tab between
// words, so it covers the splitting rules as well as the values.
TEST(Roster, ReadsALeagueWithCommentsAndKeepsThemOnARewrite) {
    ScopedWorkDir dir;
    const std::string text = "# the Vantrelium league\n"
                             "league  The North Shore 2\n"
                             "\n"
                             "season 3\n"
                             "key keys/coord.key\n"
                             "   # boards, oldest first\n"
                             "board ALPHA alpha.pub /srv/out/alpha\n"
                             "board b2\tb2.pub  out/b2\n";
    put_text_file("roster.cfg", text);
    Roster roster;
    std::string error;
    // ASSERT ends the test here on failure, since the checks below index into boards that would
    // not be there.
    ASSERT_EQ(ROSTER_OK, roster_read("roster.cfg", &roster, &error)) << error;
    EXPECT_STREQ("The North Shore 2", roster.league);
    EXPECT_EQ(3, roster.season);
    EXPECT_EQ("keys/coord.key", roster.key);
    EXPECT_EQ("inbox", roster.inbox);   // no inbox line
    ASSERT_EQ(2u, roster.boards.size());
    EXPECT_STREQ("b2", roster.boards[1].tag);
    EXPECT_EQ("b2.pub", roster.boards[1].public_key);
    EXPECT_EQ("out/b2", roster.boards[1].outbox);

    RosterBoard board = {"GAMMA", "g.pub", "out/g"};
    ASSERT_EQ(0, roster_add_board(&roster, board));
    // Differs from the ALPHA that was read from the file only in case and paths.
    RosterBoard again = {"alpha", "a.pub", "out/a"};
    EXPECT_EQ(-1, roster_add_board(&roster, again));   // tags are the same without case
    roster_set_season(&roster, 4);
    ASSERT_EQ(ROSTER_OK, roster_write("roster.cfg", roster));
    std::string expected = text;
    // Only the digit changes, so the expected text is the original with one line altered in place
    // and the new board's line at the end. Comments, the double blank and the tab must come
    // through unchanged.
    expected.replace(expected.find("season 3"), 8, "season 4");
    EXPECT_EQ(expected + "board GAMMA g.pub out/g\n", text_of("roster.cfg"));
    // A leftover file of this name would mean that the write did not finish its rename.
    EXPECT_FALSE(file_exists(".roster.cfg"));
    Roster back;
    ASSERT_EQ(ROSTER_OK, roster_read("roster.cfg", &back, &error)) << error;
    EXPECT_EQ(4, back.season);
    // ALPHA, b2 and GAMMA: the refused alpha must not have left a line in the file.
    EXPECT_EQ(3u, back.boards.size());

    // Here inbox stands between league and season, which shows that the order of the lines is
    // free. back still holds the earlier roster, so the read must also replace old values.
    put_text_file("roster.cfg", "league L\ninbox /var/spool/in\nseason 1\nkey k\n");
    ASSERT_EQ(ROSTER_OK, roster_read("roster.cfg", &back, &error)) << error;
    EXPECT_EQ("/var/spool/in", back.inbox);
}

TEST(Roster, EachFaultIsOneLineNamingItsLine) {
    const std::string head = "league L\nseason 1\nkey k\n";
    const struct {
        std::string text, error;
    } cases[] = {
        {"league L\nseason 1\n", "roster.cfg: no key line"},
        {"season 1\nkey k\n", "roster.cfg: no league line"},
        {"league L\nkey k\n", "roster.cfg: no season line"},
        {head + "league M\n", "roster.cfg line 4: a second league line"},
        {head + "season 2\n", "roster.cfg line 4: a second season line"},
        {head + "key k2\n", "roster.cfg line 4: a second key line"},
        {"league L\nseason 0\nkey k\n",
         "roster.cfg line 2: season takes one number from 1 upwards"},
        {"league L\nseason 1x\nkey k\n",
         "roster.cfg line 2: season takes one number from 1 upwards"},
        {"league L\nseason 1 2\nkey k\n",
         "roster.cfg line 2: season takes one number from 1 upwards"},
        {"league L\nseason 99999999999\nkey k\n",
         "roster.cfg line 2: season takes one number from 1 upwards"},
        {"league L\nseason 1\nkey my key\n",
         "roster.cfg line 3: key takes one path (with no blank in it)"},
        {"league " + std::string(32, 'x') + "\nseason 1\nkey k\n",
         "roster.cfg line 1: the league's name is 1 to 31 printable characters"},
        {"league L \nseason 1\nkey k\n",
         "roster.cfg line 1: the league's name is 1 to 31 printable characters"},
        {"league\nseason 1\nkey k\n",
         "roster.cfg line 1: the league's name is 1 to 31 printable characters"},
        {head + "board A a.pub\n",
         "roster.cfg line 4: board takes a tag, a public key file and an outbox folder"},
        {head + "board A a.pub out extra\n",
         "roster.cfg line 4: board takes a tag, a public key file and an outbox folder"},
        {head + "board TOOLONGTAG a.pub out\n",
         "roster.cfg line 4: a board's tag is 1 to 8 letters or digits, not 'TOOLONGTAG'"},
        {head + "board A-1 a.pub out\n",
         "roster.cfg line 4: a board's tag is 1 to 8 letters or digits, not 'A-1'"},
        {head + "board All a.pub out\n", "roster.cfg line 4: the tag 'All' names the "
                                         "coordinator's own copies of the days: not a board's"},
        {head + "board Alpha a.pub out\n# x\nboard ALPHA b.pub out2\n",
         "roster.cfg line 6: board ALPHA is there twice (tags are the same without case)"},
        {head + "inbox in\ninbox in2\n", "roster.cfg line 5: a second inbox line"},
        {head + "inbox\n", "roster.cfg line 4: inbox takes one folder (with no blank in it)"},
        {head + "inbox my in\n", "roster.cfg line 4: inbox takes one folder (with no blank in it)"},
        {head + "boards A a.pub out\n", "roster.cfg line 4: unknown line 'boards'"},
        {head + "board A a.pub out\r\n", "roster.cfg line 4: holds a control character"},
        {head + "# caf\xc3\xa9\n",
         "roster.cfg line 4: holds a character that is not printable ASCII"},
    };
    // Every case gets its own folder, roster and error string, so nothing carries over from the
    // case before.
    for (const auto &c : cases) {
        ScopedWorkDir dir;
        put_text_file("roster.cfg", c.text);
        Roster roster;
        std::string error;
        // EXPECT lets the remaining cases run after a failure, and the streamed text shows which
        // input it was.
        EXPECT_EQ(ROSTER_BAD, roster_read("roster.cfg", &roster, &error)) << c.text;
        EXPECT_EQ(c.error, error) << c.text;
    }
    ScopedWorkDir dir;
    Roster roster;
    std::string error;
    // Nothing has been written to this last folder, so the result is ROSTER_MISSING and not
    // ROSTER_FAILED.
    EXPECT_EQ(ROSTER_MISSING, roster_read("roster.cfg", &roster, &error));
}

}   // namespace
