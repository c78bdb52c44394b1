#include "marketctl/league_verify.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "common/test_support.h"
#include "marketctl/ctl_test_support.h"
#include "marketctl/board_history_test_support.h"

namespace {

using namespace history;

// The companies the history trades in: two that offer options (one to exercise, one whose
// options crash), and others for a split, a short sale that is called, bonds and the rest.
constexpr int SPLIT = 1;
constexpr int BONDS_CO = 2;
constexpr int CALLED = 3;
constexpr int SHORTED = 8;
constexpr int GIFTED = 7;   // the second opening gift's company
int options_co = -1;
int crashed_co = -1;

int offers_options(const Company &c) {
    return c.total[OPTIONS] != 0 && c.conversion_price > 0;
}

// Day 3: a split; day 4 (Feb 01, the month's turn): a crash of options; day 5: the called
// company's stock six times its first day's price.
void events(int day, Market *image) {
    static int16_t first_price = 0;
    if (day == 1) {
        for (Company &c : image->companies)
            ASSERT_EQ(0, c.split_flag + c.crash_flag[0] + c.crash_flag[1] + c.crash_flag[2] +
                             c.crash_flag[3])
                << "the first day must be quiet: choose another seed";
        first_price = image->companies[CALLED].price[COMMON][0];
    }
    if (day == 3) {
        Company *c = &image->companies[SPLIT];
        c->split_flag = 1;
        for (int k = 0; k < KIND_COUNT; k++) {
            c->total[k] *= 2;
            c->price[k][0] = (int16_t)((c->price[k][0] + 1) / 2);
        }
    }
    if (day == 4) {
        Company *c = &image->companies[crashed_co];
        c->crash_flag[OPTIONS] = 1;
        c->price[OPTIONS][0] = c->initial_price[OPTIONS];
    }
    if (day == 5)
        image->companies[CALLED].price[COMMON][0] = (int16_t)(first_price * 6);
}

std::vector<VerifyDay> the_days() {
    Market saved = market;
    set_default_market();
    options_co = crashed_co = -1;
    for (int c = 0; c < COMPANY_COUNT; c++)
        if (offers_options(market.companies[c]) && c != SPLIT && c != CALLED && c != GIFTED &&
            c != 0)
            (options_co < 0 ? options_co : crashed_co < 0 ? crashed_co : c) = c;
    market = saved;
    return published_days(7, 29, 4, events);   // Jan 29 to Feb 04
}

Player stored(const char *name, const char *played) {
    Player p;
    std::memset(&p, 0, sizeof p);
    set_text(p.name, NAME_SIZE, name);
    set_text(p.last_played, DATE_SIZE, played);
    set_text(p.last_traded, DATE_SIZE, played);
    return p;
}

// The board's players before it joined: one long gone (dropped on the first day, with a
// short sale), one who holds all but 15 of the second gift's common stock.
void board_before(Board *b, const char *tag, const std::vector<VerifyDay> *days,
                  const char *veteran_name) {
    Player gone = stored("OLD TIMER", "Nov 01 2026");
    gone.cash = 500;
    gone.holdings[BONDS_CO].held[COMMON] = 40;
    gone.holdings[5].held[BONDS] = 10;
    gone.holdings[6].short_shares = 20;
    gone.holdings[6].short_price = 15;
    Player veteran = stored(veteran_name, "Jan 27 2027");
    veteran.cash = 9000;
    veteran.net_worth = 9000;
    Market saved = market;
    set_default_market();
    veteran.holdings[GIFTED].held[COMMON] = market.companies[GIFTED].total[COMMON] - 15;
    std::vector<Player> records = {gone, veteran};
    Market own = ctltest::balanced_market(records);
    market = saved;
    set_text(own.last_update, DATE_SIZE, date_of(28).c_str());
    board_begin(b, tag, days, own, records);
}

// The honest history: seven days of sessions of every kind, sealed day by day.
void play(Board *b) {
    Session s = start(b, "VETERAN");
    end(b, &s);
    apply_day(b);   // day 1: the purge

    s = start(b, "ALICE");   // both gifts in shares: 15 of the second company's are there
    trade(b, &s, TRADE_BUY, COMMON, SPLIT, 20);
    trade(b, &s, TRADE_BUY, BONDS, BONDS_CO, 5);
    trade(b, &s, TRADE_SELL_SHORT, COMMON, CALLED, 1000000);
    end(b, &s);
    s = start(b, "BOB");   // the second gift in cash: 5 left
    trade(b, &s, TRADE_BUY, OPTIONS, options_co, 10);
    trade(b, &s, TRADE_BUY, OPTIONS, crashed_co, 8);
    reports(&s, BONDS_CO, 2);
    end(b, &s);
    apply_day(b);   // day 2

    s = start(b, "BOB");   // two sessions at once, their saves taking turns
    Session veteran = start(b, "VETERAN");
    trade(b, &s, TRADE_OPTION, OPTIONS, options_co, 5);
    trade(b, &veteran, TRADE_SELL, COMMON, GIFTED, 100);
    trade(b, &s, TRADE_SELL, COMMON, 0, 4);
    trade(b, &s, TRADE_SELL_SHORT, COMMON, SHORTED, 10);
    end(b, &veteran);
    end(b, &s);
    Session alice = start(b, "ALICE");   // open while the split is applied
    apply_day(b);                        // day 3: the split

    trade(b, &alice, TRADE_SELL, COMMON, SPLIT, 2);
    end(b, &alice);
    s = start(b, "BOB");
    trade(b, &s, TRADE_BUY_SHORT, COMMON, SHORTED, 4);
    end(b, &s);
    apply_day(b);   // day 4: the month's turn pays the bonds; options crash

    Session carol = start(b, "CAROL");   // open while day 5 is applied
    apply_day(b);                        // day 5: the called stock rises
    trade(b, &carol, TRADE_BUY, COMMON, 5, 3);
    end(b, &carol);
    s = start(b, "ALICE");   // the margin call sells everything
    end(b, &s);

    apply_day(b);   // day 6

    s = start(b, "ALICE");   // wiped out: a new portfolio
    trade(b, &s, TRADE_BUY, COMMON, 6, 2);
    end(b, &s);
    s = start(b, "BOB");
    trade(b, &s, TRADE_BUY, PREFERRED, options_co, 3);
    end(b, &s);
    apply_day(b);   // day 7: day 6 sealed
}

struct Fixture {
    std::vector<VerifyDay> days;
    Board board;
};

const Fixture &honest() {
    static Fixture f;
    if (f.days.empty()) {
        ScopedWorkDir dir;
        f.days = the_days();
        board_before(&f.board, "alpha", &f.days, "VETERAN");
        play(&f.board);
    }
    return f;
}

const VerifiedPlayer *find(const BoardVerdict &v, const char *name) {
    for (const VerifiedPlayer &p : v.players)
        if (std::strcmp(p.record.name, name) == 0)
            return &p;
    return nullptr;
}

int64_t serial_of(const std::vector<ActivityFile> &files, const char *name, int type, int nth = 0) {
    for (const ActivityFile &f : files)
        for (const ActivityEntry &e : f.entries)
            if (e.type == type && std::strcmp(e.name, name) == 0 && nth-- == 0)
                return e.serial;
    return -1;
}

int64_t last_serial_of(const std::vector<ActivityFile> &files, const char *name) {
    int64_t last = 0;
    for (const ActivityFile &f : files)
        for (const ActivityEntry &e : f.entries)
            if (std::strcmp(e.name, name) == 0)
                last = e.serial;
    return last;
}

// Numbers the entries again from the first file's first serial, as a board that hides an
// edit of its log would.
void renumber(std::vector<ActivityFile> *files) {
    int64_t serial = (*files)[0].first_serial;
    for (ActivityFile &f : *files) {
        f.first_serial = serial;
        for (ActivityEntry &e : f.entries)
            e.serial = serial++;
    }
}

// Where an entry is: its file and its index there.
std::pair<size_t, size_t> place_of(const std::vector<ActivityFile> &files, int64_t serial) {
    for (size_t i = 0; i < files.size(); i++)
        for (size_t j = 0; j < files[i].entries.size(); j++)
            if (files[i].entries[j].serial == serial)
                return {i, j};
    return {0, 0};
}

TEST(LeagueVerify, AnHonestHistoryVerifiesEveryPlayerWhoPlayedInTheLeague) {
    const Fixture &f = honest();
    const std::vector<ActivityFile> &files = f.board.files;
    ASSERT_EQ(7u, files.size());
    // The history holds what it is meant to: every kind of change and of day.
    std::map<int, int> types;
    for (const ActivityFile &file : files)
        for (const ActivityEntry &e : file.entries)
            types[e.type]++;
    for (int type = ACTIVITY_NEW_PLAYER; type <= ACTIVITY_DAY; type++)
        EXPECT_GT(types[type], 0) << "no entry of type " << type;
    EXPECT_EQ(1, files[1].entries[0].quantity) << "the first day drops the long-gone player";
    EXPECT_GT(serial_of(files, "ALICE", ACTIVITY_NEW_PLAYER, 1), 0)
        << "ALICE is wiped out and starts again";
    int64_t gift = serial_of(files, "BOB", ACTIVITY_GIFT, 1);
    auto at = place_of(files, gift);
    EXPECT_EQ(250, files[at.first].entries[at.second].price) << "BOB's second gift is cash";
    // Sessions open while a day was applied (the split's, and a new player's) trade on the
    // market they read, with the record caught up.
    for (auto trade :
         {std::make_pair("ALICE", ACTIVITY_SELL), std::make_pair("CAROL", ACTIVITY_BUY)}) {
        auto place = place_of(files, serial_of(files, trade.first, trade.second));
        const ActivityEntry &e = files[place.first].entries[place.second];
        EXPECT_STRNE(e.record_date, e.price_date) << trade.first;
    }
    int sales = 0;
    for (const ActivityFile &file : files)
        for (const ActivityEntry &e : file.entries)
            sales += e.type == ACTIVITY_MARGIN_SALE && e.company >= 0;
    EXPECT_GT(sales, 0) << "the margin call sells holdings";

    // Verified as each day's file arrives, not only at the end (a new portfolio after a
    // wipe-out would hide what went wrong before it).
    BoardVerdict v;
    for (size_t k = 1; k <= files.size(); k++) {
        SCOPED_TRACE("files up to day " + std::to_string(files[k - 1].day));
        std::vector<ActivityFile> chain(files.begin(), files.begin() + (long)k);
        ASSERT_EQ(0, league_verify_board(f.days, chain, &v));
        EXPECT_EQ("", v.problem);
        EXPECT_EQ(files[k - 1].day, v.day);
        EXPECT_EQ(chain.back().records.size(), v.players.size());
        for (const VerifiedPlayer &p : v.players) {
            if (std::strcmp(p.record.name, "VETERAN") == 0 || k == 1) {
                EXPECT_EQ(0, p.verified);
                EXPECT_EQ("played before the board joined the league", p.reason);
                continue;
            }
            EXPECT_EQ(1, p.verified)
                << p.record.name << ": " << p.reason << " at " << p.failed_serial;
            EXPECT_EQ(0, std::memcmp(&p.record, &chain.back().records[(size_t)p.position],
                                     sizeof p.record));
        }
    }
    EXPECT_EQ(1, v.season);
    EXPECT_EQ(nullptr, find(v, "OLD TIMER"));

    // A chain that begins after the board joined: only a portfolio begun inside it is whole.
    std::vector<ActivityFile> later(files.begin() + 2, files.end());
    ASSERT_EQ(0, league_verify_board(f.days, later, &v));
    for (const char *name : {"BOB", "VETERAN"})
        EXPECT_EQ("no activity before day 2", find(v, name)->reason) << name;
    for (const char *name : {"ALICE", "CAROL"})
        EXPECT_EQ(1, find(v, name)->verified) << name << ": " << find(v, name)->reason;
    EXPECT_EQ(-1, league_verify_board(f.days, {}, &v));
}

struct Cheat {
    const char *what;
    // Changes the files; returns the serial the replay must blame (-1: none is checked).
    std::function<int64_t(std::vector<ActivityFile> *)> change;
    const char *player;   // who is unverified by it, or null
    const char *reason;
    const char *problem;   // the board's problem, or ""
    int everyone;          // 1: the replay stops, and every player is unverified by it
};

ActivityEntry *entry_at(std::vector<ActivityFile> *files, int64_t serial) {
    auto at = place_of(*files, serial);
    return &(*files)[at.first].entries[at.second];
}

TEST(LeagueVerify, EachCheatIsCaughtAndNamedWithItsEntry) {
    const Fixture &f = honest();
    static Board other;
    static std::vector<VerifyDay> other_days;
    if (other_days.empty()) {
        ScopedWorkDir dir;
        other_days = f.days;
        board_before(&other, "beta", &other_days, "DAVE");
        play(&other);
    }
    const Cheat cheats[] = {
        {"a record's cash edited in the report",
         [](std::vector<ActivityFile> *files) {
             for (Player &p : files->back().records)
                 if (std::strcmp(p.name, "BOB") == 0)
                     p.cash += 500;
             return last_serial_of(*files, "BOB");
         },
         "BOB", "the record differs from its history", "", 0},
        {"a trade at a price never published",
         [](std::vector<ActivityFile> *files) {
             int64_t serial = serial_of(*files, "BOB", ACTIVITY_BUY);
             entry_at(files, serial)->price += 1;
             return serial;
         },
         "BOB", "a trade at a price never published", "", 0},
        {"shares beyond the board's available counts",
         [](std::vector<ActivityFile> *files) {
             // BOB's first buy made of the company whose last 5 shares are left.
             int64_t serial = serial_of(*files, "BOB", ACTIVITY_BUY);
             ActivityEntry *e = entry_at(files, serial);
             e->company = GIFTED;
             e->kind = COMMON;
             e->quantity = 6;
             e->price = honest().days[0].market.companies[GIFTED].price[COMMON][0];
             return serial;
         },
         "BOB", "more shares than the board had available",
         "the available counts of day 1 of season 1 differ", 0},
        {"an entry removed and the serials closed up",
         [](std::vector<ActivityFile> *files) {
             auto at = place_of(*files, serial_of(*files, "BOB", ACTIVITY_REPORT));
             auto &entries = (*files)[at.first].entries;
             entries.erase(entries.begin() + (long)at.second);
             renumber(files);
             return entries[at.second].serial;   // his next entry: the cash no longer agrees
         },
         "BOB", "the cash differs from its history", "", 0},
        {"an entry removed, leaving a gap in the serials",
         [](std::vector<ActivityFile> *files) {
             auto &entries = (*files)[3].entries;
             entries.erase(entries.begin() + 2);
             return (int64_t)0;
         },
         "ALICE", "no activity for day 3 of season 1", "no activity for day 3 of season 1", 1},
        {"an entry added",
         [](std::vector<ActivityFile> *files) {
             auto at = place_of(*files, serial_of(*files, "BOB", ACTIVITY_SELL));
             auto &entries = (*files)[at.first].entries;
             entries.insert(entries.begin() + (long)at.second + 1, entries[at.second]);
             renumber(files);
             return entries[at.second + 1].serial;
         },
         "BOB", "the cash differs from its history",
         "the available counts of day 2 of season 1 differ", 0},
        {"a sysop's edit",
         [](std::vector<ActivityFile> *files) {
             auto at = place_of(*files, serial_of(*files, "CAROL", ACTIVITY_SESSION_END));
             auto &entries = (*files)[at.first].entries;
             ActivityEntry edit = entries[at.second];
             edit.type = ACTIVITY_EDIT;
             entries.insert(entries.begin() + (long)at.second + 1, edit);
             renumber(files);
             return entries[at.second + 1].serial;
         },
         "CAROL", "changed by the sysop in the editor", "", 0},
        {"a file missing in the chain",
         [](std::vector<ActivityFile> *files) {
             files->erase(files->begin() + 4);   // day 4
             return (int64_t)0;
         },
         "BOB", "no activity for day 4 of season 1", "no activity for day 4 of season 1", 1},
        {"a reported player with no history",
         [](std::vector<ActivityFile> *files) {
             Player mallory = files->back().records[1];
             set_text(mallory.name, NAME_SIZE, "MALLORY");
             files->back().records.push_back(mallory);
             return (int64_t)0;
         },
         "MALLORY", "no history", "", 0},
        {"another board's player copied in",
         [](std::vector<ActivityFile> *files) {
             for (const Player &p : other.files.back().records)
                 if (std::strcmp(p.name, "DAVE") == 0)
                     files->back().records.push_back(p);
             return (int64_t)0;
         },
         "DAVE", "no history", "", 0},
        {"available counts edited",
         [](std::vector<ActivityFile> *files) {
             (*files)[3].available[GIFTED][COMMON] += 50;
             return (int64_t)-1;
         },
         nullptr, "", "the available counts of day 3 of season 1 differ", 0},
        {"a trade at the published price of a day long gone",
         [](std::vector<ActivityFile> *files) {
             // BOB's last trade, made again at the first day's price: a price the league
             // did publish, days before the file's.
             for (size_t k = files->size(); k-- > 3;)
                 for (size_t i = (*files)[k].entries.size(); i-- > 0;) {
                     ActivityEntry *e = &(*files)[k].entries[i];
                     if (std::strcmp(e->name, "BOB") != 0 ||
                         (e->type != ACTIVITY_BUY && e->type != ACTIVITY_SELL))
                         continue;
                     const VerifyDay &first = honest().days[0];
                     std::memcpy(e->price_date, first.date, DATE_SIZE);
                     e->price = first.market.companies[e->company].price[e->kind][0];
                     return e->serial;
                 }
             ADD_FAILURE() << "BOB makes no trade in the later days";
             return (int64_t)0;
         },
         "BOB", "a trade at the prices of another day", "", 0},
        {"one player's record listed twice",
         [](std::vector<ActivityFile> *files) {
             for (const Player &p : std::vector<Player>(files->back().records))
                 if (std::strcmp(p.name, "BOB") == 0)
                     files->back().records.push_back(p);
             return (int64_t)-1;
         },
         "BOB", "two records of one name", "", 0},
        {"a purge that is not the game's",
         [](std::vector<ActivityFile> *files) {
             (*files)[1].entries[0].quantity = 0;
             return (int64_t)-1;
         },
         nullptr, "", "the purge of day 1 of season 1 differs", 0},
    };
    for (const Cheat &c : cheats) {
        SCOPED_TRACE(c.what);
        std::vector<ActivityFile> files = f.board.files;
        int64_t serial = c.change(&files);
        BoardVerdict v;
        ASSERT_EQ(0, league_verify_board(f.days, files, &v));
        EXPECT_EQ(c.problem, v.problem);
        for (const VerifiedPlayer &p : v.players) {
            bool blamed = c.everyone ||
                          (c.player != nullptr && std::strcmp(p.record.name, c.player) == 0);
            if (std::strcmp(p.record.name, "VETERAN") == 0)
                continue;
            if (!blamed) {
                EXPECT_EQ(1, p.verified) << p.record.name << ": " << p.reason;
                continue;
            }
            EXPECT_EQ(0, p.verified) << p.record.name;
            EXPECT_EQ(c.reason, p.reason) << p.record.name;
            if (std::strcmp(p.record.name, c.player) == 0 && serial >= 0) {
                EXPECT_EQ(serial, p.failed_serial) << p.record.name;
            }
        }
        if (c.player != nullptr) {
            EXPECT_NE(nullptr, find(v, c.player));
        }
    }
}

}   // namespace

namespace {

// Entries a board could sign with any field in the ranges the decoder lets through: the
// replay judges them and never reads outside what it holds (the sanitizer build runs this).
TEST(LeagueVerify, AnyEntryTheDecoderPassesIsJudgedWithoutHarm) {
    const Fixture &f = honest();
    std::srand(11);
    const int32_t extremes[] = {0, 1, -1, 10, INT32_MAX, INT32_MIN, 30, 2000};
    for (int round = 0; round < 300; round++) {
        std::vector<ActivityFile> files = f.board.files;
        ActivityFile &file = files[1 + (size_t)std::rand() % (files.size() - 1)];
        ActivityEntry *e = &file.entries[(size_t)std::rand() % file.entries.size()];
        e->type = (int16_t)(ACTIVITY_NEW_PLAYER + std::rand() % ACTIVITY_RESET);
        e->company = (int16_t)(std::rand() % (COMPANY_COUNT + 1) - 1);
        e->kind = (int16_t)(std::rand() % (KIND_COUNT + 1) - 1);
        e->quantity = extremes[std::rand() % 8];
        e->price = extremes[std::rand() % 8];
        e->cash = extremes[std::rand() % 8];
        if (std::rand() % 3 == 0)
            set_text(e->record_date, DATE_SIZE, std::rand() % 2 ? "Dec 31 2099" : "");
        BoardVerdict v;
        ASSERT_EQ(0, league_verify_board(f.days, files, &v));
        for (const VerifiedPlayer &p : v.players)
            EXPECT_LE(p.reason.size(), 79u);
    }
}

}   // namespace
