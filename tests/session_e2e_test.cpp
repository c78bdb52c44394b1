// Whole sessions of the game, started as a board or the sysop starts it and played as a
// caller plays it, read off an 80x24 terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>

#include "tests/fixtures/game_fixture.h"
#include "tests/kit/bbs_session.h"

namespace {

using kit::BbsSession;
using kit::CommandLine;
using kit::Transport;

// Plays the game through BbsSession, with each test in a temporary game directory that GameSession
// prepares with a market.cfg. A test first puts files there that bring about one situation, such
// as a short market file, a lock held elsewhere or a trade made today. It then answers the prompts
// one by one, waiting for a text before each key, and at the end looks at the screen, the exit
// status and the files. The helpers build those files byte by byte in the layout the game stores,
// and diagnosis adds the screen and the error output to a failure.
std::string diagnosis(BbsSession &s) {
    return "screen:\n" + s.screen().dump() + "stderr: " + s.stderr_text();
}

// The low byte goes first whatever the machine's own order: 556 is 0x022C and is stored as 2C 02.
void put16(std::string &out, int value) {
    out.push_back((char)(value & 0xff));
    out.push_back((char)((value >> 8) & 0xff));
}

// Four bytes, lowest first; a negative value comes out in two's complement form.
void put32(std::string &out, long value) {
    for (int i = 0; i < 4; i++)
        out.push_back((char)((value >> (8 * i)) & 0xff));
}

// One stored player record (556 bytes): a name, the day of the last session and of the last
// trade, cash, nothing held.
std::string player_record(const std::string &name, const std::string &last_traded, long cash) {
    std::string r;
    std::string field = name;
    // Text fields have a fixed width and are filled up with zero bytes. The widths must be kept
    // exactly, or every field after them moves.
    field.resize(32, '\0');
    r += field;
    // One date serves for both the last session and the last trade.
    std::string played = last_traded;
    played.resize(12, '\0');
    r += played;                      // last_played
    put32(r, 0);                      // reserved
    put32(r, 0);                      // time_used
    put16(r, 0);                      // calls_today
    std::string traded = last_traded;
    traded.resize(12, '\0');
    r += traded;
    put16(r, 0);                      // graphics_mode
    put32(r, 5000);                   // net_worth
    put32(r, cash);
    // The parts add up to 32 + 12 + 4 + 4 + 2 + 12 + 2 + 4 + 4 + 480 = 556 bytes, the size the
    // game stores for a player.
    r += std::string(12 * 40, '\0');  // holdings
    return r;
}

// A market.tim whose lowest class needs access level 50.
std::string time_controls_needing_level_50() {
    std::string t;
    put32(t, 8 * 3600);
    put32(t, 22 * 3600);
    // The levels rise from 50 to 57 over the eight classes, so a caller below 50 fits none of
    // them.
    for (int c = 0; c < 8; c++) put16(t, 50 + c);    // level
    for (int c = 0; c < 8; c++) put16(t, 60);        // day_time
    for (int c = 0; c < 8; c++) put16(t, 0);         // day_calls
    for (int c = 0; c < 8; c++) put16(t, 0);         // wait
    for (int p = 0; p < 8; p++) {
        put32(t, 0);
        for (int c = 0; c < 8; c++) put16(t, 30);
    }
    return t;
}

// A file counts as there when it can be read; an empty one does too if the read succeeds.
bool file_there(const std::string &path) {
    bool ok = false;
    kit::read_file(path, &ok);
    return ok;
}

// Holds a file locked the way another copy of the game does, from this process.
class FileLock {
public:
    // Creates the file if no copy of the game has done so yet. If it cannot be opened, fd_ stays
    // -1 and held() tells the test.
    explicit FileLock(const std::string &path) {
        fd_ = open(path.c_str(), O_RDWR | O_CREAT, 0600);
        if (fd_ < 0)
            return;
        // Both kinds of lock are taken, since on Linux a flock and an fcntl lock on a local file
        // do not see each other. The zeroed start and length make the fcntl lock cover the whole
        // file. Closing another descriptor of the same file in this process would drop that lock,
        // so a test must not read the file while it holds it.
        flock(fd_, LOCK_EX);
        struct flock lock;
        memset(&lock, 0, sizeof lock);
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        fcntl(fd_, F_SETLKW, &lock);
    }
    ~FileLock() { release(); }
    void release() {
        if (fd_ >= 0)
            close(fd_);
        // Setting fd_ back to -1 lets a test release the lock early and the destructor run later
        // without closing a descriptor twice.
        fd_ = -1;
    }
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

class GameSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(game_.path().empty());
        // The first line is the board's name, which comes back in the goodbye "Returning to Kit
        // Test BBS....".
        ASSERT_EQ(0, kit::write_file(game_.file("market.cfg"),
                                     "Kit Test BBS\nmarket.doc\nmarket.bul\nSysop\nsecret\n"));
    }
    kit::SessionOptions options(Transport transport, CommandLine line) {
        kit::SessionOptions o;
        o.program = kit::market_program();
        o.transport = transport;
        o.command_line = line;
        // All sessions of one test share this directory, so a later session finds the files an
        // earlier one left.
        o.game_dir = game_.path();
        o.caller.name = "Jane Trader";
        return o;
    }
    // A local session of a new player, from the sign-on to the main menu.
    ::testing::AssertionResult to_main_menu(BbsSession &s) {
        if (s.start() != 0)
            return ::testing::AssertionFailure() << "not started";
        // Each pair is a text to wait for and the keys that answer it. The graphics mode is taken
        // at a single key, while the menu choice needs Enter after it.
        const char *steps[][2] = {
            {"Press [ENTER] to continue...", "\r"},
            {"Please select graphics mode (0-2):", "0"},
            {"Enter desired function (1-3):", "3\r"},
            {"Editor access granted...", "\r"},
            {"PRICE CHANGES SINCE YOU WERE LAST ON", "\r"},
        };
        for (auto &step : steps) {
            if (!s.wait_for_text(step[0], 8000))
                return ::testing::AssertionFailure() << "no \"" << step[0] << "\"\n" << diagnosis(s);
            s.send(step[1]);
        }
        if (!s.wait_for_text("MAIN COMMAND MENU"))
            return ::testing::AssertionFailure() << "no main menu\n" << diagnosis(s);
        return ::testing::AssertionSuccess();
    }
    // A market.dat of the built-in companies, dated days_back days ago.
    void make_market_dated(int days_back) {
        {
            // the first session makes market.dat before it asks anything of a new player
            BbsSession first(options(Transport::PTY, CommandLine::LOCAL));
            ASSERT_EQ(0, first.start());
            ASSERT_TRUE(first.wait_for_text("Press [ENTER] to continue...", 5000));
            first.send_enter();
            ASSERT_TRUE(first.wait_for_text("Please select graphics mode (0-2):", 5000));
            // The session is ended without a quit, as it is needed only for the market.dat it has
            // made. It must be gone before the file is rewritten below.
            first.kill();
        }
        std::string market = kit::read_file(game_.file("market.dat"));
        ASSERT_EQ(7958u, market.size());
        std::string date = game::today_text(days_back);
        // The date stands at the very start of the file. It is copied with its ending zero, 11
        // characters and one byte more, and the rest of the market is left as the game made it.
        std::memcpy(&market[0], date.c_str(), date.size() + 1);
        ASSERT_EQ(0, kit::write_file(game_.file("market.dat"), market));
    }
    kit::TempDir game_{"vtx-game"};
};

// The row of the main menu's bright marker, or -1.
int marked_row(kit::Screen &screen) {
    // The menu's entries lie on rows 15 to 21. A "[+]" alone is not enough: the plus sign at
    // column 31 must also be bold to count as the marker.
    for (int row = 15; row <= 21; row++)
        if (screen.text_at(30, row, 3) == "[+]" && screen.cell(31, row).bold)
            return row;
    return -1;
}

TEST_F(GameSession, MainMenuKeysMoveTheMarkerWithoutWrapping) {
    BbsSession s(options(Transport::PTY, CommandLine::LOCAL));
    ASSERT_TRUE(to_main_menu(s));
    // The menu's title can arrive before the marker is drawn, so the screen has to come to rest
    // before it is read.
    s.settle();
    EXPECT_EQ(15, marked_row(s.screen())) << diagnosis(s);
    // The keys are sent in this order, and each row builds on the one before: from 21, "8" moves
    // up to 20 and "H" to 19, then "7" jumps to the top. A key with no meaning, such as "x", must
    // leave the marker where it is.
    const struct { std::string keys; int row; } steps[] = {
        {kit::key_bytes(kit::Key::UP), 15},    // no wrap at the top
        {"P", 16},                             // 'P' shares the Down key's code
        {"2", 17},
        {kit::key_bytes(kit::Key::END), 21},
        {kit::key_bytes(kit::Key::DOWN), 21},  // no wrap at the bottom
        {"8", 20},
        {"H", 19},
        {"7", 15},
        {"1", 21},
        {kit::key_bytes(kit::Key::HOME), 15},
        {"x", 15},
    };
    for (const auto &step : steps) {
        s.send(step.keys);
        s.settle();
        EXPECT_EQ(step.row, marked_row(s.screen())) << "after " << step.keys << "\n" << diagnosis(s);
    }
    s.send("*");
    s.settle();
    EXPECT_EQ(15, marked_row(s.screen()));
    EXPECT_TRUE(s.screen().contains("MESSAGES & PROMPTS"));
    s.kill();
}

TEST_F(GameSession, AShortMarketFileRefusesTheSessionAndStaysAsItIs) {
    // 100 bytes stand in place of the 7958 of a whole file. The game must neither replace the file
    // nor go on to make a player.
    ASSERT_EQ(0, kit::write_file(game_.file("market.dat"), std::string(100, 'm')));
    BbsSession s(options(Transport::PTY, CommandLine::LOCAL));
    ASSERT_EQ(0, s.start());
    ASSERT_TRUE(s.wait_for_text("Press [ENTER] to continue...", 5000)) << diagnosis(s);
    s.send_enter();
    EXPECT_EQ(1, s.wait_for_exit(10000)) << diagnosis(s);
    EXPECT_EQ(std::string(100, 'm'), kit::read_file(game_.file("market.dat")));
    EXPECT_NE(std::string::npos, kit::read_file(game_.file("market.err"))
                                     .find("Error [41] - Can't read market info file (market.dat)\n\n"));
    EXPECT_FALSE(file_there(game_.file("market.plr")));
}

TEST_F(GameSession, StartUpWaitsForAnotherCopysDailyStep) {
    make_market_dated(1);
    // Taken only after make_market_dated, because the session in there has to make the market
    // itself and would be held up by the lock.
    FileLock step(game_.file("market.lck"));   // another copy is moving the market
    ASSERT_TRUE(step.held());
    BbsSession s(options(Transport::PTY, CommandLine::LOCAL));
    ASSERT_EQ(0, s.start());
    ASSERT_TRUE(s.wait_for_text("Press [ENTER] to continue...", 5000)) << diagnosis(s);
    s.send_enter();
    ASSERT_TRUE(s.wait_for_text("Updating market information, please stand by...")) << diagnosis(s);
    // The lock is kept for a while after the message appears, so that the release comes while the
    // game is already waiting and not before it tries.
    s.pause(1500);
    step.release();
    ASSERT_TRUE(s.wait_for_text("Please select graphics mode (0-2):", 8000)) << diagnosis(s);
    // The date at the start of the file is today's, so this session carried on with the market
    // after its wait and did not stay on yesterday's prices.
    EXPECT_EQ(0, kit::read_file(game_.file("market.dat")).compare(0, 11, game::today_text()));
    EXPECT_EQ(std::string::npos, kit::read_file(game_.file("market.err")).find("Error [41]"));
    s.kill();
}

TEST_F(GameSession, ADailyStepThatNeverFinishesRefusesTheSession) {
    make_market_dated(1);
    std::string before = kit::read_file(game_.file("market.dat"));
    // This lock is held to the end of the test, so the game has to give up by itself. The exit
    // wait of 15000 must stay longer than the game's own patience.
    FileLock step(game_.file("market.lck"));
    ASSERT_TRUE(step.held());
    BbsSession s(options(Transport::PTY, CommandLine::LOCAL));
    ASSERT_EQ(0, s.start());
    ASSERT_TRUE(s.wait_for_text("Press [ENTER] to continue...", 5000)) << diagnosis(s);
    s.send_enter();
    EXPECT_EQ(1, s.wait_for_exit(15000)) << diagnosis(s);
    // A session that gave up must not have written a half-finished day into the market.
    EXPECT_EQ(before, kit::read_file(game_.file("market.dat")));
    EXPECT_NE(std::string::npos, kit::read_file(game_.file("market.err")).find("Error [41]"));
}

TEST_F(GameSession, ANewLocalPlayerFromSignOnToQuit) {
    BbsSession s(options(Transport::PTY, CommandLine::LOCAL));
    ASSERT_EQ(0, s.start());
    ASSERT_TRUE(s.wait_for_text("The Vantrelium Stock Exchange", 5000)) << diagnosis(s);
    ASSERT_TRUE(s.wait_for_text("Press [ENTER] to continue...")) << diagnosis(s);
    s.send_enter();

    // first run: the market is made, then the new player picks a graphics mode
    ASSERT_TRUE(s.wait_for_text("Please select graphics mode (0-2):", 5000)) << diagnosis(s);
    s.send("0");
    ASSERT_TRUE(s.wait_for_text("Enter desired function (1-3):")) << diagnosis(s);
    s.send_line("3");
    ASSERT_TRUE(s.wait_for_text("Editor access granted...")) << diagnosis(s);
    s.send_enter();
    ASSERT_TRUE(s.wait_for_text("PRICE CHANGES SINCE YOU WERE LAST ON")) << diagnosis(s);
    s.send_enter();

    ASSERT_TRUE(s.wait_for_text("MAIN COMMAND MENU")) << diagnosis(s);
    ASSERT_TRUE(s.wait_for_row(23, "Current cash: $2000")) << diagnosis(s);
    // End puts the marker on the last entry of the menu, and Enter then chooses it, which brings
    // up the question about quitting.
    s.send_key(kit::Key::END);
    s.send_enter();
    ASSERT_TRUE(s.wait_for_text("Sure you want to quit (Y/[N]):")) << diagnosis(s);
    // The brackets mark No as the default, so a bare Enter would go back to the game.
    s.send_line("y");
    ASSERT_TRUE(s.wait_for_text("SCORING SUMMARY")) << diagnosis(s);
    ASSERT_TRUE(s.wait_for_text("Press [ENTER] to exit...")) << diagnosis(s);
    s.send_enter();
    EXPECT_EQ(0, s.wait_for_exit(5000)) << diagnosis(s);
    EXPECT_FALSE(s.screen().contains("Returning to"));

    EXPECT_EQ(7958u, kit::read_file(game_.file("market.dat")).size());
    std::string players = kit::read_file(game_.file("market.plr"));
    // Exactly one record has been stored.
    EXPECT_EQ(556u, players.size());
    EXPECT_FALSE(file_there(game_.file("market.bul")));   // local sessions write no bulletin
    // a missing new-player text is only logged
    EXPECT_NE(std::string::npos, kit::read_file(game_.file("market.err")).find("Error [39]"));
}

TEST_F(GameSession, ACallerWhoTradedTodayIsRefusedAndNothingIsSaved) {
    // The record has today as its trading day, and its name is in capitals while the caller signs
    // on as "Jane Trader", so the game has to find it without regard to case.
    std::string record = player_record("JANE TRADER", game::today_text(), 1234);
    ASSERT_EQ(0, kit::write_file(game_.file("market.plr"), record));
    BbsSession s(options(Transport::TELNET, CommandLine::BOARD));
    ASSERT_EQ(0, s.start());
    ASSERT_TRUE(s.wait_for_text("Press [ENTER] to continue...", 5000)) << diagnosis(s);
    s.send_enter();
    ASSERT_TRUE(s.wait_for_text("You have already traded stocks today.", 8000)) << diagnosis(s);
    ASSERT_TRUE(s.wait_for_text("Press [ENTER] to continue...")) << diagnosis(s);
    s.send_enter();
    ASSERT_TRUE(s.wait_for_text("Returning to Kit Test BBS....", 5000)) << diagnosis(s);
    EXPECT_EQ(1, s.wait_for_exit(5000)) << diagnosis(s);
    // Comparing the whole record shows that not even the date of the last session was touched.
    EXPECT_EQ(record, kit::read_file(game_.file("market.plr")));
}

TEST_F(GameSession, ARefusalByTheTimeControlsStaysReadable) {
    ASSERT_EQ(0, kit::write_file(game_.file("market.tim"), time_controls_needing_level_50()));
    kit::SessionOptions o = options(Transport::TELNET, CommandLine::BOARD);
    o.caller.access_level = 10;
    BbsSession s(o);
    ASSERT_EQ(0, s.start());
    ASSERT_TRUE(s.wait_for_text("Press [ENTER] to continue...", 5000)) << diagnosis(s);
    s.send_enter();
    const std::string reason = "        You do not have the access level to play this game.\r\n";
    // This looks at the raw output and not at the screen, because the goodbye clears the screen
    // later. The position found here is where the search for the goodbye starts.
    ASSERT_TRUE(s.wait_for_output(reason, 0, 8000)) << diagnosis(s);
    size_t shown = s.transcript().find(reason);
    // the reason stays on the screen for a while before the goodbye clears it
    s.pause(3000);
    EXPECT_EQ(std::string::npos, s.transcript().find("Returning to", shown)) << diagnosis(s);
    EXPECT_EQ(1, s.wait_for_exit(8000)) << diagnosis(s);
}

TEST_F(GameSession, AHangUpInTheMainMenuSavesThePlayer) {
    // With this file in place the new player sees "Welcome!" and has one more page to leave with
    // Enter.
    ASSERT_EQ(0, kit::write_file(game_.file("market.new"), "Welcome!\r\n"));
    BbsSession s(options(Transport::TELNET, CommandLine::BOARD));
    ASSERT_EQ(0, s.start());
    ASSERT_TRUE(s.wait_for_text("Press [ENTER] to continue...", 5000)) << diagnosis(s);
    s.send_enter();
    ASSERT_TRUE(s.wait_for_text("Please select graphics mode (0-2):", 8000)) << diagnosis(s);
    s.send("1");
    ASSERT_TRUE(s.wait_for_text("Welcome!")) << diagnosis(s);
    s.send_enter();
    ASSERT_TRUE(s.wait_for_text("Enter desired function (1-3):")) << diagnosis(s);
    s.send_line("3");
    ASSERT_TRUE(s.wait_for_text("Press [ENTER] to continue...")) << diagnosis(s);
    s.send_enter();
    ASSERT_TRUE(s.wait_for_text("PRICE CHANGES SINCE YOU WERE LAST ON")) << diagnosis(s);
    s.send_enter();
    ASSERT_TRUE(s.wait_for_text("MAIN COMMAND MENU")) << diagnosis(s);
    // The caller goes without quitting, so what is found in the files below was saved by the
    // game's handling of the lost line.
    s.hang_up();
    EXPECT_EQ(0, s.wait_for_exit(10000));
    // the carrier-loss message stays 3 seconds; the saves after it are quick
    EXPECT_LT(s.hangup_to_exit_us(), 4500000L);
    std::string players = kit::read_file(game_.file("market.plr"));
    ASSERT_EQ(556u, players.size());
    EXPECT_EQ(0, players.compare(0, 11, "Jane Trader"));
    // The fields before it take 32 + 12 + 4 + 4 + 2 + 12 = 66 bytes, and the 1 is the low byte of
    // the mode picked above.
    EXPECT_EQ(1, players[66]);   // the graphics mode chosen
    // A remote session writes the bulletin even when it ends by a hang-up; the local one above
    // leaves none.
    EXPECT_TRUE(file_there(game_.file("market.bul")));
}

}  // namespace
