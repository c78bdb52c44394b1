// The board's import: every hostile file sorted out, days applied in order and each once, a
// full disk and a kill at any instant leaving the day applied whole or not at all.
#include "common/league/league_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include "common/data_lock.h"
#include "common/digest64.h"
#include "common/journal.h"
#include "common/league/activity_log.h"
#include "common/league/league_files.h"
#include "common/league/league_state.h"
#include "common/league/league_test_support.h"
#include "common/player_file.h"
#include "common/wait_clock.h"

namespace {

// Runs league_import in a scratch game directory and judges it by what it leaves on disk:
// market.dat, market.plr, market.lgd, the activity log and the inbox and league folders. Each test
// builds a Board, which writes a dated market and one player, then puts signed day files in the
// inbox through deliver or league_test_deliver and calls Board::import. Report lines gather in the
// shared import_log, which a new Board empties and tests clear between imports when they count
// lines. Board::agrees_on ties the three market files to one day. The full-disk and kill tests run
// the import in a forked child, while the parent checks the files the child leaves.
constexpr int IGM = 0;
// Chosen so that a split shows in the count: 1000 units before it, 2000 after it, and 4000 if it
// were ever applied twice.
constexpr int32_t HELD_IGM = 1000;

// Global because LeagueImportOptions::report is a plain function pointer with no argument for a
// context. What a forked child adds stays in the child's copy.
std::vector<std::string> import_log;

void keep_line(const char *line) {
    // Stores a copy of the text, so the log does not depend on how long the importer keeps its
    // line.
    import_log.push_back(line);
}

std::string all_lines() {
    std::string all;
    for (const std::string &l : import_log)
        all += l + "\n";
    return all;
}

// A season whose IGM splits on split_day (0: never): its totals double from that day on.
std::vector<LeagueDay> test_season(int season, int count, int split_day) {
    std::vector<LeagueDay> days;
    for (int n = 1; n <= count; n++) {
        // A fresh day each time round, so the doubling below does not pile up: with split_day 2,
        // day 1 has the plain totals and days 2, 3 and later have twice them, not four or eight
        // times.
        LeagueDay d = league_test_day(season, n);
        Company &igm = d.market.companies[IGM];
        if (split_day > 0 && n >= split_day)
            for (int k = 0; k < KIND_COUNT; k++)
                igm.total[k] *= 2;
        // Set on the split day alone; later days carry the doubled totals without the flag. With
        // split_day 0 it is never set, since n starts at 1.
        igm.split_flag = n == split_day;
        days.push_back(d);
    }
    return days;
}

std::vector<std::string> names_in(const char *dir) {
    std::vector<std::string> names;
    DIR *d = opendir(dir);
    // A folder that does not exist counts as empty, so tests can count league/bad or league/held
    // before anything was moved there. Names starting with a dot are listed, which the hidden-name
    // case relies on.
    if (d == nullptr)
        return names;
    while (struct dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    closedir(d);
    return names;
}

// A board whose market.dat is the built-in market of Dec 31 2026, with one player holding
// HELD_IGM of IGM's common stock.
// The day entries of market.act, read strictly: day, players dropped, digest of their names.
struct DayEntry {
    int day;
    int32_t dropped;
    // DIGEST64_START when the day dropped nobody.
    uint64_t names;
};
// Returns the day entries in log order and leaves in *end the code that stopped the reading.
// ACTIVITY_END means the log was read through to its end; callers check it, because a log that
// breaks off early still returns the entries before the break.
std::vector<DayEntry> logged_days(int *end) {
    std::vector<DayEntry> out;
    ActivityReader reader;
    *end = activity_reader_open(&reader, ACTIVITY_LOG_PATH);
    ActivityEntry e;
    // The condition overwrites *end with the result of each read, and the body sets it back to
    // ACTIVITY_END so that the loop goes on. A log that fails to open skips the loop and keeps the
    // code from activity_reader_open.
    while (*end == ACTIVITY_END && (*end = activity_reader_next(&reader, &e)) == ACTIVITY_ENTRY) {
        *end = ACTIVITY_END;
        if (e.type == ACTIVITY_DAY)
            out.push_back({e.day, e.quantity, e.digest_before});
    }
    activity_reader_close(&reader);
    return out;
}

// A game directory at day 0 of the season, with the days to deliver prepared in memory. Members
// are built in the order declared, so dir exists before the constructor writes files by relative
// paths, and it is destroyed last.
struct Board {
    ScopedWorkDir dir;
    LeagueConfig config;
    std::vector<LeagueDay> days;
    // Copied before the constructor body replaces the global market; the destructor puts it back
    // so that one test's market does not leak into the next.
    Market saved = market;

    explicit Board(int count = 6, int split_day = 2) {
        config = league_test_board();
        set_default_market();
        snprintf(market.last_update, DATE_SIZE, "Dec 31 2026");
        // The units the player is given below come out of the available ones, so that
        // units_balance holds from the start.
        market.companies[IGM].available[COMMON] -= HELD_IGM;
        EXPECT_EQ(0, write_stock_data());
        Player p;
        // Clears the whole record, including the bytes after each string's end, so that what is
        // stored is fully determined.
        memset(&p, 0, sizeof p);
        snprintf(p.name, sizeof p.name, "A");
        // Recent enough that the purge on the season's first days keeps this player; agrees_on
        // needs them in the file.
        snprintf(p.last_played, sizeof p.last_played, "Dec 31 2026");
        snprintf(p.last_traded, sizeof p.last_traded, "Dec 31 2026");
        p.cash = 5000;
        p.holdings[IGM].held[COMMON] = HELD_IGM;
        write_players({p});
        days = test_season(1, count, split_day);
        import_log.clear();
    }
    ~Board() { market = saved; }

    // n counts from 1, as days do. A given name replaces the usual one while the content stays day
    // n, which is how the same day arrives twice under different names.
    void deliver(int n, const std::string &name = "") {
        const LeagueDay &d = days[n - 1];
        league_test_deliver(name.empty() ? league_test_name(d.season, d.day) : name,
                            league_test_file(d));
    }

    int import(LeagueImportSummary *summary = nullptr, int budget_ms = -1,
               LeagueDayDecoder decode = nullptr) {
        // The values follow the order of the fields: no first_market, since the constructor
        // already wrote market.dat, then five seconds for the lock, the budget, the decoder, no
        // notice, and keep_line as the report.
        LeagueImportOptions options = {"Jan 01 2027", nullptr, 5000,     budget_ms,
                                       decode,        nullptr, keep_line};
        LeagueImportSummary own;
        // league_import fills the summary in every case, so a caller that wants none still needs a
        // place for it.
        return league_import(&config, &options, summary ? summary : &own);
    }

    // The last applied day per market.lgd; 0 for none.
    int applied_day() {
        // A state that is missing or cannot be read comes out as 0 too, so after a day has been
        // applied a damaged market.lgd shows up as a fall back to day 0.
        LeagueState state;
        unsigned char bytes[LEAGUE_STATE_SIZE];
        return league_state_read(&state, bytes) == LEAGUE_STATE_OK ? state.day : 0;
    }

    // market.dat, market.lgd and market.plr agree on day d: its prices and date, the split
    // once, units in balance.
    ::testing::AssertionResult agrees_on(int d) {
        Market m = stored_market();
        std::vector<Player> players = read_players();
        if (applied_day() != d)
            return ::testing::AssertionFailure() << "market.lgd names day " << applied_day();
        // Day 0 stands for the board before any import, with the date the constructor wrote; it
        // has no entry in days, so the price check below is skipped for it.
        const char *date = d == 0 ? "Dec 31 2026" : days[d - 1].date;
        if (strncmp(m.last_update, date, DATE_SIZE) != 0)
            return ::testing::AssertionFailure() << "market.dat dated " << m.last_update;
        if (d > 0 &&
            m.companies[IGM].price[COMMON][0] != days[d - 1].market.companies[IGM].price[COMMON][0])
            return ::testing::AssertionFailure() << "IGM's price is not day " << d << "'s";
        if (players.empty())
            return ::testing::AssertionFailure() << "no players";
        // The holder was written first, so this relies on the rewrite keeping the players' order.
        int32_t held = players[0].holdings[IGM].held[COMMON];
        // Fits a season that splits on day 2, the constructor's default; a Board with another
        // split_day needs another rule here. On day 3, 1000 would mean a split lost and 4000 one
        // applied twice.
        int32_t expected = d >= 2 ? 2 * HELD_IGM : HELD_IGM;
        if (held != expected)
            return ::testing::AssertionFailure() << "IGM held " << held << ", not " << expected;
        return units_balance(m, players);
    }
};

// A "newer program": reads format version 2 as this one reads version 1.
int decode_version_two(const unsigned char *bytes, size_t size, const LeaguePublicKey *key,
                       const char *league, LeagueDay *day) {
    std::vector<unsigned char> copy(bytes, bytes + size);
    // The size is tested first, so byte 8, where version_two puts the version, is not read from a
    // shorter file. Files of other sizes or versions go to the ordinary decoder unchanged.
    if (size == LEAGUE_DAY_FILE_SIZE && copy[8] == 2) {
        copy[8] = 1;
        // Changing the version byte leaves the old signature not matching, so the copy is signed
        // again before league_day_decode checks it. The caller's bytes stay untouched.
        league_day_sign(copy.data(), &test_coordinator().secret_key);
    }
    return league_day_decode(copy.data(), copy.size(), key, league, day);
}

std::vector<unsigned char> version_two(const LeagueDay &d) {
    std::vector<unsigned char> bytes(LEAGUE_DAY_FILE_SIZE);
    league_day_pack(&d, bytes.data());
    // Must come after the packing, which writes the whole file, and before the signing, so that
    // the signature fits the changed bytes and the version is all that sets this file apart.
    bytes[8] = 2;
    EXPECT_EQ(LEAGUE_DAY_OK, league_day_sign(bytes.data(), &test_coordinator().secret_key));
    return bytes;
}

}   // namespace

TEST(LeagueImport, AppliesDaysInOrderAndEachOnceHoweverTheyArrive) {
    Board b;
    // Five files for three days, the latest first: the importer has to order them by their content
    // and drop one copy each of days 1 and 2, whichever it meets second.
    b.deliver(3);
    b.deliver(1);
    b.deliver(2);
    b.deliver(2, "TEST_LEAGUE-ALPHA-S1-D2.VLD");   // a mailer's upper-cased copy
    b.deliver(1, "other-beta-s1-d1.vld");
    LeagueImportSummary s;
    ASSERT_EQ(LEAGUE_IMPORT_OK, b.import(&s));
    EXPECT_TRUE(b.agrees_on(3));
    EXPECT_EQ(3, s.applied);
    EXPECT_EQ(2, s.duplicates);
    EXPECT_TRUE(names_in("inbox").empty());
    EXPECT_EQ(3u, names_in(LEAGUE_DAYS_DIR).size());
    EXPECT_EQ("applied day 1 of season 1 (Jan 01 2027) from " + league_test_name(1, 1),
              import_log.at(0));
    // Three lines for five files: the two duplicates are counted in the summary but not reported.
    EXPECT_EQ(3u, import_log.size()) << all_lines();

    b.deliver(2);   // delivered again a day later: dropped without a word
    import_log.clear();
    ASSERT_EQ(LEAGUE_IMPORT_OK, b.import(&s));
    EXPECT_EQ(1, s.duplicates);
    EXPECT_TRUE(import_log.empty()) << all_lines();
    EXPECT_TRUE(b.agrees_on(3));
}

TEST(LeagueImport, SortsEveryHostileFileOut) {
    LeagueKeys stranger;
    const struct {
        const char *what;
        std::function<void(Board &)> deliver;
        const char *folder;   // where the file ends: "bad", "refused", "held", "inbox", "" gone
        const char *line;     // the report's start; "" none
    } cases[] = {
        {"signed by another key",
         [&](Board &b) {
             league_test_deliver(league_test_name(1, 2),
                                 league_test_file(b.days[1], stranger.secret_key));
         },
         "bad", "bad test_league-alpha-s1-d2.vld: not signed by the coordinator's key"},
        {"a bit flipped",
         [](Board &b) {
             std::vector<unsigned char> f = league_test_file(b.days[1]);
             // The length stays right, so the file gets as far as the signature check; the case
             // after this one loses a byte and is reported as damaged instead.
             f[4000] ^= 0x10;
             league_test_deliver(league_test_name(1, 2), f);
         },
         "bad", "bad test_league-alpha-s1-d2.vld: not signed"},
        {"cut short",
         [](Board &b) {
             std::vector<unsigned char> f = league_test_file(b.days[1]);
             f.resize(f.size() - 1);
             league_test_deliver(league_test_name(1, 2), f);
         },
         "bad", "bad test_league-alpha-s1-d2.vld: damaged"},
        {"a name that says another day",
         [](Board &b) { league_test_deliver(league_test_name(1, 3), league_test_file(b.days[1])); },
         "bad", "bad test_league-alpha-s1-d3.vld: its name says day 3 of season 1, it holds day 2"},
        {"larger than 64 KiB",
         [](Board &) {
             // 64 KiB is 65536 bytes, so 70000 is over the limit whatever the content.
             league_test_deliver(league_test_name(1, 2), std::vector<unsigned char>(70000, 1));
         },
         "bad", "bad test_league-alpha-s1-d2.vld: larger than 64 KiB"},
        {"a symbolic link",
         [](Board &b) {
             put_file("elsewhere", league_test_file(b.days[1]));
             // A link's target is resolved from the link's own folder, so ../elsewhere leads from
             // inbox/ back to the game directory. It points at a sound day 2, so the file's type
             // alone decides.
             ASSERT_EQ(0, symlink("../elsewhere", ("inbox/" + league_test_name(1, 2)).c_str()));
         },
         "bad", "bad test_league-alpha-s1-d2.vld: not a regular file"},
        {"another league",
         [](Board &) {
             league_test_deliver(league_test_name(1, 2),
                                 league_test_file(league_test_day(1, 2, 0, "Other League")));
         },
         "refused", "refused test_league-alpha-s1-d2.vld: another league"},
        {"an older season",
         [](Board &b) {
             LeagueDay next = league_test_day(2, 1);
             next.market.companies[IGM] = b.days[0].market.companies[IGM];
             league_test_deliver(league_test_name(2, 1), league_test_file(next));
             // This case moves the board to season 2 itself, before the file under test is
             // delivered. The log is then cleared, so that the refusal is the one line the loop
             // finds.
             ASSERT_EQ(LEAGUE_IMPORT_OK, b.import());
             import_log.clear();
             league_test_deliver(league_test_name(1, 2), league_test_file(b.days[1]));
         },
         "refused", "refused test_league-alpha-s1-d2.vld: an older season (1)"},
        {"a date not after the last day's",
         [](Board &b) {
             LeagueDay d = b.days[1];
             // The date goes into both the day and its market so that the two agree and the
             // repeated date is the one thing wrong.
             memcpy(d.date, b.days[0].date, DATE_SIZE);
             memcpy(d.market.last_update, d.date, DATE_SIZE);
             league_test_deliver(league_test_name(1, 2), league_test_file(d));
         },
         "refused", "refused test_league-alpha-s1-d2.vld: dated Jan 01 2027, not after"},
        {"a sequence not above the last day's",
         [](Board &b) {
             LeagueDay d = b.days[1];
             // Day and date still follow on from day 1, so the sequence alone causes the refusal.
             d.sequence = 1;
             league_test_deliver(league_test_name(1, 2), league_test_file(d));
         },
         "refused", "refused test_league-alpha-s1-d2.vld: sequence 1 is not above"},
        {"a newer format version",
         [](Board &b) { league_test_deliver(league_test_name(1, 2), version_two(b.days[1])); },
         "held", "held test_league-alpha-s1-d2.vld: format version 2"},
        {"a gap", [](Board &b) { b.deliver(3); }, "inbox", "waiting for day 2 of season 1"},
        {"a duplicate", [](Board &b) { b.deliver(1); }, "", ""},
        {"not a day file's name",
         [](Board &b) { league_test_deliver("notes.txt", league_test_file(b.days[1])); }, "inbox",
         ""},
        {"a hidden name (a mailer's partial file)",
         [](Board &b) {
             league_test_deliver("." + league_test_name(1, 2), league_test_file(b.days[1]));
         },
         "inbox", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own directory and starts from day 1 applied, so the folder counts
        // below concern one file.
        Board b;
        b.deliver(1);
        ASSERT_EQ(LEAGUE_IMPORT_OK, b.import());
        import_log.clear();
        c.deliver(b);
        // An ASSERT inside a lambda returns from the lambda alone, so a failed setup has to be
        // caught here to end the test.
        if (::testing::Test::HasFatalFailure())
            return;
        // Taken after the delivery, not before it, because the older-season case runs an import of
        // its own while delivering.
        int before = b.applied_day();
        std::vector<unsigned char> market_before = file_bytes("market.dat");
        std::vector<unsigned char> players_before = file_bytes("market.plr");
        EXPECT_EQ(LEAGUE_IMPORT_OK, b.import());
        EXPECT_EQ(before, b.applied_day());
        EXPECT_EQ(market_before, file_bytes("market.dat"));
        EXPECT_EQ(players_before, file_bytes("market.plr"));
        // A std::string, so that the comparisons below compare text and not pointers.
        std::string where = c.folder;
        size_t in_place = 0;
        for (const char *folder : {"bad", "refused", "held"}) {
            size_t there = names_in((std::string("league/") + folder).c_str()).size();
            // For "bad" this expects 1 in league/bad and 0 in the other two, with the inbox empty.
            // For "inbox" all three folders are empty, and for "" the file is nowhere.
            EXPECT_EQ(where == folder ? 1u : 0u, there) << folder;
            in_place += there;
        }
        EXPECT_EQ(where == "inbox" ? 1u : 0u, names_in("inbox").size());
        if (c.line[0] == '\0') {
            EXPECT_TRUE(import_log.empty()) << all_lines();
        } else {
            ASSERT_EQ(1u, import_log.size()) << all_lines();
            // Position 0 means the line begins with the expected text; what follows it is left
            // open.
            EXPECT_EQ(0u, import_log[0].find(c.line)) << import_log[0];
        }
    }
}

TEST(LeagueImport, AHeldDayIsAppliedOnceTheProgramReadsItsVersion) {
    Board b;
    b.deliver(1);
    league_test_deliver(league_test_name(1, 2), version_two(b.days[1]));
    LeagueImportSummary s;
    ASSERT_EQ(LEAGUE_IMPORT_OK, b.import(&s));
    EXPECT_EQ(1, s.held);
    // held counts what lies in league/held/ after the import, not what was moved, so it stays 1
    // while no new line is reported.
    ASSERT_EQ(LEAGUE_IMPORT_OK, b.import(&s));   // still held, and not reported again
    EXPECT_EQ(1, s.held);
    EXPECT_EQ(1, std::count_if(import_log.begin(), import_log.end(),
                               [](const std::string &l) { return l.find("held ") == 0; }))
        << all_lines();
    EXPECT_TRUE(b.agrees_on(1));
    // Nothing is delivered again: the file is taken from league/held/ and applied because this
    // decoder can read it.
    ASSERT_EQ(LEAGUE_IMPORT_OK, b.import(&s, -1, decode_version_two));
    EXPECT_EQ(0, s.held);
    EXPECT_TRUE(b.agrees_on(2));
    EXPECT_TRUE(names_in(LEAGUE_HELD_DIR).empty());
}

TEST(LeagueImport, AFileCutAtAnyLengthOrFlippedAnywhereChangesNothing) {
    Board b;
    b.deliver(1);
    ASSERT_EQ(LEAGUE_IMPORT_OK, b.import());
    std::vector<unsigned char> market_before = file_bytes("market.dat");
    std::vector<unsigned char> players_before = file_bytes("market.plr");
    std::vector<unsigned char> whole = league_test_file(b.days[1]);
    // Other boards' tags in the names keep the files apart; the name's board is not checked.
    int delivered = 0;
    auto deliver_bad = [&](const std::vector<unsigned char> &bytes) {
        league_test_deliver("x-t" + std::to_string(delivered++) + "-s1-d2.vld", bytes);
        // Importing every 400 files keeps the inbox small and makes league/bad/ go over its limit
        // again and again, so the removal of the oldest files is exercised too.
        if (delivered % 400 == 0) {
            EXPECT_EQ(LEAGUE_IMPORT_OK, b.import());
        }
    };
    // Runs from the empty file up to one byte short of the whole.
    for (size_t length = 0; length < whole.size(); length++)
        deliver_bad(std::vector<unsigned char>(whole.begin(), whole.begin() + (long)length));
    // Steps of 7 with bit at % 8 go through bits 0, 7, 6, 5 and so on, so all eight bit positions
    // are tried across the file.
    for (size_t at = 0; at < whole.size(); at += 7) {
        std::vector<unsigned char> flipped = whole;
        flipped[at] ^= (unsigned char)(1u << (at % 8));
        deliver_bad(flipped);
    }
    LeagueImportSummary s;
    // Takes in what came after the last full batch. With 8100 bytes there are 8100 cut and 1158
    // flipped files, 9258 in all, so 58 are left for this import.
    ASSERT_EQ(LEAGUE_IMPORT_OK, b.import(&s));
    EXPECT_TRUE(names_in("inbox").empty());
    EXPECT_EQ(market_before, file_bytes("market.dat"));
    EXPECT_EQ(players_before, file_bytes("market.plr"));
    EXPECT_EQ(1, b.applied_day());
    EXPECT_EQ((size_t)LEAGUE_FOLDER_KEEP, names_in(LEAGUE_BAD_DIR).size());
    b.deliver(2);   // the sound file still comes through
    ASSERT_EQ(LEAGUE_IMPORT_OK, b.import());
    EXPECT_TRUE(b.agrees_on(2));
}

TEST(LeagueImport, ATimeBudgetLeavesTheRestForTheNextImport) {
    Board b;
    for (int n = 1; n <= 4; n++)
        b.deliver(n);
    LeagueImportSummary s;
    // A budget of 0 is used up as soon as the lock is held, yet one day is still applied, so even
    // the tightest budget makes progress with each import.
    EXPECT_EQ(LEAGUE_IMPORT_STOPPED, b.import(&s, 0));
    EXPECT_EQ(1, s.applied);
    EXPECT_TRUE(b.agrees_on(1));
    // Without a bound, days 2 to 4 are applied from the files the stopped import left in the
    // inbox.
    EXPECT_EQ(LEAGUE_IMPORT_OK, b.import(&s));
    EXPECT_TRUE(b.agrees_on(4));
}

// Each day applied is one entry of the activity log, naming whom the purge dropped: their
// count and the digest of their stored names, in file order.
TEST(LeagueImport, EachDayAppliedIsLoggedWithThePlayersThePurgeDropped) {
    Board b;
    std::vector<Player> players = read_players();
    for (const char *gone : {"GONE ONE", "GONE TWO"}) {
        Player p = players[0];
        // The digest covers all NAME_SIZE bytes, so those after the string's end must be known as
        // well.
        memset(p.name, 0, sizeof p.name);
        snprintf(p.name, sizeof p.name, "%s", gone);
        snprintf(p.last_played, sizeof p.last_played, "Jan 01 2020");
        // The copied player would otherwise hold 1000 units that were never taken out of the
        // available ones.
        memset(p.holdings, 0, sizeof p.holdings);
        players.push_back(p);
    }
    write_players(players);
    // Chains the names in file order, starting at index 1 because player 0 stays.
    uint64_t names = DIGEST64_START;
    for (size_t i = 1; i < players.size(); i++)
        names = digest64_more(names, (const unsigned char *)players[i].name, NAME_SIZE);
    b.deliver(1);
    b.deliver(2);
    ASSERT_EQ(LEAGUE_IMPORT_OK, b.import());
    int end = 0;
    std::vector<DayEntry> days = logged_days(&end);
    EXPECT_EQ(ACTIVITY_END, end);
    ASSERT_EQ(2u, days.size());
    EXPECT_EQ(1, days[0].day);
    EXPECT_EQ(2, days[0].dropped);
    EXPECT_EQ(names, days[0].names);
    EXPECT_EQ(2, days[1].day);
    EXPECT_EQ(0, days[1].dropped);
    // Both old players went with day 1, so day 2 drops nobody and its digest is the starting
    // value.
    EXPECT_EQ(DIGEST64_START, days[1].names);
    EXPECT_EQ(1u, read_players().size());
}

// A full disk (a file-size limit in a child) at the day's copy (8100 bytes), the journal
// (about 16 KB) or the players' rewrite (a hundred players, about 50 KB): every file stays
// as it was, the day waits in the inbox, and the next import with room applies it.
TEST(LeagueImport, AFullDiskLeavesEverythingAsItWas) {
    // Each limit lets one more step succeed: 0 stops the day's copy, 9000 has room for its 8100
    // bytes but not for the journal, and 20000 has room for the journal but not for the players'
    // rewrite.
    for (rlim_t limit : {(rlim_t)0, (rlim_t)9000, (rlim_t)20000}) {
        SCOPED_TRACE(limit);
        Board b;
        std::vector<Player> players = read_players();
        for (int i = 1; i < 100; i++) {
            Player other = players[0];
            snprintf(other.name, sizeof other.name, "P%d", i);
            memset(other.holdings, 0, sizeof other.holdings);
            players.push_back(other);
        }
        write_players(players);
        b.deliver(1);
        // Applied without a limit, so that there is a state file and a log entry to compare with
        // afterwards.
        ASSERT_EQ(LEAGUE_IMPORT_OK, b.import());
        b.deliver(2);
        std::vector<unsigned char> market_before = file_bytes("market.dat");
        std::vector<unsigned char> players_before = file_bytes("market.plr");
        std::vector<unsigned char> state_before = file_bytes("market.lgd");
        std::vector<unsigned char> log_before = file_bytes(ACTIVITY_LOG_PATH);
        // Leaves no buffered output for the child to inherit and write a second time.
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            // The default action of SIGXFSZ would kill the child at the first write over the
            // limit; ignored, the write fails with an error, as on a full disk.
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit cap = {limit, limit};
            // Set in the child alone, since the parent still has to write files here, including
            // those of the import that succeeds at the end.
            setrlimit(RLIMIT_FSIZE, &cap);
            int rc = b.import();
            bool logged = !import_log.empty() &&
                          import_log.back().find("not applied") != std::string::npos;
            // 0 needs both the result and the report line. Otherwise the code tells what came
            // back: 10 for OK, 11 for BUSY, 13 for NOT_SAVED without the line. _exit runs no
            // destructors, so the child's copy of the Board does not touch the directory the
            // parent is using.
            _exit(rc == LEAGUE_IMPORT_NOT_SAVED && logged ? 0 : 10 - rc);
        }
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(market_before, file_bytes("market.dat"));
        EXPECT_EQ(players_before, file_bytes("market.plr"));
        EXPECT_EQ(state_before, file_bytes("market.lgd"));
        EXPECT_EQ(log_before, file_bytes(ACTIVITY_LOG_PATH));
        EXPECT_FALSE(file_exists("market.tmp"));
        EXPECT_EQ(1u, names_in("inbox").size());
        EXPECT_EQ(1u, names_in(LEAGUE_DAYS_DIR).size());   // only the day applied
        ASSERT_EQ(LEAGUE_IMPORT_OK, b.import());
        EXPECT_TRUE(b.agrees_on(2));
    }
}

// Imports killed at random instants, a hundred and more times, while the season's days
// arrive again and again: every day is applied whole or not at all, never twice, in order.
TEST(LeagueImport, AnImportKilledAtAnyInstantAppliesEachDayWhollyOnce) {
    const int DAYS = 20;
    // A fixed seed repeats the same delays on each run; where in the import a kill lands still
    // depends on the machine.
    std::mt19937 random(20270102u);
    int kills = 0, rounds = 0;
    while (kills < 120 && rounds < 2000) {
        Board b(DAYS, 2);
        while (kills < 120 && b.applied_day() < DAYS) {
            rounds++;
            int applied = b.applied_day();
            // Delivers all days not yet applied again in each round, whatever the killed import
            // left in the inbox, so that the next one always has work.
            for (int n = applied + 1; n <= DAYS; n++)
                b.deliver(n);
            if (applied > 0)
                b.deliver(applied);   // a duplicate too
            fflush(nullptr);
            pid_t pid = fork();
            if (pid == 0) {
                b.import();
                _exit(0);
            }
            // Up to 4 ms, so that kills fall anywhere from before the lock is taken to after
            // several days have been applied.
            usleep((useconds_t)(random() % 4000));
            kill(pid, SIGKILL);
            int status = 0;
            ASSERT_EQ(pid, waitpid(pid, &status, 0));
            // A child that finished before the signal exited normally and is not counted.
            kills += WIFSIGNALED(status) ? 1 : 0;
            // Whoever takes the lock next finishes a change the killed copy left.
            DataLock lock;
            data_lock_init(&lock);
            // Needed before the checks below: until the change is finished, the market, state and
            // player files may stand at different days.
            ASSERT_EQ(DATA_LOCK_OK, data_lock_take(&lock, DATA_EXCLUSIVE, 5000));
            data_lock_release(&lock);
            // Equal is allowed, since a kill may come before any day was applied; falling back is
            // not.
            ASSERT_GE(b.applied_day(), applied);
            ASSERT_TRUE(b.agrees_on(b.applied_day())) << "round " << rounds;
        }
        // The 120th kill may come in the middle of a season, so the remaining days are delivered
        // and one undisturbed import completes it.
        for (int n = b.applied_day() + 1; n <= DAYS; n++)
            b.deliver(n);
        ASSERT_EQ(LEAGUE_IMPORT_OK, b.import());
        EXPECT_TRUE(b.agrees_on(DAYS));
        // Each day in the log once, in order, whatever the kills did.
        int end = 0;
        std::vector<DayEntry> logged = logged_days(&end);
        EXPECT_EQ(ACTIVITY_END, end);
        // A day applied twice would make more than 20 entries and a lost one fewer; the loop below
        // then checks their order.
        ASSERT_EQ((size_t)DAYS, logged.size());
        for (int n = 1; n <= DAYS; n++)
            EXPECT_EQ(n, logged[n - 1].day);
    }
    EXPECT_GE(kills, 120);
    RecordProperty("kills", kills);
}
