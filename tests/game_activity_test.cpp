// The activity log of a board in a league, made by the real game: a caller's session with a
// margin call, a trade of every kind and a broker's report; the sysop at the console, new to
// the game, changing the caller's cash and his own in the editor; then a league day applied. market.act
// holds exactly those entries in order, serials from 1, and each player's last digest is his
// record as market.plr holds it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/league/activity_log.h"
#include "common/league/league_day.h"
#include "common/league/league_day_name.h"
#include "common/league/league_keys.h"
#include "common/player_block.h"
#include "common/test_support.h"
#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;

// These are indexes into a market's companies and a player's holdings. The CCC value also serves
// as a menu position in item(CCC), so the company list on screen must keep the same order as the
// arrays.
enum { IGM = 0, CCC = 6, SXC = 10 };
// One name for three places that must agree: league.cfg, the league field of each day and the name
// of the day's file.
constexpr char LEAGUE[] = "Kit League";

// A log entry copied out of the reader's buffer type, so that entries can be kept and compared
// after the reader is closed. read_log fills it by position, so a change in the order of the
// fields must be made there too.
struct Logged {
    std::string name;
    int type;
    int company;
    int kind;
    int32_t quantity;
    int32_t price;
    // The entry's digest_after, which last_digests_match compares with a digest computed from the
    // stored record.
    uint64_t digest;
    int32_t season, day;
    std::string record_date, price_date;
};

// Every entry of the log, read strictly; *end the reader's last result.
std::vector<Logged> read_log(const GameDir &dir, int *end) {
    std::vector<Logged> out;
    ActivityReader reader;
    *end = activity_reader_open(&reader, dir.file("market.act").c_str());
    ActivityEntry e;
    // ACTIVITY_END doubles as "no error so far". A failed open skips the loop, and each entry read
    // sets the value back to ACTIVITY_END so that the loop goes on. When no entry comes, the
    // reader's own result stays in *end: ACTIVITY_END for a log read to its end, another value for
    // a fault.
    while (*end == ACTIVITY_END && (*end = activity_reader_next(&reader, &e)) == ACTIVITY_ENTRY) {
        out.push_back({e.name, e.type, e.company, e.kind, e.quantity, e.price, e.digest_after,
                       e.season, e.day, e.record_date, e.price_date});
        *end = ACTIVITY_END;
    }
    // Reached after a failed open as well as after a full read.
    activity_reader_close(&reader);
    return out;
}

// The digest of each record of market.plr, by name.
std::map<std::string, uint64_t> record_digests(const GameDir &dir) {
    std::map<std::string, uint64_t> out;
    // Keyed by name, so if two records had the same name the later one would win.
    for (const Player &p : game::read_players_file(dir.file("market.plr")))
        out[game::name_of(p)] = activity_record_digest(&p);
    return out;
}

// The last entry of each player (not a day's) against market.plr.
::testing::AssertionResult last_digests_match(const GameDir &dir, const std::vector<Logged> &log) {
    // The log is walked from oldest to newest and each entry overwrites the one before it, which
    // leaves the last digest of each name. Day entries are passed over because they carry an empty
    // name, which no stored player would match.
    std::map<std::string, uint64_t> last;
    for (const Logged &l : log)
        if (l.type != ACTIVITY_DAY)
            last[l.name] = l.digest;
    std::map<std::string, uint64_t> stored = record_digests(dir);
    // Comparing whole maps also catches a player who is logged but not stored, or stored but not
    // logged, not just a differing digest.
    if (last != stored)
        return ::testing::AssertionFailure()
               << last.size() << " players logged, " << stored.size() << " stored, digests differ";
    return ::testing::AssertionSuccess();
}

// A game directory set up as a league board. The test keeps the coordinator's secret key as well,
// so it can sign the league days that it puts in its own inbox.
struct Board {
    GameDir dir;
    LeaguePublicKey public_key;
    LeagueSecretKey secret_key;

    Board() {
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and gtest
        // does not allow that in a constructor.
        EXPECT_EQ(LEAGUE_KEY_OK, league_make_keys(&public_key, &secret_key));
        EXPECT_EQ(0, mkdir(dir.file("inbox").c_str(), 0700));
        EXPECT_EQ(LEAGUE_KEY_OK,
                  league_write_public_key(dir.file("coordinator.pub").c_str(), &public_key, "kit"));
        dir.write("league.cfg", std::string("league ") + LEAGUE +
                                    "\nboard kit\ncoordinator coordinator.pub\ninbox inbox\n");
    }

    // Day n of season 1, dated days_back days ago, with the market given.
    void deliver(int n, int days_back, const Market &market) {
        LeagueDay day;
        // Fields not set below go into the encoded file as zeros and not as whatever was on the
        // stack.
        memset(&day, 0, sizeof day);
        game::set_text(day.league, LEAGUE_NAME_SIZE, LEAGUE);
        day.season = 1;
        day.day = n;
        // The test has a single season that starts at day 1, so the running sequence and the day
        // number are the same.
        day.sequence = n;
        game::set_text(day.date, DATE_SIZE, game::today_text(days_back));
        day.market = market;
        // This must follow the copy of the market, which would otherwise bring back the image's
        // own date. Only the copy is changed, so the caller can deliver the same image again under
        // another date.
        game::set_text(day.market.last_update, DATE_SIZE, day.date);
        unsigned char bytes[LEAGUE_DAY_FILE_SIZE];
        ASSERT_EQ(LEAGUE_DAY_OK, league_day_encode(&day, &secret_key, bytes));
        char name[LEAGUE_DAY_NAME_SIZE];
        league_day_file_name(LEAGUE, "kit", 1, n, name);
        // The length is given explicitly because the encoded day is binary and a zero byte would
        // cut a plain C string short.
        ASSERT_EQ(0, kit::write_file(dir.file(std::string("inbox/") + name),
                                     std::string((const char *)bytes, sizeof bytes)));
    }

    // Applies what lies in the inbox by running the built marketctl through the shell. The result
    // is that of std::system, 0 when the command succeeded; only its standard output is dropped,
    // so its errors still show in the test's output.
    int import() {
        std::string command = "'" + kit::build_dir() + "/marketctl' --dir '" + dir.path() +
                              "' league import >/dev/null";
        return std::system(command.c_str());
    }
};

const std::string ENTER = "\r";
// Picks a menu item by its position counted from 0: item(2) sends 7, then 2 twice, then Enter,
// which takes the third item.
std::string item(int n) {
    return "7" + std::string((size_t)n, '2') + ENTER;
}

::testing::AssertionResult run(Play &p,
                               const std::vector<std::pair<std::string, std::string>> &steps) {
    // Each step waits for its text before its keys are sent, and a step with empty keys only
    // waits.
    for (const auto &step : steps) {
        ::testing::AssertionResult r = p.await(step.first);
        // Stopping at the first text that does not appear keeps the later keys from going to the
        // wrong screen.
        if (!r)
            return r;
        if (!step.second.empty())
            p.type(step.second);
    }
    return ::testing::AssertionSuccess();
}

TEST(GameActivity, EveryChangeOfASessionTheEditorAndALeagueDayIsLoggedInOrder) {
    Board b;
    Market image = game::built_in_market(game::today_text(1));
    // 96 is exactly the limit for the short position below, so the call must come when the price
    // equals it, not only when it is above.
    game::set_price(&image, SXC, COMMON, 96);
    Player trader = game::player_record("TRADER", image, 100);
    trader.holdings[SXC].short_shares = 10;   // called: 80 x 6 / 5 = 96
    trader.holdings[SXC].short_price = 80;
    trader.holdings[IGM].held[COMMON] = 10;   // sold to meet the call
    trader.holdings[CCC].held[OPTIONS] = 10;
    // What the trader holds, the shorted shares included, is taken off what the market has
    // available, so that the two files agree with each other.
    image.companies[SXC].available[COMMON] -= 10;
    image.companies[IGM].available[COMMON] -= 10;
    image.companies[CCC].available[OPTIONS] -= 10;
    ASSERT_EQ(0, game::write_market_file(b.dir.file("market.dat"), image));
    ASSERT_EQ(0, game::write_players_file(b.dir.file("market.plr"), {trader}));
    // Day 1 carries the very market already on disk, so it brings the trader no new prices. It is
    // imported before the first session, which makes it the log's first entry.
    b.deliver(1, 1, image);
    ASSERT_EQ(0, b.import());

    Play p(game::remote_options(b.dir, "Trader"));
    ASSERT_TRUE(p.known_to_title());
    p.type(ENTER);
    // The order of these steps is the order of the TRADER entries expected below. Each quantity
    // fits what is held at that point: 5 bought and 2 of them sold, 2 sold short and 1 bought
    // back, 3 of the 10 options exercised.
    ASSERT_TRUE(run(p, {
                           {"PRICE CHANGES SINCE YOU WERE LAST ON", ""},
                           {"Press [ENTER] to continue...", ENTER},
                           {"NOTICE: MARGIN CALL", ""},
                           {"Press [ENTER] to continue...", ENTER},
                           {"Current cash: ", item(2)},   // Trade Stocks
                           {"Current cash: ", item(0)},   // Buy
                           {"Select a company...", item(CCC)},
                           {"Select a stock type...", item(COMMON)},
                           {"quantity to trade", "5" + ENTER},
                           {"to continue...", ENTER},
                           {"Current cash: ", item(1)},   // Sell
                           {"Select a company...", item(CCC)},
                           {"Select a stock type...", item(COMMON)},
                           {"quantity to trade", "2" + ENTER},
                           {"to continue...", ENTER},
                           {"Current cash: ", item(3)},   // Sell Short
                           {"Select a company...", item(CCC)},
                           {"quantity to trade", "2" + ENTER},
                           {"to continue...", ENTER},
                           {"Current cash: ", item(2)},   // Buy Short
                           {"Select a company...", item(CCC)},
                           {"quantity to trade", "1" + ENTER},
                           {"to continue...", ENTER},
                           {"Current cash: ", item(4)},   // Option Stocks
                           {"Select a company...", item(CCC)},
                           {"quantity to trade", "3" + ENTER},
                           {"to continue...", ENTER},
                           {"Current cash: ", item(6)},   // Quit Trading
                           {"Current cash: ", item(0)},   // Brokers Report
                           {"brokers report", "y" + ENTER},
                           {"Select a company...", item(1)},
                           {"to continue...", ENTER},
                           {"Current cash: ", item(6)},   // Exit
                           {"Sure you want to quit", "y" + ENTER},
                           {"to exit...", ENTER},
                       }));
    // The log and market.plr are read only after the game has exited, when the session's end has
    // been written.
    ASSERT_EQ(0, p.wait_for_exit());
    int end = 0;
    std::vector<Logged> log = read_log(b.dir, &end);
    EXPECT_EQ(ACTIVITY_END, end);
    // Checked here as well as after the editor, because the editor changes TRADER's record and
    // this session's last digest could not be compared any more.
    EXPECT_TRUE(last_digests_match(b.dir, log));

    std::string sysop = game::console_name();
    // The game stores and logs names in capitals. The cast is needed because toupper is undefined
    // for a negative char.
    for (char &c : sysop)
        c = (char)toupper((unsigned char)c);
    // The sysop at the console, new to the game, sets the caller's cash in the editor.
    Play console(game::local_options(b.dir));
    ASSERT_TRUE(console.start());
    // TRADER is edited and written first, then the key 3 moves on to the sysop. Waiting for his
    // name before typing makes sure that 555 goes into his record and not into TRADER's.
    ASSERT_TRUE(run(console, {
                                 {"Press [ENTER] to continue...", ENTER},
                                 {"Please select graphics mode (0-2):", "0"},
                                 {"KIT NEW PLAYER TEXT", ""},
                                 {"Press [ENTER] to continue...", ENTER},
                                 {"Enter desired function (1-3):", "3" + ENTER},
                                 {"Editor access granted...", ENTER},
                                 {"PRICE CHANGES SINCE YOU WERE LAST ON", ""},
                                 {"Press [ENTER] to continue...", ENTER},
                                 {"Current cash: ", "\x05"},
                                 {"Enter password:", "secret" + ENTER},
                                 {"Select edit function...", ENTER},   // Edit Players: TRADER
                                 {"Select edit function...", "2222" + ENTER},   // Stocks holdings
                                 {"Select edit function...", ENTER},            // Player money
                                 {"Enter new player money: ", "777" + ENTER},
                                 {"Select edit function...", "222222" + ENTER},   // Exit (holdings)
                                 {"Select edit function...", "22" + ENTER},       // Exit: written
                                 {"MAIN EDITOR MENU", ""},
                                 {"Select edit function...", ENTER},   // Edit Players: TRADER
                                 {"Select edit function...", "3"},     // the next: his own
                                 {sysop, "2222" + ENTER},
                                 {"Select edit function...", ENTER},
                                 {"Enter new player money: ", "555" + ENTER},
                                 {"Select edit function...", "222222" + ENTER},
                                 {"Select edit function...", "22" + ENTER},   // written
                                 {"MAIN EDITOR MENU", ""},
                                 {"Select edit function...", "222" + ENTER},   // Exit Editor
                                 {"Current cash: ", item(6)},
                                 {"Sure you want to quit", "y" + ENTER},
                                 {"to exit...", ENTER},
                             }));
    ASSERT_EQ(0, console.wait_for_exit());
    // Now two players must match: TRADER by the sysop's edit, the sysop by the end of his own
    // session.
    EXPECT_TRUE(last_digests_match(b.dir, read_log(b.dir, &end)));

    // The next day: one entry, no player dropped.
    b.deliver(2, 0, image);
    ASSERT_EQ(0, b.import());

    log = read_log(b.dir, &end);
    EXPECT_EQ(ACTIVITY_END, end);
    // A company or kind of -1 means that the entry names no stock. The report has a company but no
    // kind.
    const struct {
        std::string name;
        int type, company, kind;
        int32_t quantity;
    } expected[] = {
        {"", ACTIVITY_DAY, -1, -1, 0},   // day 1, applied before any session
        {"TRADER", ACTIVITY_MARGIN_BUY_BACK, SXC, COMMON, 10},
        {"TRADER", ACTIVITY_MARGIN_SALE, IGM, COMMON, 10},
        {"TRADER", ACTIVITY_MARGIN_SALE, -1, -1, 0},
        {"TRADER", ACTIVITY_BUY, CCC, COMMON, 5},
        {"TRADER", ACTIVITY_SELL, CCC, COMMON, 2},
        {"TRADER", ACTIVITY_SHORT_SALE, CCC, COMMON, 2},
        {"TRADER", ACTIVITY_BUY_BACK, CCC, COMMON, 1},
        {"TRADER", ACTIVITY_EXERCISE, CCC, OPTIONS, 3},
        {"TRADER", ACTIVITY_REPORT, 1, -1, 1},
        {"TRADER", ACTIVITY_SESSION_END, -1, -1, 0},
        {"TRADER", ACTIVITY_EDIT, -1, -1, 0},
        // the sysop's own record is first saved by his own edit, his new portfolio first
        {sysop, ACTIVITY_NEW_PLAYER, -1, -1, 0},
        {sysop, ACTIVITY_GIFT, IGM, COMMON, 10},
        {sysop, ACTIVITY_GIFT, 7, COMMON, 10},
        {sysop, ACTIVITY_EDIT, -1, -1, 0},
        {sysop, ACTIVITY_SESSION_END, -1, -1, 0},
        {"", ACTIVITY_DAY, -1, -1, 0},   // day 2
    };
    std::string listed;
    for (const Logged &l : log)
        listed += l.name + " " + std::to_string(l.type) + " " + std::to_string(l.company) + "\n";
    // Fatal, because the loop indexes expected by the log's length and the checks after it use
    // fixed positions. On a mismatch the listing shows which entry is missing or extra.
    ASSERT_EQ(sizeof expected / sizeof expected[0], log.size()) << listed;
    for (size_t i = 0; i < log.size(); i++) {
        SCOPED_TRACE("entry " + std::to_string(i + 1));
        EXPECT_EQ(expected[i].name, log[i].name);
        EXPECT_EQ(expected[i].type, log[i].type);
        EXPECT_EQ(expected[i].company, log[i].company);
        EXPECT_EQ(expected[i].kind, log[i].kind);
        EXPECT_EQ(expected[i].quantity, log[i].quantity);
        EXPECT_EQ(1, log[i].season);
        // Only the last of the 18 entries belongs to day 2; the 17 before it must say day 1.
        EXPECT_EQ(i + 1 == log.size() ? 2 : 1, log[i].day);
        // Every change of day 1 was made on day 1's market, the editor's included.
        const std::string &date = i + 1 == log.size() ? log.back().record_date : log[0].record_date;
        // The last entry is compared with its own record date, so for it only the price date below
        // is a real check. The others are held to the date of the first entry.
        EXPECT_EQ(date, log[i].record_date);
        EXPECT_EQ(date, log[i].price_date);
    }
    for (const std::string &date : {log[0].record_date, log.back().record_date}) {
        char field[DATE_SIZE] = {};
        // copy writes no terminator; the zeroed array and the byte left free supply it.
        date.copy(field, DATE_SIZE - 1);
        EXPECT_TRUE(league_date_sound(field)) << date;
    }
    // Day 1 was dated yesterday and day 2 today, so equal dates would mean that the second day did
    // not move the date on.
    EXPECT_NE(log[0].record_date, log.back().record_date);
    // Positions count from 0: log[4] is the purchase of 5, log[8] the exercise and log[9] the
    // report.
    EXPECT_EQ(23, log[4].price) << "CCC common at its price";
    EXPECT_EQ(40, log[8].price) << "options exercised at the conversion price";
    EXPECT_EQ(30, log[9].price) << "the broker's fee";
    std::vector<Player> stored = game::read_players_file(b.dir.file("market.plr"));
    // Both amounts must outlast the end of the console session and the import of day 2.
    EXPECT_EQ(777, game::find_player(stored, "TRADER").cash);
    EXPECT_EQ(555, game::find_player(stored, sysop).cash);
}

// Without a league.cfg there is no log.
TEST(GameActivity, ABoardWithoutALeagueWritesNoLog) {
    // A bare GameDir, not a Board, so there is no league.cfg, key or inbox.
    GameDir dir;
    Market image = game::built_in_market(game::today_text(1));
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    Play p(game::remote_options(dir, "New Caller"));
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.answer("Press [ENTER] to continue...", ENTER));
    ASSERT_TRUE(p.after_sign_on_to_main_menu(false));
    ASSERT_TRUE(p.quit());
    ASSERT_EQ(0, p.wait_for_exit());
    // On a league board a new player and the end of his session are both logged, so by now the
    // file would exist if the game kept a log here.
    EXPECT_FALSE(dir.has("market.act"));
}

}   // namespace
