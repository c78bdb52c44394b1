// The options a sysop puts on the door's command line, each seen where it acts: on the
// caller's screen, in the game's files or in the door log.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/version.h"
#include "tests/fixtures/door_log_lines.h"
#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;

std::vector<std::string> names_in(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// market started with just these arguments in dir, over pipes; waits for its end.
struct MarketRun {
    int status;
    std::string out, err;
};
MarketRun run_market(const std::string &dir, const std::vector<std::string> &args) {
    kit::SessionOptions o;
    o.program = kit::market_program();
    o.transport = kit::Transport::PIPES;
    o.command_line = kit::CommandLine::CUSTOM;
    o.args = args;
    o.game_dir = dir;
    o.drop.kind = kit::DropFileKind::NONE;
    kit::BbsSession s(o);
    MarketRun r{-1, "", ""};
    if (s.start() != 0)
        return r;
    r.status = s.wait_for_exit(5000);
    s.pump(100);
    r.out = s.transcript();
    r.err = s.stderr_text();
    return r;
}

TEST(GameOptions, HelpAndVersionPrintOnStandardOutputAndTouchNothing) {
    const struct {
        std::vector<std::string> args;
        const char *first_line;
    } cases[] = {
        {{"--help"}, "Usage: market [OPTION]... [NODE DROPFILE-DIR [HANDLE]]\n"},
        {{"1", "/no/such/dir", "--help"}, "Usage: market [OPTION]... [NODE DROPFILE-DIR [HANDLE]]\n"},
        {{"--version"}, "market (The Vantrelium Stock Exchange) " VTX_VERSION "\n"},
    };
    for (const auto &c : cases) {
        kit::TempDir dir("vtx-help");
        MarketRun r = run_market(dir.path(), c.args);
        EXPECT_EQ(0, r.status) << c.first_line;
        EXPECT_EQ(c.first_line, r.out.substr(0, r.out.find('\n') + 1));
        EXPECT_EQ("", r.err);
        EXPECT_TRUE(names_in(dir.path()).empty()) << c.first_line;   // not even a log
    }
    MarketRun help = run_market(kit::TempDir("vtx-help").path(), {"--help"});
    for (const char *option : {"--game-dir DIR", "--charset SET", "--alias", "--idle SECONDS",
                               "--log FILE", "--help", "--version"})
        EXPECT_NE(std::string::npos, help.out.find(option)) << option;
}

// A mistake on the command line: one line on standard error and in the door log, status 1,
// and not one game file made (nothing shown to a caller either).
TEST(GameOptions, ARefusedCommandLineSaysWhyAndTouchesNoGameFile) {
    const struct {
        std::vector<std::string> options;
        const char *why;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus' (market --help lists the options)"},
        {{"--charset", "ebcdic"},
         "--charset takes cp437, utf8 or auto, not 'ebcdic' (market --help lists the options)"},
        {{"--idle=soon"},
         "--idle takes whole seconds from 0 to 86400, not 'soon' (market --help lists the options)"},
        {{"--alias=1"}, "--alias takes no value (market --help lists the options)"},
    };
    for (const auto &c : cases) {
        GameDir dir;
        kit::SessionOptions o = game::remote_options(dir, "Test Caller");
        o.args = c.options;
        Play p(o);
        ASSERT_TRUE(p.start());
        EXPECT_EQ(1, p.wait_for_exit(5000)) << c.why;
        EXPECT_EQ(std::string("market: ") + c.why + "\n", p.session().stderr_text());
        EXPECT_EQ("", p.session().transcript());
        for (const char *file : {"market.dat", "market.plr", "market.err", "market.bul"})
            EXPECT_FALSE(dir.has(file)) << file;
        std::string why = c.why;
        EXPECT_EQ((std::vector<std::string>{"refused the command line: " +
                                            why.substr(0, why.find(" (market --help"))}),
                  game::log_texts(dir.read("market.log")));
    }
}

// --game-dir: the door plays in the game directory, whatever directory the board started it in.
TEST(GameOptions, GameDirIsWhereTheGameIsPlayedFromAnyWorkingDirectory) {
    GameDir game_dir;
    Market image = game::built_in_market(game::today_text());
    ASSERT_EQ(0, game::write_market_file(game_dir.file("market.dat"), image));
    ASSERT_EQ(0, game::write_players_file(game_dir.file("market.plr"),
                                          {game::player_record("TEST CALLER", image, 1234)}));
    kit::TempDir elsewhere("vtx-elsewhere");
    kit::SessionOptions o = game::remote_options(game_dir, "Test Caller");
    o.game_dir = elsewhere.path();
    o.args = {"--game-dir", game_dir.path()};
    Play p(o);
    ASSERT_TRUE(p.known_to_main_menu());
    EXPECT_EQ("  Current cash: $1234", p.prompt_line());
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(0, p.wait_for_exit());
    EXPECT_TRUE(names_in(elsewhere.path()).empty());
    std::vector<Player> players = game::read_players_file(game_dir.file("market.plr"));
    ASSERT_EQ(1u, players.size());
    EXPECT_EQ(1, players[0].calls_today);
    EXPECT_TRUE(game_dir.has("market.bul"));
    std::string start = game::log_text_starting(game_dir.read("market.log"), "start: ");
    EXPECT_NE(std::string::npos, start.find("game directory " + game_dir.path())) << start;

    // a game directory that is not there: refused before anything, nothing made anywhere
    kit::SessionOptions bad = o;
    bad.args = {"--game-dir", game_dir.path() + "/missing"};
    Play q(bad);
    ASSERT_TRUE(q.start());
    EXPECT_EQ(1, q.wait_for_exit(5000));
    EXPECT_EQ("market: cannot change to the game directory '" + game_dir.path() +
                  "/missing': No such file or directory\n",
              q.session().stderr_text());
    EXPECT_TRUE(names_in(elsewhere.path()).empty());
}

// --alias: the player's name is the drop file's alias (here the sysop's handle, which opens
// the editor and stands in the bulletin); a drop file without one gives the real name.
TEST(GameOptions, AliasIsTheNameThePlayerPlaysUnder) {
    GameDir dir;
    Market image = game::built_in_market(game::today_text());
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"),
                                          {game::player_record("SYSOP", image, 500),
                                           game::player_record("JANE TRADER", image, 700)}));
    const struct {
        kit::DropFileKind drop;
        bool alias_option;
        const char *cash;      // whose record the session found
        bool editor;           // the configured sysop name "Sysop" matched
    } cases[] = {
        {kit::DropFileKind::DOOR32_SYS, true, "  Current cash: $500", true},
        {kit::DropFileKind::DOOR_SYS, true, "  Current cash: $500", true},
        {kit::DropFileKind::DOOR32_SYS, false, "  Current cash: $700", false},
        {kit::DropFileKind::DORINFO1_DEF, true, "  Current cash: $700", false},   // no alias
    };
    for (const auto &c : cases) {
        kit::SessionOptions o = game::remote_options(dir, "Jane Trader");
        o.caller.alias = "Sysop";
        o.drop.kind = c.drop;
        if (c.alias_option)
            o.args = {"--alias"};
        Play p(o);
        ASSERT_TRUE(p.known_to_title());
        EXPECT_EQ(c.editor, p.screen().contains("Editor access granted...")) << p.diagnosis();
        ASSERT_TRUE(p.title_to_main_menu());
        EXPECT_EQ(c.cash, p.prompt_line());
        p.session().hang_up();
        EXPECT_EQ(0, p.wait_for_exit(12000));
    }
    // every session found a stored record: no third player was made
    EXPECT_EQ(2u, game::read_players_file(dir.file("market.plr")).size());
}

// A known caller's session with --idle seconds, in dir.
kit::SessionOptions idle_session(const GameDir &dir, const char *seconds) {
    Market image = game::built_in_market(game::today_text());
    EXPECT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    EXPECT_EQ(0, game::write_players_file(dir.file("market.plr"),
                                          {game::player_record("TEST CALLER", image, 900)}));
    kit::SessionOptions o = game::remote_options(dir, "Test Caller");
    o.args = {"--idle", seconds};
    return o;
}

// --idle: the session ends after that many seconds without a key.
TEST(GameOptions, IdleIsTheInactivityLimit) {
    GameDir dir;
    Play p(idle_session(dir, "2"));
    ASSERT_TRUE(p.known_to_main_menu());
    auto idle_from = std::chrono::steady_clock::now();
    ASSERT_TRUE(p.await("No keyboard activity, termination game...", 6000));
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - idle_from).count();
    EXPECT_GE(waited, 1.5);
    EXPECT_LT(waited, 4.5);
    ASSERT_TRUE(p.answer("Press [ENTER] to exit...", "\r"));
    EXPECT_EQ(0, p.wait_for_exit());
    std::string log = dir.read("market.log");
    EXPECT_EQ("end: status 0, inactivity, 0 minutes used", game::log_text_starting(log, "end: "));
    EXPECT_NE(std::string::npos,
              game::log_text_starting(log, "settings: ").find("inactivity limit 2 seconds"));
}

// The limit holds the node once: after its message the session ends at once, its last prompt
// ("Press [ENTER] to exit...") does not wait out a second limit. Longer than the message's
// 3-second pause, so that a second limit would show.
TEST(GameOptions, IdleEndsTheSessionAfterTheLimitAndItsMessageOnly) {
    constexpr double LIMIT = 8, MESSAGE = 3, SLACK = 2.5;
    GameDir dir;
    Play p(idle_session(dir, "8"));
    ASSERT_TRUE(p.known_to_main_menu());
    auto idle_from = std::chrono::steady_clock::now();   // just after the last key
    auto since = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - idle_from).count();
    };
    ASSERT_TRUE(p.await("No keyboard activity, termination game...", 15000, false));
    EXPECT_GE(since(), LIMIT - 1);
    ASSERT_TRUE(p.await("Press [ENTER] to exit...", 8000, false));
    EXPECT_EQ(0, p.session().wait_for_exit(20000));
    EXPECT_LT(since(), LIMIT + MESSAGE + SLACK);
    EXPECT_EQ("end: status 0, inactivity, 0 minutes used",
              game::log_text_starting(dir.read("market.log"), "end: "));
}

// --log and --charset: the door log goes to the named file and records the character set.
TEST(GameOptions, LogNamesTheDoorLogAndCharsetIsRecorded) {
    GameDir dir;
    kit::TempDir logs("vtx-logs");
    kit::SessionOptions o = game::remote_options(dir, "Test Caller");
    o.args = {"--log=" + logs.file("door.log"), "--charset", "utf8"};
    Play p(o);
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.await("Press [ENTER] to continue..."));
    p.session().hang_up();
    p.wait_for_exit(12000);
    EXPECT_FALSE(dir.has("market.log"));
    std::string log = kit::read_file(logs.file("door.log"));
    EXPECT_NE(std::string::npos,
              game::log_text_starting(log, "settings: ").find("character set utf8 (--charset)"))
        << log;
    EXPECT_EQ("character set: UTF-8 (utf8: setting)", game::log_text_starting(log, "character set: "))
        << log;
    EXPECT_EQ("end: status 0, carrier lost, 0 minutes used", game::log_text_starting(log, "end: "));
}

}  // namespace
