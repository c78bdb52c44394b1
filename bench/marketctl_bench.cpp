// The sysop's tool on a large game directory against a plain read of the same files.
//
// A game directory is made with a balanced market.dat and a market.plr of 1,000,000 players
// (every name its own; played on one of the last 30 days, traded on one of the last 60; net
// worths rising through the file, so every record enters the top ten, the most work). Each
// run starts, as separate processes one after the other:
//   reference         a process that reads market.dat and market.plr whole with plain
//                     read() calls of 64 KiB, nothing else
//   marketctl top     the ten richest, text
//   marketctl check   the whole check
//   marketctl players every player, text
// each with its standard output on /dev/null. Which goes first turns with every run; the
// first run is not counted and leaves the page cache warm for all. Every figure is the
// median of its runs; the ratio is over the reference of the same runs. Peak memory is the
// process's peak resident size (VmHWM, from wait4), the most of its runs. Goals: top and
// check at most twice the reference; top, check and players at most 4 MiB, check allowed 8
// bytes a player more for the hashes of the names, by which it finds a name stored twice.
// Options:
//   --players=N   the player count (default 1000000)
//   --runs=N      timed runs of each (default 7)
//   --keep        leave the game directory behind, and name it
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/bench_support.h"
#include "common/default_market.h"
#include "common/market_file.h"
#include "common/player_block.h"
#include "common/records.h"
#include "tests/kit/paths.h"

namespace {

using Clock = std::chrono::steady_clock;

// The players, and a market whose available units are what they do not hold.
bool make_game_files(const kit::TempDir &game, int count) {
    set_default_market();
    std::string today = date_text(0);
    memcpy(market.last_update, today.c_str(), DATE_SIZE);
    std::vector<std::string> played, traded;
    for (int d = 0; d < 60; d++) {
        if (d < 30)
            played.push_back(date_text(d));
        traded.push_back(date_text(d));
    }
    int64_t held[COMPANY_COUNT][KIND_COUNT] = {};
    int fd = open(game.file("market.plr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    static PlayerBlockWriter writer;
    player_writer_init(&writer, fd);
    bool ok = true;
    for (int i = 0; i < count && ok; i++) {
        Player p;
        memset(&p, 0, sizeof p);
        player_name(p.name, i);
        memcpy(p.last_played, played[(size_t)(i * 7 % 30)].c_str(), DATE_SIZE);
        memcpy(p.last_traded, traded[(size_t)(i * 11 % 60)].c_str(), DATE_SIZE);
        p.reserved = i % 86400;
        p.calls_today = (int16_t)(i % 3);
        p.graphics_mode = (int16_t)(i % 3);
        p.cash = 2000 + i % 5000;
        p.net_worth = 3000 + i;
        if (i % 4 == 0) {   // a share in one company, kept well inside every total
            int c = i / 4 % COMPANY_COUNT;
            p.holdings[c].held[COMMON] = 1;
            held[c][COMMON]++;
        }
        for (int c = 0; c < COMPANY_COUNT; c++)
            for (int k = 0; k < KIND_COUNT; k++)
                p.holdings[c].last_price[k] = market.companies[c].price[k][0];
        ok = player_writer_put(&writer, &p) == 0;
    }
    ok = player_writer_flush(&writer) == 0 && ok;
    if (close(fd) != 0 || !ok)
        return false;
    for (int c = 0; c < COMPANY_COUNT; c++)
        for (int k = 0; k < KIND_COUNT; k++)
            market.companies[c].available[k] = (int32_t)(market.companies[c].total[k] - held[c][k]);
    fd = open(game.file("market.dat").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    int total = write_market(fd, &market);
    return close(fd) == 0 && total == MARKET_FILE_SIZE;
}

// What every reader of the files must do at least.
void read_files() {
    static char buffer[64 * 1024];
    for (const char *path : {"market.dat", "market.plr"}) {
        int fd = open(path, O_RDONLY);
        if (fd < 0)
            _exit(3);
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) {
        }
        close(fd);
        if (n < 0)
            _exit(4);
    }
    _exit(0);
}

struct Result {
    bool ok = false;
    double ms = 0;
    long peak_kb = -1;
};

// One process in the game directory: the reference (no arguments), or marketctl with them.
Result run_one(const std::string &dir, const std::vector<std::string> &args) {
    std::string program = kit::build_dir() + "/marketctl";
    fflush(nullptr);
    Clock::time_point started = Clock::now();
    pid_t pid = fork();
    if (pid < 0)
        return Result();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, 1) < 0 || chdir(dir.c_str()) != 0)
            _exit(126);
        if (args.empty())
            read_files();
        std::vector<char *> argv = {const_cast<char *>(program.c_str())};
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    Result r;
    if (wait4(pid, &status, 0, &usage) != pid)
        return r;
    r.ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    r.peak_kb = usage.ru_maxrss;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

struct Subject {
    const char *what;
    std::vector<std::string> args;   // none: the reference
    double goal_ratio;               // 0: no goal for the time
    long goal_kb;                    // 0: no goal for the memory
    std::vector<double> ms;
    long peak_kb = 0;
};

}   // namespace

int main(int argc, char **argv) {
    int players = 1000000;
    int runs = 7;
    bool keep = false;
    for (int i = 1; i < argc; i++) {
        if (strncmp(argv[i], "--players=", 10) == 0)
            players = std::max(1, atoi(argv[i] + 10));
        else if (strncmp(argv[i], "--runs=", 7) == 0)
            runs = std::max(1, atoi(argv[i] + 7));
        else if (strcmp(argv[i], "--keep") == 0)
            keep = true;
        else {
            fprintf(stderr, "usage: %s [--players=N] [--runs=N] [--keep]\n", argv[0]);
            return 2;
        }
    }
    if (access((kit::build_dir() + "/marketctl").c_str(), X_OK) != 0) {
        fprintf(stderr, "marketctl is not built\n");
        return 1;
    }
    kit::TempDir game("vtx-marketctl-bench");
    if (!make_game_files(game, players)) {
        fprintf(stderr, "the game files for %d players could not be made\n", players);
        return 1;
    }
    if (keep) {
        game.keep();
        printf("the game directory: %s\n", game.path().c_str());
    }
    const long goal_kb = 4096, hashes_kb = (long)((int64_t)players * 8 / 1024);
    std::vector<Subject> subjects = {
        {"reference", {}, 0, 0, {}},
        {"top", {"top"}, 2, goal_kb, {}},
        {"check", {"check"}, 2, goal_kb + hashes_kb, {}},
        {"players", {"players"}, 0, goal_kb, {}},
    };
    for (int i = -1; i < runs; i++) {
        size_t n = subjects.size();
        for (size_t j = 0; j < n; j++) {
            Subject &s = subjects[(j + (size_t)(i < 0 ? 0 : i)) % n];
            Result r = run_one(game.path(), s.args);
            if (!r.ok) {
                fprintf(stderr, "%s did not go through\n", s.what);
                return 1;
            }
            if (i >= 0) {
                s.ms.push_back(r.ms);
                s.peak_kb = std::max(s.peak_kb, r.peak_kb);
            }
        }
    }
    double reference = median_of(subjects[0].ms);
    printf("%d players, market.plr of %.1f MB, %d runs each\n", players,
           (double)players * PLAYER_FILE_SIZE / 1e6, runs);
    printf("%-10s %11s  %7s  %-20s %10s  %s\n", "what", "time", "ratio", "goal", "peak", "goal");
    bool met = true;
    for (const Subject &s : subjects) {
        double ms = median_of(s.ms);
        double ratio = reference > 0 ? ms / reference : 0;
        char time_goal[64] = "";
        if (s.goal_ratio > 0) {
            bool ok = ratio <= s.goal_ratio;
            met = met && ok;
            snprintf(time_goal, sizeof time_goal, "<= %.0fx: %s", s.goal_ratio,
                     ok ? "met" : "MISSED");
        }
        char memory_goal[96] = "";
        if (s.goal_kb > 0) {
            bool ok = s.peak_kb <= s.goal_kb;
            met = met && ok;
            if (s.goal_kb > goal_kb)
                snprintf(memory_goal, sizeof memory_goal, "<= %ld KiB + %ld KiB of hashes: %s",
                         goal_kb, s.goal_kb - goal_kb, ok ? "met" : "MISSED");
            else
                snprintf(memory_goal, sizeof memory_goal, "<= %ld KiB: %s", s.goal_kb,
                         ok ? "met" : "MISSED");
        }
        printf("%-10s %8.1f ms  %6.2fx  %-20s %6ld KiB  %s\n", s.what, ms, ratio, time_goal,
               s.peak_kb, memory_goal);
    }
    return met ? 0 : 1;
}
