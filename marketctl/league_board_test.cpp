// The board's league commands: join writes league.cfg once and refuses what it cannot use,
// check names the failing link, status names the last applied day and the missing one.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/league/league_config.h"
#include "common/league/league_import.h"
#include "common/league/league_test_support.h"
#include "marketctl/ctl_test_support.h"
#include "marketctl/league_board.h"

namespace {

using namespace ctltest;

// Options for a join with the folder inbox as the board's inbox. The secret key file and the
// outbox are set together: with an empty secret neither is given, which is the board that seals
// nothing.
CtlOptions join_options(const std::string &name, const std::string &tag, const std::string &key,
                        const std::string &secret = "") {
    CtlOptions o;
    o.league_command = "join";
    o.league_args = {name, tag, key, "inbox"};
    o.league_key = secret;
    if (!secret.empty())
        o.outbox = "outbox";
    return o;
}

// One key pair for the whole test program, made at the first call. Tests write its secret half to
// a file and later compare against its public half, so both must come from the same object.
const LeagueKeys &board_keys() {
    static LeagueKeys keys;
    return keys;
}

// A joined board with a balanced market.
void joined_board() {
    write_market_file(balanced_market({}));
    // The key file has to be there before the join, which refuses a key it cannot find.
    ASSERT_EQ(LEAGUE_KEY_OK,
              league_write_public_key("coordinator.pub", &test_coordinator().public_key, "test"));
    std::string out;
    // A failed ASSERT in here leaves only this helper; the test that called it goes on with its
    // next line.
    ASSERT_EQ(0,
              run(league_board_join, join_options(TEST_LEAGUE, TEST_TAG, "coordinator.pub"), &out));
}

}   // namespace

// Each row is one join in a fresh folder with all the key files laid out, so a row differs from
// the sound one only in the names it passes. The tag refused has 9 characters and the league name
// refused has 34.
TEST(LeagueBoardCommands, JoinWritesTheConfigOnceAndRefusesWhatItCannotUse) {
    const struct {
        const char *what;
        const char *name, *tag, *key;
        int status;
        // The first five rows stop before this field, so they join without a board key and their
        // error text is not compared.
        const char *secret = "";   // --key
        const char *error = "";
    } cases[] = {
        {"sound", "North Star", "ALPHA", "coordinator.pub", 0},
        {"a tag too long", "North Star", "ALPHABETA", "coordinator.pub", 1},
        {"a name too long", "0123456789012345678901234567890123", "ALPHA", "coordinator.pub", 1},
        {"no key file", "North Star", "ALPHA", "missing.pub", 1},
        {"a secret key for a public one", "North Star", "ALPHA", "coordinator.key", 1},
        {"the board's key", "North Star", "ALPHA", "coordinator.pub", 0, "board.key"},
        {"the board's key readable by others", "North Star", "ALPHA", "coordinator.pub", 1,
         "open.key",
         "marketctl: open.key: the board's secret key file may be read by others than its "
         "owner\n"},
        {"a public key for the board's", "North Star", "ALPHA", "coordinator.pub", 1, "public.key",
         "marketctl: public.key: the board's secret key file is not a league secret key file\n"},
        {"no board key file", "North Star", "ALPHA", "coordinator.pub", 1, "missing.key",
         "marketctl: missing.key: the board's secret key file is missing\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A folder per row: a league.cfg left by one sound row would make the next join fail for
        // the wrong reason.
        ScopedWorkDir dir;
        ASSERT_EQ(LEAGUE_KEY_OK,
                  league_write_public_key("coordinator.pub", &test_coordinator().public_key, "t"));
        // The coordinator's secret half, for the row that passes it where the public key belongs.
        ASSERT_EQ(LEAGUE_KEY_OK,
                  league_write_secret_key("coordinator.key", &test_coordinator().secret_key, "t"));
        // Both files hold the same secret, so the mode set below is the only reason one is taken
        // and the other refused.
        for (const char *secret : {"board.key", "open.key"})
            ASSERT_EQ(LEAGUE_KEY_OK,
                      league_write_secret_key(secret, &board_keys().secret_key, "t"));
        // Read permission for the group alone is enough for a refusal.
        ASSERT_EQ(0, chmod("open.key", 0640));
        ASSERT_EQ(LEAGUE_KEY_OK,
                  league_write_public_key("public.key", &board_keys().public_key, "t"));
        // Closed to others, so that the refusal can only come from what the file holds and not
        // from its mode.
        ASSERT_EQ(0, chmod("public.key", 0600));
        std::string out;
        // The capture covers the join alone, so the error text can be compared whole, with its
        // line end.
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.status,
                  run(league_board_join, join_options(c.name, c.tag, c.key, c.secret), &out));
        std::string said = testing::internal::GetCapturedStderr();
        if (*c.error != '\0') {
            EXPECT_EQ(c.error, said);
        }
        // The config exists exactly when the join succeeded: a refused join leaves no league.cfg
        // behind.
        EXPECT_EQ(c.status == 0, file_exists(LEAGUE_CONFIG_PATH));
        if (c.status != 0)
            continue;
        LeagueConfig config;
        char error[LEAGUE_CONFIG_ERROR_SIZE];
        ASSERT_EQ(LEAGUE_CONFIG_OK, league_config_read(&config, error)) << error;
        EXPECT_STREQ(c.name, config.league);
        EXPECT_STREQ(c.tag, config.tag);
        // Without a board key the field reads back as an empty string.
        EXPECT_STREQ(c.secret, config.key);
        EXPECT_TRUE(has(out, *c.secret != '\0'
                                 ? "league.cfg: each day left is sealed with the board's key and "
                                   "sent to outbox\n"
                                 : "league.cfg: no activity files are sealed (no key and no "
                                   "outbox in league.cfg)\n"))
            << out;
        // A sound join also makes the folders that later imports work in, the inbox named in the
        // options among them.
        for (const char *folder :
             {"inbox", LEAGUE_DAYS_DIR, LEAGUE_HELD_DIR, LEAGUE_BAD_DIR, LEAGUE_REFUSED_DIR}) {
            struct stat status;
            EXPECT_TRUE(stat(folder, &status) == 0 && S_ISDIR(status.st_mode)) << folder;
        }
        std::vector<unsigned char> written = file_bytes(LEAGUE_CONFIG_PATH);
        // The second join uses the same sound key file, so the league.cfg already there is what
        // stops it. Comparing the bytes shows that neither the name nor the tag got through.
        EXPECT_EQ(1, run(league_board_join, join_options("Other", "BETA", c.key), &out));
        EXPECT_EQ(written, file_bytes(LEAGUE_CONFIG_PATH)) << "never replaced";
    }
}

// Every row starts from a soundly joined board, spoils one thing and expects exactly one line of
// output.
TEST(LeagueBoardCommands, CheckNamesTheFailingLink) {
    const struct {
        const char *what;
        // Plain function pointers, which the lambdas convert to because they capture nothing; they
        // work on relative paths in the row's folder.
        void (*spoil)();
        const char *line;
    } cases[] = {
        {"sound", [] {}, "league check: ok\n"},
        {"the key gone", [] { unlink("coordinator.pub"); },
         "league check: link coordinator: key coordinator.pub is missing\n"},
        {"the inbox a file",
         [] {
             // The rmdir works only while the inbox is empty, as it is right after the join. In
             // the expected line the first "inbox" is the label and the second the path from
             // league.cfg.
             rmdir("inbox");
             put_file("inbox", {1});
         },
         "league check: link coordinator: inbox inbox is not a folder\n"},
        {"a folder gone", [] { rmdir(LEAGUE_BAD_DIR); },
         "league check: league/bad is not a writable folder\n"},
        {"market.lgd damaged",
         [] {
             put_file("market.lgd", {1, 2, 3});
         },
         "league check: market.lgd is damaged\n"},
        {"the board's key readable by others",
         [] {
             // This row has read permission for others and none for the group, the counterpart of
             // the 0640 file in the join test.
             league_write_secret_key("board.key", &board_keys().secret_key, "t");
             chmod("board.key", 0604);
             // The board was joined without a key, so the setting is added to the end of the
             // written league.cfg by hand.
             std::vector<unsigned char> text = file_bytes(LEAGUE_CONFIG_PATH);
             for (char c : std::string("key board.key\n"))
                 text.push_back((unsigned char)c);
             put_file(LEAGUE_CONFIG_PATH, text);
         },
         "league check: the board's key board.key may be read by others than its owner\n"},
        {"league.cfg broken",
         [] {
             put_file(LEAGUE_CONFIG_PATH, {'x', '\n'});
         },
         "league check: league.cfg line 1: unknown setting 'x'\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScopedWorkDir dir;
        joined_board();
        c.spoil();
        std::string out;
        // The expected status follows from the expected line: 0 for the sound row, 1 for the rest.
        EXPECT_EQ(std::string(c.line) == "league check: ok\n" ? 0 : 1,
                  run(league_board_check, CtlOptions(), &out));
        // The whole output is compared, so a second complaint caused by the same damage would fail
        // the row.
        EXPECT_EQ(c.line, out);
    }
}

// Day 1 is applied, then day 3 arrives without day 2. Days are applied in sequence, so day 3 must
// wait and the last applied day must stay day 1.
TEST(LeagueBoardCommands, StatusNamesTheLastDayAndTheMissingOne) {
    ScopedWorkDir dir;
    joined_board();
    league_test_deliver(league_test_name(1, 1), league_test_file(league_test_day(1, 1)));
    std::string out;
    ASSERT_EQ(0, run(league_board_import, CtlOptions(), &out));
    EXPECT_TRUE(has(out, "league: applied day 1 of season 1 (Jan 01 2027) from")) << out;
    std::vector<unsigned char> log = file_bytes("market.log");
    EXPECT_TRUE(has(std::string(log.begin(), log.end()),
                    "league: applied day 1 of season 1 (Jan 01 2027) from "))
        << "the door log has the import's lines too";
    league_test_deliver(league_test_name(1, 3), league_test_file(league_test_day(1, 3)));
    ASSERT_EQ(0, run(league_board_import, CtlOptions(), &out));
    // Nothing is applied by this import, so the waiting line is all it prints.
    EXPECT_EQ("league: waiting for day 2 of season 1\n", out);
    ASSERT_EQ(0, run(league_board_status, CtlOptions(), &out));
    EXPECT_TRUE(has(out, "last applied day: day 1 (Jan 01 2027), sequence 1\n")) << out;
    EXPECT_TRUE(has(out, "in the inbox: 1 day(s) waiting for day 2 of season 1\n")) << out;
    // A day that came too early is neither bad nor refused; it counts only as waiting.
    EXPECT_TRUE(has(out, "bad: 0\nrefused: 0\n")) << out;
    EXPECT_TRUE(has(out, "sealing: off (no key and no outbox in league.cfg)\n")) << out;
}

// Sealing runs one day behind applying: day 1 brings the baseline, and day 1 itself is sealed when
// day 2 is imported. The last part makes the key unusable after a sound join.
TEST(LeagueBoardCommands, StatusShowsTheSealingOfABoardThatSeals) {
    ScopedWorkDir dir;
    write_market_file(balanced_market({}));
    ASSERT_EQ(LEAGUE_KEY_OK,
              league_write_public_key("coordinator.pub", &test_coordinator().public_key, "test"));
    ASSERT_EQ(LEAGUE_KEY_OK, league_write_secret_key("board.key", &board_keys().secret_key, "t"));
    std::string out;
    ASSERT_EQ(0, run(league_board_join,
                     join_options(TEST_LEAGUE, TEST_TAG, "coordinator.pub", "board.key"), &out));
    // Two characters for each byte of the id, and one for the terminating zero.
    char id[2 * LEAGUE_KEY_ID_SIZE + 1];
    league_key_id_text(&board_keys().public_key, id);
    const std::string on = "sealing: on (board key id " + std::string(id) + ", outbox outbox)\n";
    ASSERT_EQ(0, run(league_board_status, CtlOptions(), &out));
    EXPECT_TRUE(has(out, on + "last sealed day: none yet\nwaiting to be sent: 0\n")) << out;
    league_test_deliver(league_test_name(1, 1), league_test_file(league_test_day(1, 1)));
    ASSERT_EQ(0, run(league_board_import, CtlOptions(), &out));
    ASSERT_EQ(0, run(league_board_status, CtlOptions(), &out));
    EXPECT_TRUE(has(out, on + "last sealed day: the baseline before day 1 of season 1\n"
                              "waiting to be sent: 0\n"))
        << out;
    league_test_deliver(league_test_name(1, 2), league_test_file(league_test_day(1, 2)));
    ASSERT_EQ(0, run(league_board_import, CtlOptions(), &out));
    EXPECT_TRUE(has(out, "league: sealed day 1 of season 1 (1 entries, 0 players)\n")) << out;
    // The mode changes after the join, so status has to look at the key file again. It still
    // returns 0: it reports the stop as part of the board's state, and the last sealed day stays
    // known.
    ASSERT_EQ(0, chmod("board.key", 0640));
    ASSERT_EQ(0, run(league_board_status, CtlOptions(), &out));
    EXPECT_TRUE(has(out, "sealing: stopped: the board's key board.key may be read by others "
                         "than its owner; no day is applied until it can be used\n"
                         "last sealed day: day 1 of season 1\nwaiting to be sent: 0\n"))
        << out;
}

// This goes through ctl_check, the general check, and not through the league's own: the league
// state must show up there as well.
TEST(LeagueBoardCommands, CheckTellsTheLastAppliedDayAndADamagedState) {
    ScopedWorkDir dir;
    joined_board();
    write_players({});
    league_test_deliver(league_test_name(1, 1), league_test_file(league_test_day(1, 1)));
    std::string out;
    ASSERT_EQ(0, run(league_board_import, CtlOptions(), &out));
    EXPECT_EQ(0, run(ctl_check, CtlOptions(), &out)) << out;
    EXPECT_TRUE(has(out, "market.lgd: the last league day applied is day 1 of season 1 "
                         "(Jan 01 2027), sequence 1\n"))
        << out;
    // Three bytes in place of the state just reported as sound; the same check must now return 1.
    put_file("market.lgd", {1, 2, 3});
    EXPECT_EQ(1, run(ctl_check, CtlOptions(), &out));
    EXPECT_TRUE(has(out, "PROBLEM market.lgd: not a sound league state")) << out;
}
