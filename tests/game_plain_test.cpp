// Plain output (--plain) as a screen reader gets it: every screen of the game walked at the
// sysop's console, the share of symbols printed per screen and held under 5 %; and the same
// keys played with and without --plain leave the same market.dat and market.plr.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;

enum { CCC = 6, WHS = 11 };

// What a screen reader reads out as a symbol: anything but letters, digits, blanks, line
// ends and ordinary punctuation. Control characters, escape sequences and code page 437
// drawing characters all count.
bool is_symbol(unsigned char c) {
    if (c == ' ' || c == '\r' || c == '\n' || (c >= '0' && c <= '9'))
        return false;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return false;
    return c >= 0x80 || std::strchr(".,;:!?'\"()-/$%&", c) == nullptr || c == '\0';
}

struct Share {
    size_t characters = 0;
    size_t symbols = 0;
    double percent() const {
        return characters == 0 ? 0.0 : 100.0 * (double)symbols / (double)characters;
    }
};

Share symbol_share(const std::string &bytes) {
    Share share;
    for (char c : bytes) {
        share.characters++;
        if (is_symbol((unsigned char)c))
            share.symbols++;
    }
    return share;
}

// A screen of the walk: what ends it (awaited), then the keys typed on it.
struct Screen {
    const char *name;
    const char *shown;
    const char *keys;
};

// The sysop at the console, a known player whose record asks for colour: from the sign-on
// through every menu, report, profile, graph, help page, the editor, to the scoring summary.
// Items are chosen by their plain keys, a to g. A short position in WHS brings a margin call.
const Screen WALK[] = {
    {"sign-on", "Press ENTER to continue...", "\r"},
    {"title", "Press ENTER to continue...", "\r"},
    {"price changes", "Press ENTER to continue...", "\r"},
    {"margin call", "Press ENTER to continue...", "\r"},
    {"main screen", "Marked: Brokers Report ", "a"},
    {"brokers report fee", "(Y/N): ", "y\r"},
    {"company selection", "Marked: IGM International Gumball Machines ", "g"},
    {"brokers report", "Press ENTER to continue...", "\r"},
    {"main menu", "Marked: Brokers Report ", "b"},
    {"company selection again", "Marked: CCC Clone Computer Corp. ", "\r"},
    {"company profile, options graph", "Press ENTER to continue...", "\r"},
    {"common graph", "Press ENTER to continue...", "\r"},
    {"preferred graph", "Press ENTER to continue...", "\r"},
    {"main menu after the profile", "Marked: Company Profile ", "c"},
    {"trading menu", "Marked: Buy Stocks ", "a"},
    {"company to buy", "Marked: CCC Clone Computer Corp. ", "\r"},
    {"stock type menu", "Marked: Stock Options ", "b"},
    {"quantity", "): ", "5\r"},
    {"trade done", "Press ENTER to continue...", "\r"},
    {"trading menu again", "Marked: Buy Stocks ", "d"},
    {"short column", "Marked: CCC Clone Computer Corp. ", "\r"},
    {"short quantity", "): ", "2\r"},
    {"short trade done", "Press ENTER to continue...", "\r"},
    {"trading menu, short made", "Marked: Sell Short ", "f"},
    {"trading help menu", "Marked: General Trading ", "b"},
    {"trading help page", "Press ENTER to continue...", "\r"},
    {"trading help menu again", "Marked: Buy Stocks ", "g"},
    {"trading menu after help", "Marked: Help Trading ", "g"},
    {"main menu after trading", "Marked: Trade Stocks ", "f"},
    {"help menu", "Marked: General Information ", "d"},
    {"help page", "Press ENTER to continue...", "\r"},
    {"help menu again", "Marked: Trade Stocks ", "g"},
    {"main menu after help", "Marked: Help ", "e"},
    {"graphics menu", "Marked: IBM color graphics ", "c"},
    {"main menu after graphics", "Marked: Change graphics ", "\x05"},
    {"editor password", "Enter password: ", "secret\r"},
    {"editor menu", "Marked: Edit Players ", "a"},
    {"player editor", "Marked: Player name ", "g"},
    {"editor menu again", "Marked: Edit Players ", "b"},
    {"company editor", "Marked: General Trend ", "e"},
    {"editor menu, companies done", "Marked: Edit Companies ", "d"},
    {"main menu after the editor", "Marked: Change graphics ", "g"},
    {"quit question", "(Y/N): ", "y\r"},
    {"scoring summary", "Press ENTER to exit...", "\r"},
};

// A caller new to the game: the graphics question, the new-player text, the documentation
// menu and the documentation (two pages), then straight out again.
const Screen NEW_CALLER_WALK[] = {
    {"sign-on", "Press ENTER to continue...", "\r"},
    {"graphics question", "Please select graphics mode (0-2): ", "1"},
    {"new-player text", "Press ENTER to continue...", "\r"},
    {"documentation menu", "Enter desired function (1-3): ", "1\r"},
    {"documentation", "Press ENTER to continue...", "\r"},
    {"documentation, page 2, editor access", "Press ENTER to continue...", "\r"},
    {"price changes", "Press ENTER to continue...", "\r"},
    {"main screen", "Marked: Brokers Report ", "g"},
    {"quit question", "(Y/N): ", "y\r"},
    {"scoring summary", "Press ENTER to exit...", "\r"},
};

struct Walk {
    const char *name;
    const Screen *screens;
    size_t count;
    bool known;   // the caller has a record (asking for colour); else new to the game
};

void PrintTo(const Walk &walk, std::ostream *out) {
    *out << walk.name;
}

class PlainWalk : public ::testing::TestWithParam<Walk> {};

TEST_P(PlainWalk, EveryScreenIsWordsWithFewSymbols) {
    const Walk &walk = GetParam();
    GameDir dir;
    Market image = game::built_in_market(game::today_text());
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    if (walk.known) {
        Player p = game::player_record(game::console_name(), image, 1000);
        p.graphics_mode = 2;
        p.holdings[WHS].short_shares = 4;
        p.holdings[WHS].short_price = 10;   // called at 16, WHS stands at 26
        ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"), {p}));
    } else {
        std::string documentation;
        for (int line = 1; line <= 20; line++)
            documentation += "Line " + std::to_string(line) + " of the documentation.\r\n";
        dir.write("market.doc", documentation);
    }
    kit::SessionOptions o = game::local_options(dir);
    o.command_line = kit::CommandLine::CUSTOM;
    o.args = {"--plain"};
    Play play(o);
    ASSERT_TRUE(play.start());

    size_t from = 0;
    for (size_t i = 0; i < walk.count; i++) {
        const Screen &screen = walk.screens[i];
        ASSERT_TRUE(play.await(screen.shown)) << "at the screen: " << screen.name;
        const std::string &sent = play.session().transcript();
        Share share = symbol_share(sent.substr(from));
        std::printf("plain screen (%s) %-36s %5zu characters, %3zu symbols, %4.1f %%\n", walk.name,
                    screen.name, share.characters, share.symbols, share.percent());
        EXPECT_LT(share.percent(), 5.0) << screen.name << ":\n" << sent.substr(from);
        from = sent.size();
        play.type(screen.keys);
    }
    EXPECT_EQ(0, play.wait_for_exit());

    const std::string &all = play.session().transcript();
    EXPECT_EQ(std::string::npos, all.find('\x1b')) << "an escape sequence";
    for (char c : all)
        ASSERT_FALSE((unsigned char)c >= 0xB0 && (unsigned char)c <= 0xDF) << "a line character";
}

INSTANTIATE_TEST_SUITE_P(
    PlainSession, PlainWalk,
    ::testing::Values(Walk{"known caller", WALK, sizeof WALK / sizeof WALK[0], true},
                      Walk{"new caller", NEW_CALLER_WALK,
                           sizeof NEW_CALLER_WALK / sizeof NEW_CALLER_WALK[0], false}));

// The same caller's session twice, over telnet from a board, with and without --plain: the
// same keys (the keypad's, which both take) buy, sell short, pay for a brokers report and
// quit. The market, the player file and the top-ten bulletin come out byte for byte alike,
// but for the times of day they hold.
struct Played {
    std::string market, players, bulletin, log;
    long ccc_common = -1, ccc_short = -1;
};

// The player file with what the clock alone decides zeroed: in each 556-byte record the
// time of day the session was booked (bytes 44-47) and the seconds played (48-51).
std::string without_clock(std::string players) {
    for (size_t at = 0; at + PLAYER_FILE_SIZE <= players.size(); at += PLAYER_FILE_SIZE)
        players.replace(at + 44, 8, 8, '\0');
    return players;
}

Played play_the_same_keys(bool plain) {
    Played out;
    GameDir dir;
    Market image = game::built_in_market(game::today_text());
    EXPECT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    Player p = game::player_record("SAME KEYS", image, 1000);
    p.graphics_mode = 1;
    EXPECT_EQ(0, game::write_players_file(dir.file("market.plr"), {p}));
    kit::SessionOptions o = game::remote_options(dir, "Same Keys");
    if (plain)
        o.args = {"--plain"};
    Play play(o);
    if (!play.start())
        return out;
    const std::string PAD_HOME = "7", ENTER = "\r";
    auto item = [&](int n) { return PAD_HOME + std::string((size_t)n, '2') + ENTER; };
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"to continue...", ENTER},             // the sign-on
        {"to continue...", ENTER},             // the title
        {"to continue...", ENTER},             // the price changes
        {"Current cash: ", item(2)},           // Trade Stocks
        {"Current cash: ", item(0)},           // Buy Stocks
        {"Select a company...", item(6)},      // CCC
        {"Select a stock type...", item(1)},   // common
        {"quantity to trade", "5" + ENTER},
        {"to continue...", ENTER},
        {"Current cash: ", item(3)},   // Sell Short
        {"Select a company...", item(6)},
        {"quantity to trade", "2" + ENTER},
        {"to continue...", ENTER},
        {"Current cash: ", item(6)},   // Quit Trading
        {"Current cash: ", item(0)},   // Brokers Report
        {"brokers report", "y" + ENTER},
        {"Select a company...", item(1)},
        {"to continue...", ENTER},
        {"Current cash: ", item(6)},   // Exit
        {"Sure you want to quit", "y" + ENTER},
        {"to exit...", ENTER},
    };
    for (const auto &step : steps) {
        EXPECT_TRUE(play.await(step.first)) << (plain ? "plain: " : "drawn: ") << step.first;
        play.type(step.second);
    }
    EXPECT_EQ(0, play.wait_for_exit());
    out.market = dir.read("market.dat");
    out.players = without_clock(dir.read("market.plr"));
    out.bulletin = dir.read("market.bul");
    out.log = dir.read("market.log");
    out.bulletin.erase(0, out.bulletin.find("Player Name"));   // after "Last updated: <time>"
    std::vector<Player> after = game::read_players_file(dir.file("market.plr"));
    if (after.size() == 1) {
        out.ccc_common = after[0].holdings[CCC].held[COMMON];
        out.ccc_short = after[0].holdings[CCC].short_shares;
    }
    return out;
}

TEST(PlainSession, TheSameKeysMakeTheSameGame) {
    Played drawn = play_the_same_keys(false);
    Played plain = play_the_same_keys(true);
    ASSERT_FALSE(drawn.market.empty());
    ASSERT_FALSE(drawn.players.empty());
    EXPECT_TRUE(drawn.market == plain.market) << "market.dat differs";
    EXPECT_TRUE(drawn.players == plain.players) << "market.plr differs";
    EXPECT_EQ(drawn.bulletin, plain.bulletin);
    // The keys did trade: 5 CCC common bought, 2 sold short.
    EXPECT_EQ(5, drawn.ccc_common);
    EXPECT_EQ(2, drawn.ccc_short);
    // Only the door log tells the two apart.
    const std::string noted = "settings: plain text for screen readers (--plain)";
    EXPECT_EQ(std::string::npos, drawn.log.find(noted));
    EXPECT_NE(std::string::npos, plain.log.find(noted)) << plain.log;
}

}   // namespace
