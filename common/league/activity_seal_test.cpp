// The seal: each day a board leaves is sealed into a signed activity file that chains on the
// one before it, holds the players and counts as they were just before the day, and reaches
// the outbox whole once the day is applied; a full disk at the seal leaves the day unapplied,
// and the real `marketctl league import` killed at any instant never loses or doubles an
// entry nor leaves a partial file under its name in the outbox.
#include "common/league/activity_seal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/data_lock.h"
#include "common/journal.h"
#include "common/league/activity_file.h"
#include "common/league/activity_log.h"
#include "common/league/league_import.h"
#include "common/league/league_state.h"
#include "common/league/league_test_support.h"
#include "common/player_block.h"

namespace {

const LeagueKeys &board_keys() {
    static LeagueKeys keys;
    return keys;
}

std::vector<std::string> import_lines;

void keep_line(const char *line) {
    import_lines.push_back(line);
}

std::string all_lines() {
    std::string all;
    for (const std::string &l : import_lines)
        all += l + "\n";
    return all;
}

std::vector<std::string> names_in(const char *dir, bool hidden = false) {
    std::vector<std::string> names;
    DIR *d = opendir(dir);
    if (d == nullptr)
        return names;
    while (struct dirent *e = readdir(d))
        if (e->d_name[0] != '.' ||
            (hidden && strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0))
            names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// A board in the test league that seals: its key, an outbox, players on the built-in market
// of Dec 31 2026.
struct SealingBoard {
    ScopedWorkDir dir;
    LeagueConfig config;
    Market saved = market;

    explicit SealingBoard(int players = 3, bool sealing = true) {
        league_test_board();
        if (sealing) {
            EXPECT_EQ(LEAGUE_KEY_OK,
                      league_write_secret_key("board.key", &board_keys().secret_key, "board"));
            EXPECT_EQ(0, mkdir("outbox", 0700));
            std::vector<unsigned char> text = file_bytes("league.cfg");
            const std::string more = "key board.key\noutbox outbox\n";
            text.insert(text.end(), more.begin(), more.end());
            put_file("league.cfg", text);
        }
        char error[LEAGUE_CONFIG_ERROR_SIZE];
        EXPECT_EQ(LEAGUE_CONFIG_OK, league_config_read(&config, error)) << error;
        set_default_market();
        snprintf(market.last_update, DATE_SIZE, "Dec 31 2026");
        std::vector<Player> records;
        for (int i = 0; i < players; i++) {
            Player p;
            memset(&p, 0, sizeof p);
            snprintf(p.name, sizeof p.name, "PLAYER %d", i);
            snprintf(p.last_played, sizeof p.last_played, "Dec 31 2026");
            p.cash = 5000 + i;
            p.holdings[1].held[COMMON] = 10;
            market.companies[1].available[COMMON] -= 10;
            records.push_back(p);
        }
        EXPECT_EQ(0, write_stock_data());
        write_players(records);
        import_lines.clear();
    }
    ~SealingBoard() { market = saved; }

    void deliver(int n) {
        LeagueDay d = league_test_day(1, n);
        league_test_deliver(league_test_name(1, n), league_test_file(d));
    }

    int import() {
        LeagueImportOptions options = {"Jan 01 2027", nullptr, 5000,     -1,
                                       nullptr,       nullptr, keep_line};
        LeagueImportSummary summary;
        return league_import(&config, &options, &summary);
    }
};

// Entries as a session's save adds them, with the lock held: one per name.
void append_entries(const std::vector<std::string> &names) {
    DataLock lock;
    data_lock_init(&lock);
    ASSERT_EQ(DATA_LOCK_OK, data_lock_take(&lock, DATA_EXCLUSIVE, 5000));
    static ActivityAppend append;
    ASSERT_EQ(1, activity_append_begin(&append));
    for (const std::string &name : names) {
        ActivityEntry e;
        activity_entry_begin(&e, ACTIVITY_SESSION_END);
        snprintf(e.name, sizeof e.name, "%s", name.c_str());
        ASSERT_EQ(0, activity_append_add(&append, &e));
    }
    JournalChange change;
    journal_change_init(&change);
    activity_append_to(&append, &change);
    ASSERT_EQ(JOURNAL_DONE, journal_commit(&change));
    data_lock_release(&lock);
}

ActivityFile decoded(const std::string &path) {
    std::vector<unsigned char> bytes = file_bytes(path.c_str());
    ActivityFile f;
    EXPECT_EQ(ACTIVITY_FILE_OK,
              activity_file_decode(bytes.data(), bytes.size(), &board_keys().public_key,
                                   TEST_LEAGUE, TEST_TAG, &f))
        << path;
    return f;
}

std::string activity_name(int day) {
    char name[LEAGUE_DAY_NAME_SIZE];
    league_activity_file_name(TEST_LEAGUE, TEST_TAG, 1, day, name);
    return name;
}

std::vector<std::string> activity_names(int from, int to) {
    std::vector<std::string> names;
    for (int d = from; d <= to; d++)
        names.push_back(activity_name(d));
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::vector<unsigned char>> log_slots() {
    std::vector<unsigned char> bytes = file_bytes(ACTIVITY_LOG_PATH);
    std::vector<std::vector<unsigned char>> slots;
    for (size_t at = ACTIVITY_SLOT_SIZE; at + ACTIVITY_SLOT_SIZE <= bytes.size();
         at += ACTIVITY_SLOT_SIZE)
        slots.emplace_back(bytes.begin() + (long)at, bytes.begin() + (long)at + ACTIVITY_SLOT_SIZE);
    return slots;
}

// The files, in day order, chain from serial 1 without a gap, and their entries are the
// log's, byte for byte, from its first: none lost, none twice.
::testing::AssertionResult chain_is_the_log(const std::vector<ActivityFile> &files) {
    std::vector<std::vector<unsigned char>> slots = log_slots();
    int64_t next = 1;
    for (const ActivityFile &f : files) {
        if (f.first_serial != next)
            return ::testing::AssertionFailure()
                   << "day " << f.day << " begins at serial " << f.first_serial << ", not " << next;
        for (const ActivityEntry &e : f.entries) {
            std::vector<unsigned char> slot(ACTIVITY_SLOT_SIZE);
            activity_entry_encode(&e, slot.data());
            if (e.serial > (int64_t)slots.size() || slots[(size_t)e.serial - 1] != slot)
                return ::testing::AssertionFailure()
                       << "serial " << e.serial << " is not the log's";
        }
        next += (int64_t)f.entries.size();
    }
    return ::testing::AssertionSuccess();
}

// The outbox's files under their own names, decoded, in day order.
std::vector<ActivityFile> outbox_files() {
    std::vector<ActivityFile> files;
    for (const std::string &name : names_in("outbox"))
        files.push_back(decoded("outbox/" + name));
    std::sort(files.begin(), files.end(), [](const ActivityFile &x, const ActivityFile &y) {
        return x.season < y.season || (x.season == y.season && x.day < y.day);
    });
    return files;
}

}   // namespace

TEST(ActivitySeal, EachDayLeftIsSealedOnTheOneBeforeAndSentOnceApplied) {
    SealingBoard b;
    std::vector<ActivityFile> files;
    int applied = 0;
    for (int n = 1; n <= 4; n++) {
        SCOPED_TRACE("day " + std::to_string(n));
        if (n > 1)
            append_entries(std::vector<std::string>((size_t)n - 1, "PLAYER " + std::to_string(n)));
        std::vector<Player> players_before = read_players();
        LeagueState state_before;
        unsigned char state_bytes[LEAGUE_STATE_SIZE];
        bool had_state = league_state_read(&state_before, state_bytes) == LEAGUE_STATE_OK;
        ASSERT_EQ(n > 1, had_state);
        Market market_before = stored_market();
        b.deliver(n);
        import_lines.clear();
        ASSERT_EQ(LEAGUE_IMPORT_OK, b.import()) << all_lines();
        applied = n;
        // The day left is sealed, final at once, and sent: in the outbox and in sent/, never
        // left in league/sealed/.
        EXPECT_EQ(activity_names(0, applied - 1), names_in("outbox", true)) << all_lines();
        EXPECT_EQ(activity_names(0, applied - 1), names_in(ACTIVITY_SENT_DIR));
        EXPECT_EQ(std::vector<std::string>{"sent"}, names_in(ACTIVITY_SEALED_DIR));
        std::string name = activity_name(n - 1);
        EXPECT_EQ(file_bytes(("outbox/" + name).c_str()),
                  file_bytes((std::string(ACTIVITY_SENT_DIR) + "/" + name).c_str()));
        // The mailer reads the outbox as a user of its own, as it reads the coordinator's.
        struct stat status;
        ASSERT_EQ(0, stat(("outbox/" + name).c_str(), &status));
        const mode_t mask = umask(0);
        umask(mask);
        EXPECT_EQ(0644 & ~mask, status.st_mode & 0777);
        ActivityFile f = decoded("outbox/" + name);
        EXPECT_EQ(1, f.season);
        EXPECT_EQ(n - 1, f.day);
        EXPECT_EQ(n == 1 ? ACTIVITY_FILE_BASELINE : 0, f.flags);
        EXPECT_EQ(n - 1, f.sequence);   // the test days' sequence is their number
        EXPECT_STREQ(n == 1 ? "Dec 31 2026" : state_before.date, f.date);
        ASSERT_EQ(players_before.size(), f.records.size());
        for (size_t i = 0; i < f.records.size(); i++)
            EXPECT_EQ(activity_record_digest(&players_before[i]),
                      activity_record_digest(&f.records[i]));
        for (int c = 0; c < COMPANY_COUNT; c++)
            for (int k = 0; k < KIND_COUNT; k++)
                EXPECT_EQ(market_before.companies[c].available[k], f.available[c][k]);
        const std::string sealed_line =
            n == 1 ? "sealed the baseline before day 1 of season 1 (0 entries, 3 players)"
                   : "sealed day " + std::to_string(n - 1) + " of season 1 (" +
                         std::to_string(f.entries.size()) + " entries, 3 players)";
        EXPECT_NE(std::string::npos, all_lines().find(sealed_line + "\n")) << all_lines();
        EXPECT_NE(std::string::npos, all_lines().find("sent " + name + "\n")) << all_lines();
        files.push_back(f);
    }
    // A day's entries: the sessions' of that day, then the day's own entry.
    EXPECT_EQ(0u, files[0].entries.size());
    EXPECT_EQ(2u, files[1].entries.size());   // day 1's entry, one session
    EXPECT_EQ(ACTIVITY_DAY, files[1].entries[0].type);
    EXPECT_EQ(4u, files[3].entries.size());
    EXPECT_TRUE(chain_is_the_log(files));
    EXPECT_TRUE(chain_is_the_log(outbox_files()));

    // An import with nothing new seals and sends nothing more.
    import_lines.clear();
    ASSERT_EQ(LEAGUE_IMPORT_OK, b.import());
    EXPECT_EQ("", all_lines());
    EXPECT_EQ(activity_names(0, 3), names_in("outbox", true));

    // A final file not marked sent (a copy killed before the mail went, the outbox emptied
    // by the mailer) goes out with the next import, whatever else it finds.
    const std::string day2 = activity_name(2);
    ASSERT_EQ(0, unlink(("outbox/" + day2).c_str()));
    ASSERT_EQ(0, rename((std::string(ACTIVITY_SENT_DIR) + "/" + day2).c_str(),
                        (std::string(ACTIVITY_SEALED_DIR) + "/" + day2).c_str()));
    ASSERT_EQ(LEAGUE_IMPORT_OK, b.import());
    EXPECT_EQ("sent " + day2 + "\n", all_lines());
    EXPECT_EQ(activity_names(0, 3), names_in("outbox", true));
    EXPECT_EQ(activity_names(0, 3), names_in(ACTIVITY_SENT_DIR));
}

// Without both a key and an outbox nothing is sealed; with a key that cannot be used the day
// waits, and the line says why.
TEST(ActivitySeal, ABoardWithoutKeyOrOutboxSealsNothingAndAnUnusableKeyHoldsTheDay) {
    {
        SealingBoard b(3, false);
        b.deliver(1);
        ASSERT_EQ(LEAGUE_IMPORT_OK, b.import());
        EXPECT_FALSE(file_exists(ACTIVITY_SEALED_DIR));
        const char *why = nullptr;
        EXPECT_EQ(0, activity_sealing_on(&b.config, &why));
        EXPECT_STREQ("no key and no outbox in league.cfg", why);
    }
    const struct {
        const char *what;
        int (*spoil)();
        const char *line;
    } cases[] = {
        {"a key others may read", [] { return chmod("board.key", 0644); },
         "the board's key board.key may be read by others than its owner"},
        {"no key file", [] { return unlink("board.key"); }, "the board's key board.key is missing"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SealingBoard b;
        ASSERT_EQ(0, c.spoil());
        std::vector<unsigned char> players_before = file_bytes("market.plr");
        b.deliver(1);
        EXPECT_EQ(LEAGUE_IMPORT_NOT_SAVED, b.import());
        EXPECT_NE(std::string::npos,
                  all_lines().find("not applied: day 0 of season 1 could not be sealed: " +
                                   std::string(c.line) + "; nothing changed"))
            << all_lines();
        EXPECT_FALSE(file_exists("market.lgd"));
        EXPECT_EQ(players_before, file_bytes("market.plr"));
        EXPECT_EQ(std::vector<std::string>(), names_in("outbox", true));
    }
}

// A full disk (a file-size limit in a child) while the sealed file is written: the day is not
// applied, no file is left half, and the next import with room seals and applies it.
TEST(ActivitySeal, AFullDiskAtTheSealLeavesTheDayUnapplied) {
    SealingBoard b(100);
    b.deliver(1);
    ASSERT_EQ(LEAGUE_IMPORT_OK, b.import());
    append_entries({"PLAYER 1", "PLAYER 2"});
    b.deliver(2);
    std::vector<unsigned char> market_before = file_bytes("market.dat");
    std::vector<unsigned char> players_before = file_bytes("market.plr");
    std::vector<unsigned char> state_before = file_bytes("market.lgd");
    std::vector<unsigned char> log_before = file_bytes(ACTIVITY_LOG_PATH);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit cap = {30000, 30000};   // the sealed file is about 56 KB
        setrlimit(RLIMIT_FSIZE, &cap);
        int rc = b.import();
        bool said = all_lines().find("not applied: day 1 of season 1 could not be sealed: " +
                                     std::string(ACTIVITY_SEALED_DIR) + "/" + activity_name(1) +
                                     ": File too large; nothing changed") != std::string::npos;
        _exit(rc == LEAGUE_IMPORT_NOT_SAVED && said ? 0 : 10 - rc);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(market_before, file_bytes("market.dat"));
    EXPECT_EQ(players_before, file_bytes("market.plr"));
    EXPECT_EQ(state_before, file_bytes("market.lgd"));
    EXPECT_EQ(log_before, file_bytes(ACTIVITY_LOG_PATH));
    EXPECT_EQ(std::vector<std::string>{"sent"}, names_in(ACTIVITY_SEALED_DIR, true));
    EXPECT_EQ(activity_names(0, 0), names_in("outbox", true));
    EXPECT_EQ(1u, names_in("inbox").size());
    EXPECT_EQ(1u, names_in(LEAGUE_DAYS_DIR).size());

    ASSERT_EQ(LEAGUE_IMPORT_OK, b.import());
    EXPECT_EQ(activity_names(0, 1), names_in("outbox", true));
    EXPECT_TRUE(chain_is_the_log(
        {decoded("outbox/" + activity_name(0)), decoded("outbox/" + activity_name(1))}));
}

// The sysop's real import, SIGKILLed at random instants while days and sessions' entries
// keep coming: after every kill the files sealed so far chain on each other with every entry
// of the log once, and the outbox holds under its own names only whole, signed files.
TEST(ActivitySeal, AnImportKilledAtAnyInstantNeverLosesNorDoublesAnEntry) {
    const int DAYS = 120, KILLS = 60;   // days enough that each import has one to apply
    SealingBoard b(200);
    const std::string program = marketctl_path();
    // How long an unkilled import of one day takes: the kills fall anywhere in it.
    b.deliver(1);
    auto started = std::chrono::steady_clock::now();
    pid_t pid = start_marketctl_import(program);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    long import_us = (long)std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now() - started)
                         .count();
    std::mt19937 random(20270102u);
    int kills = 0, rounds = 0;
    auto applied = [] {
        LeagueState state;
        unsigned char bytes[LEAGUE_STATE_SIZE];
        return league_state_read(&state, bytes) == LEAGUE_STATE_OK ? state.day : 0;
    };
    while (kills < KILLS && rounds < 600) {
        rounds++;
        append_entries(std::vector<std::string>(1 + random() % 3, "PLAYER 7"));
        if (applied() < DAYS)
            b.deliver(applied() + 1);
        fflush(nullptr);
        pid = start_marketctl_import(program);
        usleep((useconds_t)(random() % (import_us + import_us / 4 + 1)));
        kill(pid, SIGKILL);
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        kills += WIFSIGNALED(status) ? 1 : 0;
        // The span follows how long imports take now, on a machine loaded or not: shorter
        // after one that ended before its kill, a little longer after one that did not.
        import_us = WIFSIGNALED(status) ? import_us + import_us / 20 + 1
                                        : std::max(500L, import_us * 3 / 4);
        DataLock lock;   // whoever takes the lock next finishes a change the kill left
        data_lock_init(&lock);
        ASSERT_EQ(DATA_LOCK_OK, data_lock_take(&lock, DATA_EXCLUSIVE, 5000));
        data_lock_release(&lock);

        std::vector<ActivityFile> sent = outbox_files();
        ASSERT_FALSE(::testing::Test::HasFailure()) << "round " << rounds;
        // What is sent is final: days before the one applied, none beyond.
        ASSERT_LE(sent.size(), (size_t)applied()) << "round " << rounds;
        ASSERT_TRUE(chain_is_the_log(sent)) << "round " << rounds;
    }
    EXPECT_GE(kills, KILLS);
    EXPECT_GT(applied(), 5);   // days went in between the kills
    // An import left alone sends every day before the last: all there, chained, and every
    // entry of the log in them up to the last day's own.
    pid = start_marketctl_import(program);
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::vector<ActivityFile> sent = outbox_files();
    ASSERT_EQ((size_t)applied(), sent.size());
    EXPECT_TRUE(chain_is_the_log(sent));
    int64_t in_files = 0, last_day = 0;
    for (const ActivityFile &f : sent)
        in_files += (int64_t)f.entries.size();
    for (const std::vector<unsigned char> &slot : log_slots()) {
        ActivityEntry e;
        ASSERT_EQ(0, activity_entry_decode(slot.data(), &e));
        if (e.type == ACTIVITY_DAY)
            last_day = e.serial;
    }
    EXPECT_EQ(last_day - 1, in_files);
    RecordProperty("kills", kills);
    RecordProperty("rounds", rounds);
    RecordProperty("days", applied());
}
