// The daily rewrite of a large market.plr against plain file work on the same file.
//
// A market.plr of 100,000 players is made in a temporary directory. Measured side by side:
//   UpdatePlayers  update_players over the whole file (no player expires, no event applies,
//                  so every run sees the same file)
//   CopyWithFsync  the same bytes copied to another file in large blocks, flushed to disk
//   ScanPlayers    every record and its position through a PlayerScan, as the game's passes
//                  over the file (start-up lookup, top ten, session-end search) read it
//   ScanReadPlayer every record read with file_tell and read_player, one read() per record
//   ReadWholeFile  the whole file read with plain read() calls
// At the end the ratios UpdatePlayers / CopyWithFsync and the two scans / ReadWholeFile are
// printed.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/file_access.h"
#include "common/market_file.h"
#include "common/player_file.h"
#include "common/player_scan.h"
#include "common/player_update.h"
#include "common/records.h"

namespace {

const int PLAYERS = 100000;
const char TODAY[] = "Mar 06 2024";
const char PREVIOUS[] = "Mar 05 2024";

std::vector<unsigned char> read_buffer(1 << 20);

void make_player_file() {
    int fd = open("market.plr", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        perror("market.plr");
        exit(1);
    }
    Player p;
    for (int i = 0; i < PLAYERS; i++) {
        memset(&p, 0, sizeof p);
        snprintf(p.name, sizeof p.name, "PLAYER NUMBER %d", i);
        snprintf(p.last_played, sizeof p.last_played, "%s", PREVIOUS);
        snprintf(p.last_traded, sizeof p.last_traded, "%s", PREVIOUS);
        p.cash = 2000 + i;
        p.net_worth = 3000 + i;
        for (int c = 0; c < COMPANY_COUNT; c++) {
            p.holdings[c].held[COMMON] = (i + c) % 50;
            p.holdings[c].last_price[COMMON] = (int16_t)(20 + c);
        }
        if (write_player(fd, &p) != PLAYER_FILE_SIZE) {
            perror("write_player");
            exit(1);
        }
    }
    close(fd);
}

void BM_UpdatePlayers(benchmark::State &state) {
    memset(&market, 0, sizeof market);   // no flags: nothing changes from run to run
    for (auto _ : state) {
        if (update_players(TODAY, PREVIOUS) != 0)
            state.SkipWithError("update_players failed");
    }
    state.SetBytesProcessed((int64_t)state.iterations() * PLAYERS * PLAYER_FILE_SIZE);
}

void BM_CopyWithFsync(benchmark::State &state) {
    for (auto _ : state) {
        int from = open("market.plr", O_RDONLY);
        int to = open("market.cpy", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ssize_t n;
        while ((n = read(from, read_buffer.data(), read_buffer.size())) > 0)
            if (write(to, read_buffer.data(), (size_t)n) != n)
                state.SkipWithError("copy failed");
        if (fsync(to) != 0)
            state.SkipWithError("fsync failed");
        close(to);
        close(from);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * PLAYERS * PLAYER_FILE_SIZE);
}

PlayerScan scan;

void BM_ScanPlayers(benchmark::State &state) {
    Player p;
    for (auto _ : state) {
        int fd = open("market.plr", O_RDONLY);
        player_scan_begin(&scan, fd);
        int records = 0;
        int64_t position = -1, expected = 0;
        while (player_scan_next(&scan, &p, &position) == SCAN_RECORD) {
            if (position != expected)
                state.SkipWithError("record out of place");
            expected += PLAYER_FILE_SIZE;
            records++;
        }
        close(fd);
        if (records != PLAYERS)
            state.SkipWithError("scan came short");
        benchmark::DoNotOptimize(p);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * PLAYERS * PLAYER_FILE_SIZE);
}

void BM_ScanReadPlayer(benchmark::State &state) {
    Player p;
    for (auto _ : state) {
        int fd = open("market.plr", O_RDONLY);
        int records = 0;
        for (;;) {
            int64_t position = file_tell(fd);
            if (read_player(fd, &p) != PLAYER_FILE_SIZE)
                break;
            benchmark::DoNotOptimize(position);
            records++;
        }
        close(fd);
        if (records != PLAYERS)
            state.SkipWithError("scan came short");
        benchmark::DoNotOptimize(p);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * PLAYERS * PLAYER_FILE_SIZE);
}

void BM_ReadWholeFile(benchmark::State &state) {
    for (auto _ : state) {
        int fd = open("market.plr", O_RDONLY);
        int64_t total = 0;
        ssize_t n;
        while ((n = read(fd, read_buffer.data(), read_buffer.size())) > 0)
            total += n;
        close(fd);
        if (total != (int64_t)PLAYERS * PLAYER_FILE_SIZE)
            state.SkipWithError("read came short");
        benchmark::DoNotOptimize(read_buffer.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * PLAYERS * PLAYER_FILE_SIZE);
}

}   // namespace

BENCHMARK(BM_UpdatePlayers)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CopyWithFsync)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ScanPlayers)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ScanReadPlayer)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadWholeFile)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Shows the usual table and keeps each benchmark's mean real time for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // goal 0: shown for comparison only.
    void print_ratio(const char *what, const char *slow, const char *fast, double goal) const {
        auto a = seconds_.find(slow), b = seconds_.find(fast);
        if (a == seconds_.end() || b == seconds_.end() || b->second <= 0)
            return;
        double ratio = a->second / b->second;
        if (goal > 0)
            printf("%-36s %6.2f  (goal %.0fx or less: %s)\n", what, ratio, goal,
                   ratio <= goal ? "met" : "MISSED");
        else
            printf("%-36s %6.2f  (for comparison)\n", what, ratio);
    }

private:
    std::map<std::string, double> seconds_;
};

namespace {

int remove_one(const char *path, const struct stat *, int, struct FTW *) {
    return remove(path);
}

}   // namespace

int main(int argc, char **argv) {
    char dir[PATH_MAX], old[PATH_MAX];
    if (getcwd(old, sizeof old) == nullptr)
        return 1;
    const char *base = getenv("TMPDIR");
    snprintf(dir, sizeof dir, "%s/vtx-bench-XXXXXX", base && *base ? base : "/tmp");
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) {
        perror("temporary directory");
        return 1;
    }
    make_player_file();

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\n");
    reporter.print_ratio("update_players / copy with fsync", "BM_UpdatePlayers", "BM_CopyWithFsync", 3);
    reporter.print_ratio("player scan / read()", "BM_ScanPlayers", "BM_ReadWholeFile", 2);
    reporter.print_ratio("read_player scan / read()", "BM_ScanReadPlayer", "BM_ReadWholeFile", 0);
    benchmark::Shutdown();

    if (chdir(old) != 0)
        return 1;
    nftw(dir, remove_one, 8, FTW_DEPTH | FTW_PHYS);
    return 0;
}
