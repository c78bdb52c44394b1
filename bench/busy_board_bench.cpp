// Busy-board figures: many copies of the game on one game directory of 100,000 players.
//
//   session ends   16 callers end their sessions at the same moment (the save of market.dat
//                  and the caller's record, then the top-ten ranking of every record and the
//                  bulletin), against the same 16 session ends one after another. Printed:
//                  the wall time of the 16 together over the sum of the 16 alone (goal at
//                  most 1.5), and the saves lost (goal 0).
//   new day        64 callers start together on a new day (the first of them runs the daily
//                  step over the 100,000 records, the others wait for it), against one caller
//                  alone on a new day. Printed: the slowest of the 64 from its start to its
//                  main screen (the market read, the step, the caller's record found) over
//                  the one alone (goal at most 2), and the saves lost at their session ends.
// Every caller is a process of its own running the game's start-up and session-end code on
// the real files, with the in-memory door session in place of a caller's terminal. Each
// figure is the median of several rounds, the two runs of a round taken one after the other.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/bench_game.h"
#include "bench/bench_support.h"
#include "common/default_market.h"
#include "common/market_file.h"
#include "common/player_block.h"
#include "common/records.h"
#include "common/wait_clock.h"
#include "door/door_test_io.h"
#include "market/screens/session_state.h"
#include "market/session/config.h"
#include "market/session/player_lookup.h"
#include "market/session/session_end.h"
#include "market/session/startup.h"
#include "market/trading/net_worth.h"
#include "market/trading/shared_data.h"
#include "market/trading/trading.h"

namespace {

const int PLAYERS = 100000;
const int ROUNDS = 3;

// market.dat dated `market_date` and PLAYERS players seen on `seen`.
bool lay_out_game(const std::string &market_date, const std::string &seen) {
    return bench_lay_out_game(market_date, seen, PLAYERS);
}

}   // namespace

// Timings the children leave for the parent, in shared memory.
struct Shared {
    int64_t started_ms[64];
    int64_t market_ms[64];
    int64_t main_screen_ms[64];
    int64_t ended_ms[64];
};

namespace {

Shared *shared;

void begin_session(const char *name, const std::string &today_date) {
    door_test_begin("");
    set_default_config();
    memset(caller_name, 0, sizeof caller_name);
    snprintf(caller_name, NAME_SIZE, "%s", name);
    memcpy(today, today_date.c_str(), DATE_SIZE);
    memset(&player, 0, sizeof player);
    player_position = 0;
    market_loaded = 0;
    player_loaded = 0;
}

// Start-up as far as the main screen: the market (with the day's step when due) and the
// caller's record. Exits 3 when the record could not be had.
void start_up(int slot) {
    shared->started_ms[slot] = wait_clock_ms();
    load_market();
    shared->market_ms[slot] = wait_clock_ms();
    if (find_or_create_player() == LOOKUP_NO_FILE)
        _exit(3);
    starting_cash = player.cash;
    starting_worth = starting_net_worth(&player);
    shared->main_screen_ms[slot] = wait_clock_ms();
}

// The session end: booking, scoring, the save and the top-ten bulletin. Exits 0 when saved.
[[noreturn]] void end_up(int slot) {
    book_session(&player, today, 0, 0);
    int32_t start = 0, current = 0;
    score_holdings(&player, starting_worth, &start, &current);
    int saved = shared_data_save();
    write_top_ten_bulletin();
    shared->ended_ms[slot] = wait_clock_ms();
    _exit(saved == SHARED_SAVED ? 0 : 1);
}

// Forks `count` callers; each runs `before` on its own, waits at the gate, then runs `after`.
// With together false the gate opens for one caller at a time. Returns the lost saves.
template <typename Before, typename After>
int run_callers(int count, bool together, Before before, After after) {
    int ready[2], gate[2];
    if (pipe(ready) != 0 || pipe(gate) != 0)
        return count;
    std::vector<pid_t> pids;
    fflush(nullptr);
    int lost = 0;
    for (int i = 0; i < count; i++) {
        pid_t pid = fork();
        if (pid == 0) {
            close(ready[0]);
            close(gate[1]);
            before(i);
            char c = 'r';
            if (write(ready[1], &c, 1) != 1)
                _exit(5);
            if (read(gate[0], &c, 1) != 1)
                _exit(6);
            after(i);
            _exit(0);
        }
        pids.push_back(pid);
        if (!together) {
            char c;
            if (read(ready[0], &c, 1) != 1 || write(gate[1], "g", 1) != 1)
                lost++;
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                lost++;
        }
    }
    if (together) {
        for (int i = 0; i < count; i++) {
            char c;
            if (read(ready[0], &c, 1) != 1)
                lost++;
        }
        std::string go((size_t)count, 'g');
        if (write(gate[1], go.data(), go.size()) != (ssize_t)go.size())
            lost++;
        for (pid_t pid : pids) {
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                lost++;
        }
    }
    close(ready[0]);
    close(ready[1]);
    close(gate[0]);
    close(gate[1]);
    return lost;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void session_ends(const std::string &day) {
    const int count = 16;
    std::vector<double> ratios;
    int lost = 0;
    for (int round = 0; round < ROUNDS; round++) {
        if (!lay_out_game(day, day)) {
            printf("session ends: cannot lay out the game\n");
            return;
        }
        auto before = [&](int i) {
            char name[NAME_SIZE];
            player_name(name, PLAYERS - 1 - i * 37);   // records near the end of the file
            begin_session(name, day);
            start_up(i);
            player.cash -= 1;   // a change to save
        };
        auto after = [&](int i) {
            shared->started_ms[i] = wait_clock_ms();
            end_up(i);
        };
        lost += run_callers(count, false, before, after);
        double alone = 0;
        for (int i = 0; i < count; i++)
            alone += (double)(shared->ended_ms[i] - shared->started_ms[i]);
        lost += run_callers(count, true, before, after);
        int64_t first = INT64_MAX, last = 0;
        for (int i = 0; i < count; i++) {
            first = std::min(first, shared->started_ms[i]);
            last = std::max(last, shared->ended_ms[i]);
        }
        ratios.push_back((double)(last - first) / (alone > 0 ? alone : 1));
        printf("session ends, round %d: 16 alone %.0f ms in all, 16 together %lld ms\n", round + 1,
               alone, (long long)(last - first));
    }
    printf("16 session ends together / 16 alone, 100,000 players: %.2fx (goal <= 1.5x); "
           "saves lost: %d (goal 0)\n", median(ratios), lost);
}

void new_day(const std::string &yesterday, const std::string &day) {
    const int count = 64;
    std::vector<double> ratios;
    int lost = 0;
    for (int round = 0; round < ROUNDS; round++) {
        auto before = [&](int i) {
            char name[NAME_SIZE];
            player_name(name, (i * 1543) % PLAYERS);
            begin_session(name, day);
        };
        auto after = [&](int i) {
            start_up(i);
            player.cash -= 1;
            end_up(i);
        };
        if (!lay_out_game(yesterday, yesterday))
            return;
        lost += run_callers(1, true, before, after);
        double alone = (double)(shared->main_screen_ms[0] - shared->started_ms[0]);
        if (!lay_out_game(yesterday, yesterday))
            return;
        lost += run_callers(count, true, before, after);
        int64_t slowest = 0, market_last = 0, lookup_longest = 0;
        for (int i = 0; i < count; i++) {
            slowest = std::max(slowest, shared->main_screen_ms[i] - shared->started_ms[i]);
            market_last = std::max(market_last, shared->market_ms[i] - shared->started_ms[i]);
            lookup_longest = std::max(lookup_longest, shared->main_screen_ms[i] - shared->market_ms[i]);
        }
        ratios.push_back((double)slowest / (alone > 0 ? alone : 1));
        printf("new day, round %d: one caller alone %.0f ms to the main screen, slowest of 64 %lld ms\n"
               "  (the last of the 64 had the market after %lld ms; the longest lookup took %lld ms)\n",
               round + 1, alone, (long long)slowest, (long long)market_last, (long long)lookup_longest);
    }
    printf("64 callers on a new day, slowest to the main screen / one alone, 100,000 players: "
           "%.2fx (goal <= 2x); saves lost: %d (goal 0)\n", median(ratios), lost);
}

int remove_one(const char *path, const struct stat *, int, struct FTW *) {
    return remove(path);
}

}   // namespace

int main() {
    void *memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return 1;
    shared = (Shared *)memory;
    char dir[PATH_MAX];
    const char *base = getenv("TMPDIR");
    snprintf(dir, sizeof dir, "%s/vtx-busy-XXXXXX", base && *base ? base : "/tmp");
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0)
        return 1;
    std::string day = date_text(0);
    std::string yesterday = date_text(1);
    session_ends(day);
    new_day(yesterday, day);
    if (chdir("/") == 0)
        nftw(dir, remove_one, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
