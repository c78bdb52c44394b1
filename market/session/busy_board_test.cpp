// Many copies of the game on one game directory, as a busy board runs them: real processes
// starting, trading and ending together, a new day beginning under them, and copies killed
// at random instants. Afterwards every unit is accounted for, the day has been applied
// exactly once, and every record is whole and there once.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "common/daily_step.h"
#include "common/data_lock.h"
#include "common/journal.h"
#include "common/os_calls_double.h"
#include "common/wait_clock.h"
#include "door/door_test_io.h"
#include "market/screens/session_state.h"
#include "market/session/player_lookup.h"
#include "market/session/session_end.h"
#include "market/session/session_test_support.h"
#include "market/session/startup.h"
#include "market/trading/net_worth.h"
#include "market/trading/shared_data.h"
#include "market/trading/trading.h"

namespace {

enum { IGM = 0, LST = 1 };

std::string node_name(int i) {
    char name[NAME_SIZE];
    snprintf(name, sizeof name, "NODE CALLER %03d", i);
    return name;
}

Player known_player(const std::string &name, const char *date) {
    Player p = make_player(name.c_str(), 5000);
    memcpy(p.last_played, date, DATE_SIZE);
    p.cash = 100000;
    for (int k = 0; k < COMPANY_COUNT; k++)
        for (int t = 0; t < KIND_COUNT; t++)
            p.holdings[k].last_price[t] = market.companies[k].price[t][0];
    return p;
}

// The market file and the players, with the players' units taken from the market.
void lay_out(const char *date, std::vector<Player> players, Market image) {
    memcpy(image.last_update, date, DATE_SIZE);
    for (const Player &p : players)
        for (int k = 0; k < COMPANY_COUNT; k++)
            for (int t = 0; t < KIND_COUNT; t++)
                image.companies[k].available[t] -=
                    p.holdings[k].held[t] + (t == COMMON ? p.holdings[k].short_shares : 0);
    write_market_file(image);
    write_players(players);
}

::testing::AssertionResult records_whole_and_unique(std::vector<Player> *players) {
    std::string bytes = read_whole_file("market.plr");
    if (bytes.size() % PLAYER_FILE_SIZE != 0)
        return ::testing::AssertionFailure() << "market.plr of " << bytes.size() << " bytes";
    *players = read_players();
    std::set<std::string> names;
    for (const Player &p : *players)
        if (!names.insert(std::string(p.name, strnlen(p.name, NAME_SIZE))).second)
            return ::testing::AssertionFailure() << "two records named " << p.name;
    return ::testing::AssertionSuccess();
}

// One caller's whole visit in this process, as start-up and the session end run it: the
// market (and the day's step when due), the lookup, one trade, booking, scoring, saving.
// Exits 0 when the trade was made as asked and the session saved.
[[noreturn]] void visit(const std::string &name, const char *date, int kind, int company,
                        int32_t quantity) {
    door_test_begin("");
    reset_session_state(name.c_str());
    memcpy(today, date, DATE_SIZE);
    load_market();
    if (find_or_create_player() == LOOKUP_NO_FILE)
        _exit(3);
    starting_cash = player.cash;
    starting_worth = starting_net_worth(&player);
    int32_t done = shared_data_trade(kind, COMMON, company, quantity);
    book_session(&player, today, 0, 0);
    int32_t start = 0, current = 0;
    score_holdings(&player, starting_worth, &start, &current);
    if (shared_data_save() != SHARED_SAVED)
        _exit(2);
    _exit(done == quantity ? 0 : 1);
}

// Starts the visits together: each child waits on the gate until all are forked.
template <typename Visit>
std::vector<int> run_together(int count, Visit body) {
    int gate[2];
    EXPECT_EQ(0, pipe(gate));
    std::vector<pid_t> pids;
    fflush(nullptr);
    for (int i = 0; i < count; i++) {
        pid_t pid = fork();
        if (pid == 0) {
            close(gate[1]);
            char c;
            while (read(gate[0], &c, 1) > 0) {
            }
            body(i);
        }
        pids.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]);   // all go
    std::vector<int> statuses;
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status));
    }
    return statuses;
}

class BusyBoard : public ::testing::Test {
protected:
    void SetUp() override { reset_session_state("NOBODY"); }
    SessionWorkDir dir_;
};

// 32 sessions end at the same moment, half of them new players, behind 3,000 stored
// records: every save is made, every purchase is there once, every unit accounted for.
TEST_F(BusyBoard, ThirtyTwoSessionsEndingTogetherLoseNothing) {
    const char *day = "Mar 05 2005";
    std::vector<Player> players;
    for (int i = 0; i < 3000; i++)
        players.push_back(known_player("STORED " + std::to_string(i), day));
    for (int i = 0; i < 16; i++)
        players.push_back(known_player(node_name(i), day));
    set_default_market();
    lay_out(day, players, market);

    std::vector<int> statuses = run_together(32, [&](int i) {
        visit(node_name(i), day, TRADE_BUY, 1 + i % 3, 1 + i % 5);
    });
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(0, statuses[i]) << node_name(i);

    std::vector<Player> after;
    ASSERT_TRUE(records_whole_and_unique(&after));
    ASSERT_EQ(3000u + 32u, after.size());
    std::map<std::string, const Player *> by_name;
    for (const Player &p : after)
        by_name[p.name] = &p;
    for (int i = 0; i < 32; i++) {
        ASSERT_TRUE(by_name.count(node_name(i))) << node_name(i);
        const Player *p = by_name[node_name(i)];
        EXPECT_EQ(1 + i % 5, p->holdings[1 + i % 3].held[COMMON]) << node_name(i);
        EXPECT_EQ(1, p->calls_today) << node_name(i);
    }
    EXPECT_TRUE(units_balance(stored_market(), after));
}

// The first callers of a new day start together while the day's step rewrites 20,000
// records: the day is applied once (IGM splits once for everyone), every caller plays on
// the new day and keeps its trade.
TEST_F(BusyBoard, CallersStartingDuringTheDailyStepSeeTheNewDayOnce) {
    const char *yesterday = "Mar 04 2005";
    const char *day = "Mar 05 2005";
    set_default_market();
    market.companies[IGM].split_price = 1;   // the day's update splits IGM
    std::vector<Player> players;
    for (int i = 0; i < 20000; i++)
        players.push_back(known_player("STORED " + std::to_string(i), yesterday));
    for (int i = 0; i < 32; i++) {
        players.push_back(known_player(node_name(i), yesterday));
        players.back().holdings[IGM].held[COMMON] = 10;
    }
    lay_out(yesterday, players, market);

    std::vector<int> statuses = run_together(32, [&](int i) {
        visit(node_name(i), day, TRADE_BUY, LST, 2);
    });
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(0, statuses[i]) << node_name(i);

    Market m = stored_market();
    EXPECT_STREQ(day, m.last_update);
    EXPECT_EQ(4000000, m.companies[IGM].total[COMMON]);   // split once
    std::vector<Player> after;
    ASSERT_TRUE(records_whole_and_unique(&after));
    ASSERT_EQ(20032u, after.size());
    for (int i = 0; i < 32; i++) {
        const Player &p = after[20000 + i];
        EXPECT_EQ(node_name(i), p.name);
        EXPECT_EQ(20, p.holdings[IGM].held[COMMON]) << p.name;   // 10 split once
        EXPECT_EQ(1, p.holdings[IGM].split_count) << p.name;
        EXPECT_EQ(2, p.holdings[LST].held[COMMON]) << p.name;
    }
    EXPECT_TRUE(units_balance(m, after));
}

// Another copy's moment on the bulletin's files, drawn out so that every copy meets it:
// market.plr held exclusively (as the day's rewrite does when it renames) for 400 ms, the
// bulletin (as another copy writing it) for 800 ms, when the copy is killed. Returns once
// both are held.
pid_t hold_bulletin_files_a_moment() {
    int ready[2];
    EXPECT_EQ(0, pipe(ready));
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        int players = open("market.plr", O_RDWR);
        int bulletin = open("market.bul", O_RDWR | O_CREAT, 0600);
        long long now = wait_clock_ms();
        if (lock_wait_both(players, 1, now + 1000) != 0 || lock_wait_both(bulletin, 1, now + 1000) != 0)
            _exit(1);
        if (write(ready[1], "y", 1) != 1)
            _exit(2);
        usleep(400 * 1000);
        close(players);
        usleep(400 * 1000);
        raise(SIGKILL);
    }
    close(ready[1]);
    char answer = 'n';
    EXPECT_EQ(1, read(ready[0], &answer, 1));
    close(ready[0]);
    return pid;
}

// 24 sessions end at the same moment, each rewriting the bulletin five times over, while
// another copy holds market.plr and then the bulletin for a moment: every copy waits its
// turn, none gives the bulletin up, and the last one lists the ten richest whole.
TEST_F(BusyBoard, BulletinsOfSessionsEndingTogetherAreNeverGivenUp) {
    const char *day = "Mar 05 2005";
    std::vector<Player> players;
    for (int i = 0; i < 200; i++) {
        players.push_back(known_player("STORED " + std::to_string(i), day));
        players.back().net_worth = 1000 + (i * 7919) % 500;
    }
    lay_out(day, players, market);
    pid_t holder = hold_bulletin_files_a_moment();
    std::vector<int> statuses = run_together(24, [&](int) {
        reset_session_state("NOBODY");
        for (int round = 0; round < 5; round++)
            if (write_top_ten_bulletin() != 0)
                _exit(1);
        _exit(0);
    });
    int held = -1;
    waitpid(holder, &held, 0);
    ASSERT_TRUE(WIFSIGNALED(held) && WTERMSIG(held) == SIGKILL);
    for (int i = 0; i < 24; i++)
        EXPECT_EQ(0, statuses[i]) << "copy " << i;
    EXPECT_EQ("", read_whole_file("market.err"));

    std::stable_sort(players.begin(), players.end(),
                     [](const Player &a, const Player &b) { return a.net_worth > b.net_worth; });
    std::string listed;
    for (int i = 0; i < 10; i++) {
        char line[80];
        snprintf(line, sizeof line, "       %s        %8ld\n", players[i].name,
                 (long)players[i].net_worth);
        listed += line;
    }
    std::string bulletin = read_whole_file("market.bul");
    const std::string rule(65, '-');
    ASSERT_NE(std::string::npos, bulletin.find(rule)) << bulletin;
    EXPECT_EQ(listed, bulletin.substr(bulletin.find(rule) + rule.size() + 1));
}

// --- copies killed at random instants

// A day's move that can be counted afterwards: IGM's common rises by one, and LST splits
// (its issue and available units double, and so does every holding of it).
int counted_update(const char *date, bool move_prices) {
    if (move_prices) {
        market.companies[IGM].price[COMMON][0]++;
        Company *lst = &market.companies[LST];
        lst->split_flag = 1;
        for (int t = 0; t < KIND_COUNT; t++) {
            lst->total[t] *= 2;
            lst->available[t] *= 2;
        }
    }
    memcpy(market.last_update, date, DATE_SIZE);
    return 0;
}

std::string day_text(int day) {
    char text[DATE_SIZE];
    snprintf(text, sizeof text, "Mar %02d 2024", day);
    return text;
}

int current_day() {
    std::string text = read_whole_file("day");
    return text.empty() ? 1 : atoi(text.c_str());
}

// A copy that plays visit after visit until it is killed: the day's step when due, a
// caller's lookup, a few trades (never in LST), the session end. Each line has callers of its
// own (one caller is never on two lines at once).
[[noreturn]] void play_until_killed(int line, int lines, int seed) {
    srand((unsigned)seed);
    door_test_begin("");
    // Each step of a change takes a moment, as on a slow disk, so that kills land between
    // the writes often.
    os_calls_use(&OS_DOUBLE_CALLS);
    os_double.on_step = [](const char *step) {
        if (strncmp(step, "journal", 7) == 0)
            usleep((useconds_t)(rand() % 3000));
    };
    for (;;) {
        std::string date = day_text(current_day());
        reset_session_state(node_name(line + lines * (rand() % 4)).c_str());
        memcpy(today, date.c_str(), DATE_SIZE);
        int step = daily_step_waiting(today, counted_update, previous_update_date, 20000);
        if (step < 0)
            _exit(4);
        market_loaded = 1;
        shared_data_note_market_read();
        shared_data_start();
        if (find_or_create_player() == LOOKUP_NO_FILE)
            _exit(3);
        starting_cash = player.cash;
    starting_worth = starting_net_worth(&player);
        for (int t = rand() % 3; t > 0; t--) {
            int company = 2 + rand() % 2;   // WWI or ALG common
            int kind = rand() % 2 ? TRADE_BUY : TRADE_SELL;
            shared_data_trade(kind, COMMON, company, 1 + rand() % 5);
        }
        book_session(&player, today, 0, 0);
        int32_t start = 0, current = 0;
        score_holdings(&player, starting_worth, &start, &current);
        if (shared_data_save() != SHARED_SAVED)
            _exit(2);
    }
}

TEST_F(BusyBoard, CopiesKilledAtRandomInstantsLeaveEveryUnitAndTheDayExactlyOnce) {
    std::vector<Player> players;
    set_default_market();
    for (int i = 0; i < 12; i++) {
        players.push_back(known_player(node_name(i), "Mar 01 2024"));
        players.back().holdings[LST].held[COMMON] = 10;
    }
    for (int i = 0; i < 400; i++)
        players.push_back(known_player("STORED " + std::to_string(i), "Mar 01 2024"));
    lay_out("Mar 01 2024", players, market);
    write_whole_file("day", "1");

    const int copies = 6, kills = 300;
    std::vector<pid_t> pids(copies, -1);
    fflush(nullptr);
    auto start_copy = [&](int slot, int seed) {
        pid_t pid = fork();
        if (pid == 0)
            play_until_killed(slot, copies, seed);
        pids[slot] = pid;
    };
    for (int i = 0; i < copies; i++)
        start_copy(i, 1000 + i);
    srand(20241222);
    int early_exits = 0;
    for (int k = 0; k < kills; k++) {
        usleep((useconds_t)(500 + rand() % 15000));
        int slot = rand() % copies;
        kill(pids[slot], SIGKILL);
        int status = 0;
        waitpid(pids[slot], &status, 0);
        if (!WIFSIGNALED(status)) {
            early_exits++;
            ADD_FAILURE() << "a copy ended by itself with status " << WEXITSTATUS(status);
        }
        if (k % 30 == 29 && current_day() < 9)
            write_whole_file("day", std::to_string(current_day() + 1));
        start_copy(slot, 2000 + k);
    }
    for (pid_t pid : pids) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    ASSERT_EQ(0, early_exits);

    // The next copy to start finishes whatever was left half done.
    DataLock lock;
    data_lock_init(&lock);
    ASSERT_EQ(DATA_LOCK_OK, data_lock_take(&lock, DATA_SHARED, 5000));
    data_lock_release(&lock);
    EXPECT_EQ(0, journal_pending());

    Market m = stored_market();
    std::vector<Player> after;
    ASSERT_TRUE(records_whole_and_unique(&after));
    EXPECT_TRUE(units_balance(m, after));
    const int steps = m.companies[IGM].price[COMMON][0] - 145;
    EXPECT_GT(steps, 3);
    EXPECT_EQ(1000000LL << steps, m.companies[LST].total[COMMON]);
    for (const Player &p : after) {
        bool original = std::string(p.name).rfind("NODE CALLER", 0) == 0 &&
                        atoi(p.name + 12) < 12;
        if (original) {
            EXPECT_EQ(10LL << steps, p.holdings[LST].held[COMMON]) << p.name;
        } else if (std::string(p.name).rfind("STORED", 0) == 0) {
            EXPECT_EQ(0, p.holdings[LST].held[COMMON]) << p.name;
        }
    }
}

}  // namespace
