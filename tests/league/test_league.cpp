/*
 * Builds a small league in temporary folders, lets the real marketctl, binkd and game sessions act
 * on it, and reads the resulting files back for comparison. The TestLeague constructor lays out
 * keys, roster, boards and hooks in the order the commands need each other, and ok() turns true
 * only at its end; start() then sets the binkds going. A published day travels to a board's inbox,
 * wait_for_day() polls market.lgd until the board has taken it, and market_is_day() then holds the
 * board's market against the coordinator's decoded copy. The free functions make players, compare
 * markets, redo the player rewrite and drive a caller's trades.
 */
#include "tests/league/test_league.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "common/league/league_day_name.h"
#include "common/player_update.h"
#include "tests/kit/paths.h"

namespace kit {

namespace {

const char HOOK_MASK[] = "*.vld";   // binkd matches it without case

// Single quotes make the shell take a path as one word in the hook script; the text itself must
// hold no single quote.
std::string quoted(const std::string &text) {
    return "'" + text + "'";
}

}   // namespace

std::vector<Player> league_players(const Market &image, const std::vector<std::string> &names) {
    std::vector<Player> players;
    std::vector<std::string> all = names;
    all.push_back("GONE LONG");
    for (const std::string &name : all) {
        Player p = game::player_record(name, image, 50000);
        if (name == "GONE LONG")
            game::set_text(p.last_played, DATE_SIZE, game::today_text(400));
        // A kind whose total is 0 is not issued by that company, so nobody gets a holding in it.
        for (int k = 0; k < COMPANY_COUNT; k++)
            for (int t = 0; t < KIND_COUNT; t++)
                if (image.companies[k].total[t] > 0)
                    p.holdings[k].held[t] = 20;
        players.push_back(p);
    }
    return players;
}

::testing::AssertionResult same_league_market(const Market &board, const Market &league) {
    // Works on copies, so that the league's available counts can be laid over the board's: those
    // differ with each board's own trades and must not count as a difference.
    Market a = board, b = league;
    for (int k = 0; k < COMPANY_COUNT; k++)
        memcpy(a.companies[k].available, b.companies[k].available, sizeof a.companies[k].available);
    unsigned char left[MARKET_FILE_SIZE], right[MARKET_FILE_SIZE];
    market_encode(&a, left);
    market_encode(&b, right);
    // The first 14 bytes of the encoded market are compared on their own, because a difference
    // there is the date or the trend and belongs to no company.
    if (memcmp(left, right, 14) != 0)
        return ::testing::AssertionFailure()
               << "the date or general trend differ: " << game::date_of(board.last_update) << " "
               << board.general_trend << " against " << game::date_of(league.last_update) << " "
               << league.general_trend;
    for (int k = 0; k < COMPANY_COUNT; k++) {
        // The bytes after the first 14 are split evenly among the companies: company 0 starts at
        // byte 14, company 1 one share further on. The first block that differs names its company.
        const size_t at = 14 + (size_t)k * (MARKET_FILE_SIZE - 14) / COMPANY_COUNT;
        if (memcmp(left + at, right + at, (MARKET_FILE_SIZE - 14) / COMPANY_COUNT) != 0)
            return ::testing::AssertionFailure()
                   << "company " << k << " (" << league.companies[k].symbol << ") differs";
    }
    return ::testing::AssertionSuccess();
}

// prepare_player_rewrite works on the global market and on files in the current folder, so both
// are switched for the call and put back after it. Failures come back as short texts in
// parentheses, which a comparison with a real market.plr shows as a mismatch.
std::string one_board_rewrite(const std::string &players_bytes, const Market &image,
                              const std::string &today, const std::string &previous) {
    TempDir scratch("vtx-league-rewrite");
    char here[PATH_MAX];
    // The order matters: the way back must be known and market.plr written before the process
    // changes folder. If any of the three fails, the process is still in its old folder.
    if (getcwd(here, sizeof here) == nullptr ||
        write_file(scratch.file("market.plr"), players_bytes) != 0 ||
        chdir(scratch.path().c_str()) != 0)
        return "(no scratch folder)";
    Market saved = market;
    market = image;
    ReturnedUnits returned;
    int64_t size = 0;
    int rc = prepare_player_rewrite(today.c_str(), previous.c_str(), &returned, &size);
    market = saved;
    // market.tmp is read while the scratch folder is still the current one; the name alone would
    // not survive, as the folder belongs to a local TempDir.
    std::string bytes = rc == REWRITE_READY ? read_file(scratch.file("market.tmp")) : "(failed)";
    if (chdir(here) != 0)
        return "(lost the working folder)";
    return bytes;
}

namespace {

enum { TRADE_STOCKS = 2, BUY = 0, SELL = 1, BACK = 6 };

::testing::AssertionResult trade_one(game::Play &p, int transaction, int company) {
    p.choose(transaction);
    ::testing::AssertionResult r = p.steps({{"Select a company...", nullptr}});
    if (r) {
        p.choose(company);
        r = p.await("Select a stock type...");
    }
    if (!r)
        return r;
    // The league's random days may refuse the trade: a crash empties the caller's holding,
    // and nobody may hold more than half an issue. The refusal is the game's answer, not a
    // fault: the session goes on once the menu is back.
    const size_t from = p.session().transcript().size();
    // `from` was taken just before this choice, so the searches below see only what the game
    // prints in answer to it.
    p.choose(COMMON);
    bool asked = false, refused = false;
    // Up to 160 turns of 50 ms each: a turn waits for the amount prompt and, failing that, looks
    // for a refusal. If neither comes, the await after the loop has the last word.
    for (int waited = 0; waited < 8000 && !asked && !refused; waited += 50) {
        if (!p.session().wait_for_output("]): ", from, 50))
            refused = p.session().transcript().find("Sorry, ", from) != std::string::npos;
        else
            asked = true;
    }
    if (refused) {
        // The search for the menu starts at the refusal, since "Current cash: " also stands
        // earlier in the transcript, from the menu this trade was chosen on.
        size_t at = p.session().transcript().find("Sorry, ", from);
        if (!p.session().wait_for_output("Current cash: ", at, 10000))
            return ::testing::AssertionFailure() << "no menu after the refusal\n"
                                                 << p.screen_text();
        p.session().settle(60, 1000);
        return ::testing::AssertionSuccess();
    }
    r = p.await("]): ");
    if (r) {
        p.type("1\r");
        r = p.answer("Press [ENTER] to continue...", "\r");
    }
    return r ? p.await("Current cash: ") : r;
}

}   // namespace

::testing::AssertionResult play_session(const game::GameDir &dir, const std::string &name, int buy,
                                        int sell, const std::function<void()> &at_menu) {
    // Each step runs only if the one before it succeeded, so the result returned is that of the
    // first step that failed.
    game::Play p(game::remote_options(dir, name));
    ::testing::AssertionResult r = p.known_to_main_menu();
    if (!r)
        return r;
    // The callback runs before this session trades, while the player file does not yet show the
    // purchase and the sale.
    if (at_menu)
        at_menu();
    p.choose(TRADE_STOCKS);
    r = p.await("Current cash: ");
    if (r)
        r = trade_one(p, BUY, buy);
    if (r)
        r = trade_one(p, SELL, sell);
    if (r) {
        p.choose(BACK);
        r = p.await("MAIN COMMAND MENU");
    }
    if (r)
        r = p.quit();
    if (r && p.wait_for_exit() != 0)
        r = ::testing::AssertionFailure() << "the session did not end well";
    return r;
}

TestLeague::TestLeague(const std::vector<std::string> &tags, const std::vector<bool> &hooks,
                       const std::vector<std::string> &league_names, bool sealing)
    : tags_(tags) {
    // root_ is declared before net_ and so destroyed after it: the folder outlives the BinkdNet
    // that works inside it.
    root_.reset(new TempDir("vtx-league"));
    net_.reset(new BinkdNet(root_->path(), tags));
    if (!net_->ok())
        return;
    coordinator_ = root_->file("coordinator");
    // Each command needs the one before: keygen writes coord.pub and coord.key, the first is read
    // into key_ for checking days later, and init takes the second.
    if (mkdir(coordinator_.c_str(), 0700) != 0 ||
        run_marketctl(coordinator_, {"league", "keygen", "coord"}) != 0 ||
        league_read_public_key((coordinator_ + "/coord.pub").c_str(), &key_) != LEAGUE_KEY_OK ||
        run_marketctl(coordinator_, {"league", "init", TEST_LEAGUE_NAME, "--key",
                                     coordinator_ + "/coord.key"}) != 0)
        return;
    if (sealing) {
        keys_ = root_->file("keys");
        // An inbox that is already there is fine; any other mkdir error ends the setup with ok_
        // still false.
        if (mkdir(keys_.c_str(), 0700) != 0 ||
            (mkdir(coordinator_inbox().c_str(), 0755) != 0 && errno != EEXIST))
            return;
        net_->set_coordinator_inbox(coordinator_inbox());
    }
    Market first = game::built_in_market(date(0));
    for (int b = 1; b <= boards(); b++) {
        // Without sealing any sound public key serves as the board's: nothing it signs comes.
        std::string board_key = coordinator_ + "/coord.pub";
        if (sealing) {
            board_key = board_public_key_file(b);
            if (run_marketctl(keys_, {"league", "keygen", tag(b)}) != 0)
                return;
        }
        if (run_marketctl(coordinator_, {"league", "add", tag(b), board_key,
                                         net_->outbox(BINKD_COORDINATOR, b)}) != 0)
            return;
        games_.emplace_back(new game::GameDir());
        game::GameDir &g = game(b);
        std::vector<std::string> names;
        for (int n = 1; n <= LEAGUE_CALLERS; n++)
            names.push_back("CALLER " + std::to_string(n));
        std::vector<Player> players = league_players(first, names);
        // What the players hold is taken out of the available counts so that the units balance.
        // The 12 callers and "GONE LONG" make 13 players with 20 units each, so every issued kind
        // loses 260.
        Market image = first;
        for (const Player &p : players)
            for (int k = 0; k < COMPANY_COUNT; k++)
                for (int t = 0; t < KIND_COUNT; t++)
                    image.companies[k].available[t] -= p.holdings[k].held[t];
        // With {"", "Another League"}, board 1 finds an empty name and joins TEST_LEAGUE_NAME,
        // while board 2 joins the other league. A board past the end of the list gets
        // TEST_LEAGUE_NAME too.
        std::string league = (size_t)b <= league_names.size() && !league_names[b - 1].empty()
                                 ? league_names[b - 1]
                                 : TEST_LEAGUE_NAME;
        std::vector<std::string> join = {"league",
                                         "join",
                                         league,
                                         tag(b),
                                         coordinator_ + "/coord.pub",
                                         net_->inbox(b, BINKD_COORDINATOR)};
        if (sealing)
            join.insert(join.end(), {"--outbox", net_->outbox(b, BINKD_COORDINATOR), "--key",
                                     board_key_file(b)});
        if (game::write_market_file(g.file("market.dat"), image) != 0 ||
            game::write_players_file(g.file("market.plr"), players) != 0 ||
            run_marketctl(g.path(), join) != 0)
            return;
        if ((size_t)b <= hooks.size() && hooks[b - 1]) {
            // The command goes into a script of its own because it needs a shell for its quoting
            // and for appending both output streams to the log.
            std::string hook = net_->node(b).dir + "/import.sh";
            if (write_file(hook, "exec " + quoted(build_dir() + "/marketctl") + " --dir " +
                                     quoted(g.path()) + " league import >>" + quoted(hook_log(b)) +
                                     " 2>&1\n") != 0)
                return;
            net_->node(b).extra_lines.push_back("exec \"/bin/sh " + hook + "\" " + HOOK_MASK);
        }
    }
    ok_ = true;
}

int TestLeague::start() {
    return net_->start_all();
}

std::string TestLeague::board_key_file(int board) const {
    return keys_ + "/" + tag(board) + ".key";
}

std::string TestLeague::board_public_key_file(int board) const {
    return keys_ + "/" + tag(board) + ".pub";
}

std::string TestLeague::hook_log(int board) const {
    return net_->node(board).dir + "/import.log";
}

// mktime puts day numbers of 0 and below into the month before. Run in April of a common year,
// date(3) is March 1, and date(0) asks for March -2, which becomes February 26. In January the
// month -1 becomes December of the year before. Noon keeps a clock change from moving the date.
std::string TestLeague::date(int n) const {
    time_t now = time(nullptr);
    struct tm day;
    localtime_r(&now, &day);
    day.tm_mon -= 1;
    day.tm_mday = 1 - 3 + n;
    day.tm_hour = 12;
    mktime(&day);
    return game::date_text(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
}

// A failed publish is recorded as a test failure together with marketctl's output, and the status
// is still returned, so the caller decides whether to go on.
int TestLeague::publish(const std::string &date) {
    std::string out;
    int rc = run_marketctl(coordinator_, {"league", "publish", "--date", date}, &out);
    if (rc != 0)
        ADD_FAILURE() << "publish " << date << ": " << out;
    return rc;
}

std::string TestLeague::coordinator_file(int n) const {
    char name[LEAGUE_DAY_NAME_SIZE];
    league_day_file_name(TEST_LEAGUE_NAME, "all", 1, n, name);
    return read_file(coordinator_ + "/days/" + name);
}

// Decoding checks the file against the coordinator's key and the league name. A failure is
// recorded without ending the test, and the day is still returned.
LeagueDay TestLeague::coordinator_day(int n) const {
    LeagueDay day;
    memset(&day, 0, sizeof day);
    std::string bytes = coordinator_file(n);
    EXPECT_EQ(LEAGUE_DAY_OK, league_day_decode((const unsigned char *)bytes.data(), bytes.size(),
                                               &key_, TEST_LEAGUE_NAME, &day))
        << "the coordinator's day " << n;
    return day;
}

std::string TestLeague::day_file_name(int board, int n) const {
    char name[LEAGUE_DAY_NAME_SIZE];
    league_day_file_name(TEST_LEAGUE_NAME, tag(board).c_str(), 1, n, name);
    return name;
}

int TestLeague::applied_day(int board) {
    bool there = false;
    std::string bytes = read_file(game(board).file("market.lgd"), &there);
    if (!there)
        return 0;
    LeagueState state;
    // The -1 for an unreadable state is below every day number, so wait_for_day() goes on polling
    // instead of taking it for an arrival.
    if (league_state_decode((const unsigned char *)bytes.data(), (int64_t)bytes.size(), &state) !=
        LEAGUE_STATE_OK)
        return -1;
    return state.day;
}

bool TestLeague::wait_for_day(int board, int n, int timeout_ms) {
    // Polling stops at day n or later, but the return below accepts only n itself: waiting for day
    // 3 on a board already at day 5 fails at once instead of using up the timeout.
    if (!wait_until([&] { return applied_day(board) >= n; }, timeout_ms))
        return false;
    // market.lgd takes its new day inside the journaled change: the change is whole once the
    // import lets go of the game's data lock.
    game::FileLock lock(game(board).file("market.lck"));
    return lock.held() && applied_day(board) == n;
}

Market TestLeague::board_market(int board) {
    Market m;
    memset(&m, 0, sizeof m);
    EXPECT_TRUE(game::read_market_file(game(board).file("market.dat"), &m)) << tag(board);
    return m;
}

std::vector<Player> TestLeague::board_players(int board) {
    return game::read_players_file(game(board).file("market.plr"));
}

::testing::AssertionResult TestLeague::market_is_day(int board, int n) {
    // The day is checked first, so a board that is behind is reported as such and not as a
    // difference in some company.
    if (applied_day(board) != n)
        return ::testing::AssertionFailure()
               << tag(board) << " has day " << applied_day(board) << ", not " << n;
    LeagueDay day = coordinator_day(n);
    ::testing::AssertionResult same = same_league_market(board_market(board), day.market);
    if (!same)
        return same << " on " << tag(board) << ", day " << n;
    std::string out;
    if (run_marketctl(game(board).path(), {"check"}, &out) != 0)
        return ::testing::AssertionFailure()
               << "marketctl check on " << tag(board) << ", day " << n << ": " << out;
    return ::testing::AssertionSuccess();
}

}   // namespace kit
