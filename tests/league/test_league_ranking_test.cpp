// The league ranking end to end: a coordinator and three boards, each joined with a key of
// its own, sealing its activity when it applies a day and sending it back through binkd.
// Over several league days real sessions on every board make new players who buy, sell,
// sell short, buy back, exercise options and buy broker's reports; a short seller takes a
// margin call when the prices make one; the sysop changes a player's cash in the game's
// editor at the console; the first day's rewrite drops a long-gone player and a later one
// another. After each publish the coordinator's `league top --format json` lists every
// player who joined during the league as verified, the others with their reason, and its
// ranking is the one made here by hand from the boards' sealed files, valued at the newest
// published market. Every board's league bulletin shows that ranking.
//
// Then a modified board's cheats, each a sealed file changed and signed again with the
// board's key and put into the coordinator's inbox (a copy of the coordinator's folder for
// each): each is caught, and the player (or the board) named with the reason.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/league/league_ranking_file.h"
#include "market/rules/margin_rules.h"
#include "marketctl/league_verify.h"
#include "tests/kit/paths.h"
#include "tests/league/activity_files.h"
#include "tests/league/league_sessions.h"
#include "tests/league/league_standing.h"
#include "tests/league/test_league.h"

namespace {

using kit::BoardName;
using kit::SessionPlan;
using kit::TestLeague;
using kit::TradeStep;

enum { ALPHA = 1, BETA = 2, GAMMA = 3, BOARDS = 3 };
enum { IGM = 0, LST = 1, WWI = 2, ALG = 3, CCC = 6, MMC = 7, SSI = 8, BBM = 9, SXC = 10, WHS = 11 };
// Twelve days: the prices call one of the short sellers' positions in about 7 leagues of 8
// (the game's daily update over 3,000 seeds).
constexpr int DAYS = 12;
constexpr int EDIT_DAY = 4;         // beta's sysop changes the first day's trader's cash
constexpr int LEFT_EARLY_DAY = 3;   // the day whose rewrite drops "LEFT EARLY"
const int SPECULATIVE[] = {CCC, MMC, SSI, BBM, SXC, WHS};
const int SOLD_OUT[] = {WHS, SXC};   // on gamma

const char BASELINE_REASON[] = "played before the board joined the league";
const char EDIT_REASON[] = "changed by the sysop in the editor";

std::string upper(std::string text) {
    for (char &c : text)
        c = (char)toupper((unsigned char)c);
    return text;
}

std::string trader(int board, int day) {
    return "Trader " + std::to_string(day) + " " + std::to_string(board);
}

std::string shorter(int board) {
    return "Short Seller " + std::to_string(board);
}

// A new player's first session: a broker's report and a trade of every kind.
SessionPlan trader_plan(int board, int day) {
    SessionPlan plan = kit::session_plan(trader(board, day), true);
    plan.reports = 1;
    const int buy[] = {IGM, LST, WWI};
    plan.trades = {{kit::TRADE_BUY, CCC, OPTIONS, 3},
                   {kit::TRADE_EXERCISE, CCC, COMMON, 2},
                   {kit::TRADE_BUY, buy[day % 3], COMMON, 3},
                   {kit::TRADE_SELL, SSI, COMMON, 4 + day},
                   {kit::TRADE_SHORT_SALE, BBM, COMMON, 6},
                   {kit::TRADE_BUY_BACK, BBM, COMMON, 2}};
    return plan;
}

// The first day's short seller: short in every speculative stock, spreading the cash over
// them, so that a call he cannot meet sells his holdings.
SessionPlan shorter_plan(int board) {
    SessionPlan plan = kit::session_plan(shorter(board), true);
    int left = (int)(sizeof SPECULATIVE / sizeof SPECULATIVE[0]);
    for (int company : SPECULATIVE)
        plan.trades.push_back({kit::TRADE_SHORT_SALE, company, COMMON, -1, left--});
    return plan;
}

// A player of two days before back again (a session of its own clock's next day).
SessionPlan returning_plan(int board, int day) {
    SessionPlan plan = kit::session_plan(trader(board, day - 2), false);
    plan.days_ahead = 1;
    plan.trades = {{kit::TRADE_SELL, CCC, COMMON, 1},
                   {kit::TRADE_BUY, SXC, COMMON, 2},
                   {kit::TRADE_BUY_BACK, BBM, COMMON, 1}};
    return plan;
}

// Whether the board's market calls one of the record's short positions.
bool called(const Market &image, const Player &record) {
    for (int k = 0; k < COMPANY_COUNT; k++)
        if (margin_call_applies(&image.companies[k], &record.holdings[k]))
            return true;
    return false;
}

struct Figures {
    int sessions = 0, trades = 0, margin_calls = 0, forced_sales = 0, checks = 0;
    long session_ms = 0;
};

class RankingLeague {
public:
    RankingLeague() : t_({"alpha", "beta", "gamma"}, {true, true, true}, {}, true) {}

    TestLeague &league() { return t_; }

    // gamma's WarHouse and Software Exchange common all held: two of its first callers hold
    // what the others do not, so new players get cash for their gifts and a trade beyond a
    // count is one the test can make (a crash gives a company back all its shares: two, so
    // that one is still short). And a player on every board whom the
    // rewrite of day LEFT_EARLY_DAY drops.
    ::testing::AssertionResult prepare() {
        for (int b = ALPHA; b <= GAMMA; b++) {
            std::vector<Player> players = t_.board_players(b);
            Market image = t_.board_market(b);
            for (int company : SOLD_OUT)
                if (b == GAMMA) {
                    int32_t spare = image.companies[company].available[COMMON];
                    players[0].holdings[company].held[COMMON] += spare / 2;
                    players[1].holdings[company].held[COMMON] += spare - spare / 2;
                    image.companies[company].available[COMMON] = 0;
                }
            // Last on 30 days before day 1's date minus one: the purge's "+ 30 <" drops him
            // on day LEFT_EARLY_DAY and not before.
            Player left = game::player_record("LEFT EARLY", image, 3000);
            game::set_text(left.last_played, DATE_SIZE, days_before(t_.date(LEFT_EARLY_DAY), 31));
            players.push_back(left);
            if (game::write_players_file(t_.game(b).file("market.plr"), players) != 0 ||
                game::write_market_file(t_.game(b).file("market.dat"), image) != 0)
                return ::testing::AssertionFailure() << "board " << b << " not written";
            for (const Player &p : players)
                baseline_.insert({t_.tag(b), kit::stored_name(p)});
        }
        return ::testing::AssertionSuccess();
    }

    static std::string days_before(const std::string &date, int days) {
        static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        struct tm day = {};
        for (int m = 0; m < 12; m++)
            if (date.compare(0, 3, months[m]) == 0)
                day.tm_mon = m;
        day.tm_mday = atoi(date.c_str() + 4) - days;
        day.tm_year = atoi(date.c_str() + 7) - 1900;
        day.tm_hour = 12;
        mktime(&day);
        return game::date_text(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    }

    // The sealed file of day n from every board, carried to the coordinator's inbox (or
    // already taken in by it).
    ::testing::AssertionResult wait_for_sealed(int n) {
        for (int b = ALPHA; b <= GAMMA; b++) {
            std::string name = activity_name(b, n);
            std::string accepted = t_.coordinator_dir() + "/activity/" + t_.tag(b) + "/" + name;
            if (!kit::wait_until(
                    [&] {
                        return access((t_.coordinator_inbox() + "/" + name).c_str(), F_OK) == 0 ||
                               access(accepted.c_str(), F_OK) == 0;
                    },
                    kit::LEAGUE_ARRIVE_MS))
                return ::testing::AssertionFailure() << name << " never came";
        }
        return ::testing::AssertionSuccess();
    }

    std::string activity_name(int board, int n) {
        char name[LEAGUE_DAY_NAME_SIZE];
        league_activity_file_name(kit::TEST_LEAGUE_NAME, t_.tag(board).c_str(), 1, n, name);
        return name;
    }

    LeaguePublicKey board_key(int board) {
        LeaguePublicKey key;
        EXPECT_EQ(LEAGUE_KEY_OK,
                  league_read_public_key(t_.board_public_key_file(board).c_str(), &key));
        return key;
    }

    // The coordinator's accepted files of a board, in chain order.
    std::vector<ActivityFile> accepted(const std::string &coordinator, int board) {
        return kit::read_activity_folder(coordinator + "/activity/" + t_.tag(board),
                                         board_key(board), kit::TEST_LEAGUE_NAME, t_.tag(board));
    }

    // The ranking `league top` shows against the one made by hand, with every player who
    // joined during the league verified and every other one named with its reason.
    ::testing::AssertionResult ranking_holds(int published, kit::LeagueTop *top) {
        ::testing::AssertionResult r = kit::read_league_top(t_.coordinator_dir(), top);
        if (!r)
            return r;
        if (top->day != published)
            return ::testing::AssertionFailure() << "top is of day " << top->day;
        std::vector<ActivityFile> newest;
        std::set<BoardName> expected, changed;
        std::vector<VerifyDay> days;
        for (int d = 1; d <= published; d++) {
            LeagueDay day = t_.coordinator_day(d);
            days.push_back({day.season, day.day, day.sequence, {}, day.market});
            memcpy(days.back().date, day.date, DATE_SIZE);
        }
        for (int b = ALPHA; b <= GAMMA; b++) {
            std::vector<ActivityFile> files = accepted(t_.coordinator_dir(), b);
            if (files.empty())
                return ::testing::AssertionFailure() << t_.tag(b) << " has no accepted file";
            newest.push_back(files.back());
            std::string name = activity_name(b, files.back().day);
            if (kit::read_file(t_.game(b).file("league/sealed/sent/" + name)) !=
                kit::read_file(t_.coordinator_dir() + "/activity/" + t_.tag(b) + "/" + name))
                return ::testing::AssertionFailure() << name << " is not the board's own";
            // Nothing the board as a whole reported is out: its available counts and its
            // purges are what the replay makes of them (league top shows only players).
            BoardVerdict verdict;
            if (league_verify_board(days, files, &verdict) != 0 || !verdict.problem.empty())
                return ::testing::AssertionFailure()
                       << t_.tag(b) << "'s replay: \"" << verdict.problem << "\"";
            for (const Player &p : files.back().records) {
                BoardName who{t_.tag(b), kit::stored_name(p)};
                if (edited(who, files.back().day))
                    changed.insert(who);
                else if (baseline_.count(who) == 0)
                    expected.insert(who);
            }
        }
        std::set<BoardName> listed;
        for (const kit::TopPlace &place : top->top)
            listed.insert({place.board, place.name});
        for (const kit::UnverifiedPlayer &u : top->unverified) {
            BoardName who{u.board, u.name};
            const char *reason = changed.count(who) != 0 ? EDIT_REASON : BASELINE_REASON;
            if (baseline_.count(who) == 0 && changed.count(who) == 0)
                return ::testing::AssertionFailure()
                       << "a false alarm: " << u.board << " " << u.name << ": " << u.reason;
            if (u.reason != reason)
                return ::testing::AssertionFailure()
                       << u.board << " " << u.name << ": \"" << u.reason << "\"";
        }
        if (listed != expected)
            return ::testing::AssertionFailure()
                   << listed.size() << " verified, " << expected.size() << " joined";
        std::vector<kit::TopPlace> hand =
            kit::hand_ranking(newest, t_.coordinator_day(published).market, expected);
        if (hand != top->top) {
            ::testing::AssertionResult f = ::testing::AssertionFailure();
            f << "the ranking differs from the boards' files:";
            for (size_t i = 0; i < std::max(hand.size(), top->top.size()); i++)
                f << "\n  " << (i < hand.size() ? ::testing::PrintToString(hand[i]) : "-")
                  << "   |   "
                  << (i < top->top.size() ? ::testing::PrintToString(top->top[i]) : "-");
            return f;
        }
        for (const auto &who : expected)
            joined_ever_.insert(who);
        return ::testing::AssertionSuccess();
    }

    // The board's league bulletin shows the coordinator's top ten of that day, in order.
    ::testing::AssertionResult bulletin_shows(int board, const kit::LeagueTop &top) {
        std::string ranking = t_.game(board).file("league/ranking.vlr");
        auto taken = [&] {
            bool there = false;
            std::string bytes = kit::read_file(ranking, &there);
            LeagueRanking r;
            return there &&
                   league_ranking_decode((const unsigned char *)bytes.data(), bytes.size(),
                                         &t_.coordinator_key(), kit::TEST_LEAGUE_NAME,
                                         t_.tag(board).c_str(), &r) == LEAGUE_RANKING_OK &&
                   r.day == top.day;
        };
        // binkd's hook runs on a day file; a ranking that came after it in a call of its own
        // waits for the next import, which the test then runs.
        if (!kit::wait_until(taken, 5000))
            rankings_waiting_++;
        if (!kit::wait_until(
                [&] {
                    if (taken())
                        return true;
                    kit::run_marketctl(t_.game(board).path(), {"league", "import"});
                    return taken();
                },
                kit::LEAGUE_ARRIVE_MS))
            return ::testing::AssertionFailure()
                   << t_.tag(board) << " has no ranking of day " << top.day;
        std::string bulletin = t_.game(board).read("league.bul");
        size_t at = 0;
        for (size_t i = 0; i < top.top.size() && i < LEAGUE_RANKING_TOP; i++) {
            const kit::TopPlace &place = top.top[i];
            at = bulletin.find(place.name, at);
            if (at == std::string::npos)
                return ::testing::AssertionFailure()
                       << t_.tag(board) << "'s league.bul misses place " << place << ":\n"
                       << bulletin;
            size_t line_end = bulletin.find("\r\n", at);
            std::string line = bulletin.substr(at, line_end - at);
            if (line.find(std::to_string(place.net_worth)) == std::string::npos)
                return ::testing::AssertionFailure() << "no net worth on \"" << line << "\"";
        }
        return ::testing::AssertionSuccess();
    }

    void play(int board, const SessionPlan &plan, Figures *figures) {
        kit::SessionSeen seen;
        auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(kit::play_league_session(t_.game(board), plan, &seen));
        figures->session_ms += (long)std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - started)
                                   .count();
        figures->sessions++;
        figures->trades += seen.trades;
        figures->margin_calls += seen.margin_call;
        figures->forced_sales += seen.forced_sale;
    }

    std::set<BoardName> baseline_, joined_ever_;
    int rankings_waiting_ = 0;          // rankings the hook's import had not taken
    std::map<BoardName, int> edited_;   // the day of the sysop's edit

    // Edited in the editor on or before the day of the board's newest file.
    bool edited(const BoardName &who, int newest_day) const {
        auto at = edited_.find(who);
        return at != edited_.end() && at->second <= newest_day;
    }

private:
    TestLeague t_;
};

// A modified board's file: the honest sealed file of the last day, changed. It returns whom
// the coordinator must name (a name, or "" for every player of the board).
struct Cheat {
    const char *what;
    int board;
    std::function<std::string(RankingLeague &, ActivityFile *)> change;
    const char *reason;   // ending in '*': its start
};

// The board's verified players (the honest ranking) holding a record in the file.
std::vector<std::string> verified_in(const kit::LeagueTop &honest, const std::string &tag,
                                     const ActivityFile &file) {
    std::vector<std::string> names;
    for (const Player &p : file.records)
        for (const kit::TopPlace &place : honest.top)
            if (place.board == tag && place.name == kit::stored_name(p))
                names.push_back(place.name);
    return names;
}

Player *record_of(ActivityFile *file, const std::string &name) {
    for (Player &p : file->records)
        if (kit::stored_name(p) == name)
            return &p;
    return nullptr;
}

std::string copy_folder(const std::string &from, const std::string &to) {
    std::string command = "cp -a '" + from + "' '" + to + "'";
    return std::system(command.c_str()) == 0 ? to : "";
}

TEST(TestLeagueRanking, EveryHonestPlayerIsVerifiedAndRankedAsTheBoardsOwnFilesSay) {
    RankingLeague league;
    TestLeague &t = league.league();
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(league.prepare());
    ASSERT_EQ(0, t.start());
    Figures figures;
    std::map<int, int> shorter_sessions;   // a short seller's sessions so far, by board
    for (int n = 1; n <= DAYS; n++) {
        SCOPED_TRACE("day " + std::to_string(n));
        if (n >= 2) {
            ASSERT_TRUE(league.wait_for_sealed(n - 2));
        }
        ASSERT_EQ(0, t.publish(t.date(n)));
        for (int b = ALPHA; b <= GAMMA; b++)
            ASSERT_TRUE(t.wait_for_day(b, n)) << t.tag(b) << " has " << t.applied_day(b);
        if (n >= 2) {
            kit::LeagueTop top;
            ASSERT_TRUE(league.ranking_holds(n, &top));
            figures.checks++;
            for (int b = ALPHA; b <= GAMMA; b++)
                EXPECT_TRUE(league.bulletin_shows(b, top));
        }
        // The day's sessions: a new trader on every board on the first day and the last one
        // sealed before the cheats, on one board a day up to day 5; a short seller new on board n on day n; the first day's traders back
        // on day 3; the short sellers again whenever the day's prices call them. None on the
        // last day: what it seals is never ranked here.
        for (int b = ALPHA; b <= GAMMA && n < DAYS; b++) {
            if (n == 1 || n == DAYS - 1 || (n <= 5 && n % BOARDS == b - 1)) {
                league.play(b, trader_plan(b, n), &figures);
                league.joined_ever_.insert({t.tag(b), upper(trader(b, n))});
            }
            if (n == b) {
                league.play(b, shorter_plan(b), &figures);
                shorter_sessions[b] = 1;
            }
            if (n == 3)
                league.play(b, returning_plan(b, n), &figures);
            Player record = game::find_player(t.board_players(b), upper(shorter(b)));
            if (n > b && called(t.board_market(b), record)) {
                SessionPlan again = kit::session_plan(shorter(b), false);
                again.days_ahead = shorter_sessions[b]++;
                league.play(b, again, &figures);
            }
            if (HasFatalFailure())
                return;
        }
        if (n == EDIT_DAY) {
            ASSERT_TRUE(kit::edit_cash_at_console(t.game(BETA), upper(trader(BETA, 1)), 99999));
            league.edited_[{t.tag(BETA), upper(trader(BETA, 1))}] = EDIT_DAY;
            figures.sessions++;
        }
    }
    std::printf("ranking league: %d days, %d sessions (%ld ms), %d trades, %d margin calls (%d "
                "with forced sales), %d rankings checked, %zu players joined, %d rankings of %d "
                "not taken by the hook's import\n",
                DAYS, figures.sessions, figures.session_ms, figures.trades, figures.margin_calls,
                figures.forced_sales, figures.checks, league.joined_ever_.size(),
                league.rankings_waiting_, figures.checks * BOARDS);

    // The cheats, on the last day's sealed files: each board's is in the coordinator's
    // inbox, not yet taken in. Each cheat works on a copy of the coordinator's folder.
    ASSERT_TRUE(league.wait_for_sealed(DAYS - 1));
    auto taken_in = [&](const std::string &coordinator, kit::LeagueTop *top) {
        std::string out;
        EXPECT_EQ(0, kit::run_marketctl(coordinator, {"league", "intake"}, &out)) << out;
        return kit::read_league_top(coordinator, top);
    };
    // The honest files taken in as they are: no false alarm.
    kit::LeagueTop honest;
    {
        kit::TempDir scratch("vtx-league-honest");
        std::string coordinator = copy_folder(t.coordinator_dir(), scratch.file("coordinator"));
        ASSERT_TRUE(taken_in(coordinator, &honest));
        int edits = 0;
        for (const kit::UnverifiedPlayer &u : honest.unverified) {
            bool edited = league.edited_.count({u.board, u.name}) != 0;
            EXPECT_TRUE(league.baseline_.count({u.board, u.name}) != 0 || edited)
                << u.board << " " << u.name << ": " << u.reason;
            if (edited) {
                EXPECT_EQ(EDIT_REASON, u.reason);
                std::printf("the sysop's edit: %s %s unverified: %s (entry %ld)\n", u.board.c_str(),
                            u.name.c_str(), u.reason.c_str(), u.serial);
                edits++;
            }
        }
        EXPECT_EQ(1, edits) << "the sysop's edit named";
    }
    const int last = DAYS - 1;
    const Market &priced = t.coordinator_day(last).market;
    const Cheat cheats[] = {
        {"a record's cash raised", ALPHA,
         [&](RankingLeague &, ActivityFile *f) {
             std::vector<std::string> names = verified_in(honest, "alpha", *f);
             if (names.empty())
                 return std::string("?");
             record_of(f, names[0])->cash += 1000;
             return names[0];
         },
         "the record differs from its history"},
        {"a trade at a price never published", BETA,
         [&](RankingLeague &, ActivityFile *f) {
             int at = kit::find_entry(*f, ACTIVITY_BUY, verified_in(honest, "beta", *f));
             if (at < 0)
                 return std::string("?");
             ActivityEntry &e = f->entries[(size_t)at];
             e.price -= 1;
             std::string name = e.name;
             kit::shift_cash(f, name, (size_t)at, e.quantity);
             return name;
         },
         "a trade at a price never published"},
        {"shares beyond the board's counts", GAMMA,
         [&](RankingLeague &, ActivityFile *f) {
             std::vector<std::string> names = verified_in(honest, "gamma", *f);
             Player *rich = nullptr;
             for (const std::string &name : names)
                 if (rich == nullptr || record_of(f, name)->cash > rich->cash)
                     rich = record_of(f, name);
             // The cheapest common stock to buy one share beyond the count of.
             int company = -1;
             int64_t cheapest = 0;
             for (int k = 0; k < COMPANY_COUNT; k++) {
                 int64_t cost = ((int64_t)f->available[k][COMMON] + 1) *
                                priced.companies[k].price[COMMON][0];
                 if (priced.companies[k].total[COMMON] > 0 && cost > 0 &&
                     (company < 0 || cost < cheapest)) {
                     company = k;
                     cheapest = cost;
                 }
             }
             if (rich == nullptr || f->entries.empty() || company < 0 || cheapest > rich->cash)
                 return "? the cheapest costs " + std::to_string(cheapest) + ", the richest has " +
                        std::to_string(rich != nullptr ? rich->cash : -1);
             ActivityEntry e = f->entries.back();
             activity_entry_begin(&e, ACTIVITY_BUY);
             e.season = f->entries.back().season;
             e.day = f->entries.back().day;
             memcpy(e.name, rich->name, NAME_SIZE);
             e.company = (int16_t)company;
             e.kind = COMMON;
             e.quantity = f->available[company][COMMON] + 1;
             e.price = priced.companies[company].price[COMMON][0];
             memcpy(e.record_date, f->date, DATE_SIZE);
             memcpy(e.price_date, f->date, DATE_SIZE);
             rich->cash -= e.quantity * e.price;
             rich->holdings[company].held[COMMON] += e.quantity;
             e.cash = rich->cash;
             f->entries.push_back(e);
             kit::number_entries(f);
             return kit::stored_name(*rich);
         },
         "more shares than the board had available"},
        {"an entry removed", ALPHA,
         [&](RankingLeague &, ActivityFile *f) {
             int at = kit::find_entry(*f, ACTIVITY_BUY, verified_in(honest, "alpha", *f));
             if (at < 0)
                 return std::string("?");
             std::string name = f->entries[(size_t)at].name;
             f->entries.erase(f->entries.begin() + at);
             kit::number_entries(f);
             return name;
         },
         // the trader's first buy is his options: without it their exercise cannot be
         "a trade the game would refuse"},
        {"an entry added later, at an older day's price", BETA,
         [&](RankingLeague &, ActivityFile *f) {
             int at = kit::find_entry(*f, ACTIVITY_BUY, verified_in(honest, "beta", *f));
             if (at < 0)
                 return std::string("?");
             ActivityEntry e = f->entries[(size_t)at];
             LeagueDay older = t.coordinator_day(last - 2);
             e.price = older.market.companies[e.company].price[e.kind][0];
             memcpy(e.record_date, older.date, DATE_SIZE);
             memcpy(e.price_date, older.date, DATE_SIZE);
             std::string name = e.name;
             int32_t cost = e.quantity * e.price;
             e.cash = f->entries[(size_t)at].cash - cost;
             f->entries.insert(f->entries.begin() + at + 1, e);
             kit::shift_cash(f, name, (size_t)at + 2, -cost);
             record_of(f, name)->holdings[e.company].held[e.kind] += e.quantity;
             kit::number_entries(f);
             return name;
         },
         "a change dated before its record"},
        {"an old file sent again as the last day's", GAMMA,
         [&](RankingLeague &l, ActivityFile *f) {
             ActivityFile old;
             if (kit::read_activity_file(t.coordinator_dir() + "/activity/gamma/" +
                                             l.activity_name(GAMMA, last - 1),
                                         l.board_key(GAMMA), kit::TEST_LEAGUE_NAME, "gamma",
                                         &old) != ACTIVITY_FILE_OK)
                 return std::string("?");
             f->first_serial = old.first_serial;
             f->entries = old.entries;
             f->records = old.records;
             memcpy(f->available, old.available, sizeof f->available);
             return std::string();
         },
         "no activity for day *"},
        {"a board that sends another board's players", ALPHA,
         [&](RankingLeague &l, ActivityFile *f) {
             ActivityFile other;
             if (kit::read_activity_file(t.coordinator_inbox() + "/" + l.activity_name(BETA, last),
                                         l.board_key(BETA), kit::TEST_LEAGUE_NAME, "beta",
                                         &other) != ACTIVITY_FILE_OK)
                 return std::string("?");
             std::vector<std::string> names = verified_in(honest, "beta", other);
             if (names.empty())
                 return std::string("?");
             f->records.push_back(*record_of(&other, names[0]));
             return names[0];
         },
         "no history"},
    };
    int caught = 0;
    for (const Cheat &cheat : cheats) {
        SCOPED_TRACE(cheat.what);
        kit::TempDir scratch("vtx-league-cheat");
        std::string coordinator = copy_folder(t.coordinator_dir(), scratch.file("coordinator"));
        ASSERT_FALSE(coordinator.empty());
        std::string name = league.activity_name(cheat.board, last);
        ActivityFile file;
        ASSERT_EQ(ACTIVITY_FILE_OK,
                  kit::read_activity_file(coordinator + "/inbox/" + name,
                                          league.board_key(cheat.board), kit::TEST_LEAGUE_NAME,
                                          t.tag(cheat.board), &file));
        std::string who = cheat.change(league, &file);
        ASSERT_NE('?', who.empty() ? ' ' : who[0])
            << "the honest file has nothing to change" << who;
        std::string bytes = kit::seal_again(file, t.board_key_file(cheat.board));
        ASSERT_FALSE(bytes.empty());
        ASSERT_EQ(0, kit::write_file(coordinator + "/inbox/" + name, bytes));
        kit::LeagueTop top;
        ASSERT_TRUE(taken_in(coordinator, &top));
        bool named = false;
        for (const kit::UnverifiedPlayer &u : top.unverified) {
            if (u.board != t.tag(cheat.board) || (!who.empty() && u.name != who) ||
                league.baseline_.count({u.board, u.name}) != 0)
                continue;
            named = true;
            std::string reason = cheat.reason;
            if (reason.back() == '*')   // a day the replay names: any
                EXPECT_EQ(0, u.reason.compare(0, reason.size() - 1, reason, 0, reason.size() - 1))
                    << u.name << ": " << u.reason;
            else
                EXPECT_EQ(reason, u.reason) << u.name;
            std::printf("cheat \"%s\": %s %s unverified: %s (entry %ld)\n", cheat.what,
                        u.board.c_str(), u.name.c_str(), u.reason.c_str(), u.serial);
        }
        EXPECT_TRUE(named) << (who.empty() ? "the board's players" : who) << " not named";
        for (const kit::TopPlace &place : top.top)
            EXPECT_FALSE(place.board == t.tag(cheat.board) && (who.empty() || place.name == who))
                << place << " still ranked";
        caught += named;
    }
    long entries = 0;
    for (int b = ALPHA; b <= GAMMA; b++)
        for (const ActivityFile &f : league.accepted(t.coordinator_dir(), b))
            entries += (long)f.entries.size();
    std::printf("ranking league: %d of %zu cheats caught; %ld entries replayed, %zu players "
                "verified at the end\n",
                caught, sizeof cheats / sizeof cheats[0], entries, honest.top.size());
}

}   // namespace
