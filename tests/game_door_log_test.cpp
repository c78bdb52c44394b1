// The door log a sysop reads after the fact: what the door saw and did from its start to its
// end, written whole by every node into one market.log, and never anything the caller typed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/version.h"
#include "tests/fixtures/door_log_lines.h"
#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;

// Drives real door sessions against a temporary game directory and then checks what they left in
// market.log. The fixture stocks the directory with a built-in market and two known players. A
// test plays one or two sessions through Play, waits for them to exit, and only then parses the
// log, because the end line is written last. Sessions run in the same directory add to the same
// log, so a test can compare several endings or sort interleaved lines by process.
class GameDoorLog : public ::testing::Test {
protected:
    // A failed ASSERT here is fatal, so the test body does not run against a half-written
    // directory.
    void SetUp() override {
        image_ = game::built_in_market(game::today_text());
        ASSERT_EQ(0, game::write_market_file(dir_.file("market.dat"), image_));
        // The records hold names in capitals while the sessions sign on in mixed case, such as
        // "Test Caller"; the known-player steps in the tests rely on the two matching.
        Player known = game::player_record("TEST CALLER", image_, 1000);
        Player sysop = game::player_record("SYSOP", image_, 1000);
        ASSERT_EQ(0, game::write_players_file(dir_.file("market.plr"), {known, sysop}));
    }
    // Reads the file anew on each call, so a result taken before the session has exited may lack
    // its last lines.
    std::string log() { return dir_.read("market.log"); }

    GameDir dir_;
    Market image_;
};

TEST_F(GameDoorLog, ASessionFromItsStartToItsEnd) {
    Play p(game::remote_options(dir_, "Test Caller", 4));
    ASSERT_TRUE(p.known_to_main_menu());
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(0, p.wait_for_exit());

    std::vector<game::LogLine> lines = game::log_lines(log());
    ASSERT_EQ(8u, lines.size()) << log();
    for (const game::LogLine &l : lines) {
        EXPECT_EQ(4, l.node) << l.text;
        EXPECT_EQ((long)p.session().pid(), l.pid) << l.text;
    }
    std::string node_dir = p.session().node_dir() + "/";
    // The handle's number differs from run to run, so it is taken from the start line: the last
    // word before "),". From "(arguments: 4 /node/ 7), game directory" this leaves "7), game
    // directory", and the next line cuts it to "7". The drop file and connection lines must then
    // show the same number.
    std::string handle = lines[0].text.substr(lines[0].text.rfind(' ', lines[0].text.find("),")) + 1);
    handle = handle.substr(0, handle.find(')'));
    EXPECT_EQ("start: market " VTX_VERSION ", a board's caller (arguments: 4 " + node_dir + " " +
                  handle + "), game directory " + dir_.path(),
              lines[0].text);
    EXPECT_EQ("settings: inactivity limit 200 seconds, character set default (code page 437, or "
              "UTF-8 at a UTF-8 console), player name: the real name",
              lines[1].text);
    EXPECT_EQ("drop file " + node_dir + "DOOR32.SYS (DOOR32.SYS): name \"Test Caller\", alias "
              "\"tcaller\", access level 10, minutes 60, comm type 2, handle " + handle,
              lines[2].text);
    EXPECT_EQ("connection: telnet on socket " + handle +
                  " (the command line's handle is a stream socket)",
              lines[3].text);
    EXPECT_EQ("character set: code page 437 (cp437: default)", lines[4].text);
    // The drop file carries both a real name and an alias; the player goes by the real name, as
    // the settings line says.
    EXPECT_EQ("player name: \"Test Caller\" (the drop file's name)", lines[5].text);
    EXPECT_EQ("save (session end): market.dat and market.plr saved", lines[6].text);
    EXPECT_EQ("end: status 0, quit, 0 minutes used", lines[7].text);

    // nothing of it on the caller's screen or the board's log
    EXPECT_EQ(std::string::npos, p.session().transcript().find("pid")) << p.diagnosis();
    EXPECT_EQ("", p.session().stderr_text());
}

// A VTX_CHARSET the door cannot use is refused in the log, as a wrong --charset is; the
// session goes on in code page 437.
TEST_F(GameDoorLog, AnUnusableVtxCharsetIsLoggedAsRefused) {
    const struct {
        const char *value;
        const char *refusal;   // "" none
    } cases[] = {
        {"latin1", "refused the environment: VTX_CHARSET takes cp437, utf8 or auto, not 'latin1'"},
        {"UTF8", "refused the environment: VTX_CHARSET takes cp437, utf8 or auto, not 'UTF8'"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        GameDir dir;
        kit::SessionOptions o = game::remote_options(dir, "Test Caller");
        o.env = {std::string("VTX_CHARSET=") + c.value};
        Play p(o);
        ASSERT_TRUE(p.start());
        ASSERT_TRUE(p.await("Press [ENTER] to continue..."));
        p.session().hang_up();
        p.wait_for_exit();
        std::string log = dir.read("market.log");
        EXPECT_EQ(c.refusal, game::log_text_starting(log, "refused "));
        EXPECT_EQ("character set: code page 437 (cp437: default)",
                  game::log_text_starting(log, "character set: "));
    }
}

// How each session ended, as the last line says.
TEST_F(GameDoorLog, TheLastLineSaysHowTheSessionEnded) {
    {   // refused: this caller traded today already
        Player traded = game::player_record("TRADED TODAY", image_, 500);
        game::set_text(traded.last_traded, DATE_SIZE, game::today_text());
        // The whole player list is written at once, so the fixture's records are read back and the
        // new one is added to them.
        std::vector<Player> players = game::read_players_file(dir_.file("market.plr"));
        players.push_back(traded);
        ASSERT_EQ(0, game::write_players_file(dir_.file("market.plr"), players));
        Play p(game::remote_options(dir_, "Traded Today"));
        ASSERT_TRUE(p.start());
        ASSERT_TRUE(p.answer("Press [ENTER] to continue...", "\r"));
        ASSERT_TRUE(p.answer("Press [ENTER] to continue...", "\r"));
        // A refused caller never reaches the menu, so there is no quit(): the door exits by itself
        // after the second prompt, with status 1.
        EXPECT_EQ(1, p.wait_for_exit());
    }
    {   // the caller hangs up at the main menu
        Play p(game::remote_options(dir_, "Test Caller"));
        ASSERT_TRUE(p.known_to_main_menu());
        p.session().hang_up();
        EXPECT_EQ(0, p.wait_for_exit(12000));
    }
    std::vector<std::string> ends;
    for (const std::string &text : game::log_texts(log()))
        if (text.compare(0, 5, "end: ") == 0)
            ends.push_back(text);
    // Comparing whole vectors checks the number of end lines as well as their order: one for each
    // session, the refusal first.
    EXPECT_EQ((std::vector<std::string>{"end: status 1, refused: already traded today, 0 minutes used",
                                        "end: status 0, carrier lost, 0 minutes used"}),
              ends)
        << log();
}

TEST_F(GameDoorLog, AGameDirectoryWithoutAMarketIsNamedAtOnce) {
    GameDir empty;   // a sysop's wrong working directory: no market.dat yet
    Play p(game::remote_options(empty, "Test Caller"));
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.await("Press [ENTER] to continue..."));
    p.session().hang_up();
    p.wait_for_exit(12000);
    std::string log = empty.read("market.log");
    EXPECT_EQ("no market.dat in " + empty.path() + " yet: this session starts a new market here",
              game::log_text_starting(log, "no market.dat"))
        << log;
    // No session ran in the fixture's directory, so the line must not appear there. The local
    // variable hides the method, hence this->.
    EXPECT_EQ("", game::log_text_starting(this->log(), "no market.dat"));
}

// A save that fails is logged in market.err and so in the door log, before the end line.
TEST_F(GameDoorLog, AFailedSaveIsLogged) {
    Play p(game::remote_options(dir_, "Test Caller"));
    ASSERT_TRUE(p.known_to_main_menu());
    // A directory in place of each file makes the save fail even for root, whom permission bits
    // would not stop. It is done at the main menu, once the session has loaded both files.
    for (const char *name : {"market.dat", "market.plr"}) {
        ASSERT_EQ(0, unlink(dir_.file(name).c_str()));
        ASSERT_EQ(0, mkdir(dir_.file(name).c_str(), 0700));
    }
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(0, p.wait_for_exit(15000));
    std::vector<std::string> texts = game::log_texts(log());
    ASSERT_FALSE(texts.empty());
    // The failed save changes neither the exit status nor the wording of the end line; only the
    // market.err lines reveal it.
    EXPECT_EQ("end: status 0, quit, 0 minutes used", texts.back());
    // Joined with newlines so that the searches below, which end in one, also require the message
    // to end its line.
    std::string all;
    for (const std::string &t : texts)
        all += t + "\n";
    EXPECT_NE(std::string::npos, all.find("market.err: Error - Can't save market info file (market.dat).\n"))
        << all;
    EXPECT_NE(std::string::npos, all.find("market.err: Error - Can't save player file (market.plr).\n"))
        << all;
}

// The editor password, right or wrong, never reaches the log; the wrong attempt does.
TEST_F(GameDoorLog, NoPasswordAndNothingTypedIsLogged) {
    Play p(game::remote_options(dir_, "Sysop"));
    ASSERT_TRUE(p.known_to_main_menu());
    // Ctrl-E at the main menu brings up the editor's password prompt.
    p.type("\x05");
    ASSERT_TRUE(p.answer("Enter password: ", "hunter2\r"));
    ASSERT_TRUE(p.await("Wrong password.  Access Denied!", 12000));
    ASSERT_TRUE(p.await("Current cash: ", 12000));
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(0, p.wait_for_exit());
    std::string log = this->log();
    EXPECT_NE("", game::log_text_starting(log, "market.err: ->Unauthorized attempt to enter editor!"))
        << log;
    EXPECT_EQ(std::string::npos, log.find("hunter2")) << log;
    EXPECT_EQ(std::string::npos, log.find("secret")) << log;   // market.cfg's password
}

// Two nodes at once write one log: every line whole, each node's lines its own, in order.
TEST_F(GameDoorLog, TwoNodesAtOnceNeverMixTheirLines) {
    Player second = game::player_record("SECOND CALLER", image_, 1000);
    std::vector<Player> players = game::read_players_file(dir_.file("market.plr"));
    players.push_back(second);
    ASSERT_EQ(0, game::write_players_file(dir_.file("market.plr"), players));
    Play a(game::remote_options(dir_, "Test Caller", 1));
    Play b(game::remote_options(dir_, "Second Caller", 2));
    // Both sessions reach the title before either goes on, so the two processes are alive together
    // and their lines can interleave.
    ASSERT_TRUE(a.known_to_title());
    ASSERT_TRUE(b.known_to_title());
    ASSERT_TRUE(a.title_to_main_menu());
    ASSERT_TRUE(b.title_to_main_menu());
    ASSERT_TRUE(a.quit());
    ASSERT_TRUE(b.quit());
    EXPECT_EQ(0, a.wait_for_exit());
    EXPECT_EQ(0, b.wait_for_exit());

    std::vector<game::LogLine> lines = game::log_lines(log());
    const struct {
        int node;
        long pid;
        const char *name;
    } nodes[] = {{1, (long)a.session().pid(), "Test Caller"},
                 {2, (long)b.session().pid(), "Second Caller"}};
    for (const auto &n : nodes) {
        std::vector<std::string> own;
        // Lines are picked by process and the node is checked separately, so a line with the right
        // pid but the wrong node fails instead of being skipped.
        for (const game::LogLine &l : lines)
            if (l.pid == n.pid) {
                EXPECT_EQ(n.node, l.node) << l.text;
                own.push_back(l.text);
            }
        ASSERT_EQ(8u, own.size()) << log();
        EXPECT_EQ(0u, own[0].find("start: market ")) << own[0];
        EXPECT_EQ(std::string("player name: \"") + n.name + "\" (the drop file's name)", own[5]);
        EXPECT_EQ("save (session end): market.dat and market.plr saved", own[6]);
        EXPECT_EQ("end: status 0, quit, 0 minutes used", own[7]);
    }
    // Two sessions of eight lines each; a larger total would mean a line that belongs to neither
    // process.
    EXPECT_EQ(16u, lines.size()) << log();
}

// A caller's name in code page 437 reaches the log as UTF-8: 0x9B ("\xa2" there) is the 8-bit
// escape introducer to a sysop's terminal, and "cat market.log" must never clear his screen.
TEST_F(GameDoorLog, ANameIsLoggedAsUtf8AndNoControlByteReachesTheFile) {
    Play p(game::remote_options(dir_, "J\x94rg \x9b" "2J"));
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.await("Press [ENTER] to continue..."));
    p.session().hang_up();
    p.wait_for_exit(12000);
    std::string log = this->log();
    EXPECT_EQ("player name: \"J\u00f6rg \u00a2" "2J\" (the drop file's name)",
              game::log_text_starting(log, "player name: "))
        << log;
    EXPECT_EQ(std::string::npos, log.find('\x9b'));
}

}  // namespace
