// The game against what its file work cannot go below, as a board runs it.
//
// The real `market` and the reference door (reference_door.cpp: reads the same files whole
// with plain read(), shows the same prompts) are started alike by the end-to-end kit: a
// drop file, an inherited loopback telnet socket, the game directory as working directory.
// The caller (this program) waits for each prompt and types the same keys to both. Runs of
// the two alternate, every figure is the median of its runs, and the ratio is real over
// reference. Measured, for market.plr files of 10,000, 100,000 and 1,000,000 players with
// the caller as the last record (the lookup's longest way):
//   sign-on      process start to the first "Press [ENTER] to continue..."
//   start-up     process start to "Current cash: " on the main screen, for a caller who
//                returns on a day the market has moved already
//   session end  the quit's "Y" to "Press [ENTER] to exit...": the scoring summary, the
//                save, the top-ten ranking and the bulletin (the reference: one read of
//                market.plr)
//   daily step   process start to the main screen for the first caller of a day: the
//                market moved, market.plr rewritten (the reference copies market.dat and
//                market.plr to temporary files, flushes each to disk, renames them over
//                the originals and flushes the directory)
//   peak memory  the game's VmHWM at "Press [ENTER] to exit...", and for a first caller on
//                an empty game directory
//
// The files are made once per size and kept for all its runs; the first run of each
// program is not counted and leaves the page cache warm for both. Options:
//   --sizes=10000,100000,1000000   the player counts
//   --runs=N                       timed runs of each program per figure (default 15)
//   --daily-sizes=10000,100000     the sizes the daily step runs at (default: 10,000 and
//                                  100,000; every run writes the whole file to disk)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bench/bench_support.h"
#include "common/default_market.h"
#include "common/market_file.h"
#include "common/player_block.h"
#include "common/records.h"
#include "tests/kit/bbs_session.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

const char CALLER[] = "Jane Trader";

// count players seen today, the caller last, none of them traded today, each richer than the
// one before.
bool make_player_file(const std::string &path, int count) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    std::string seen = date_text(0);
    std::string traded = date_text(2);
    std::vector<unsigned char> block;
    block.reserve((size_t)PLAYER_BLOCK_SIZE);
    unsigned char image[PLAYER_FILE_SIZE];
    bool ok = true;
    for (int i = 0; i < count && ok; i++) {
        Player p;
        memset(&p, 0, sizeof p);
        if (i == count - 1)
            snprintf(p.name, NAME_SIZE, "%s", "JANE TRADER");
        else
            snprintf(p.name, NAME_SIZE, "PLAYER NUMBER %d", i);
        memcpy(p.last_played, seen.c_str(), DATE_SIZE);
        memcpy(p.last_traded, traded.c_str(), DATE_SIZE);
        p.cash = 2000;
        p.net_worth = 3000 + i;   // rising: every record enters the top ten, the most work
        p.graphics_mode = 2;
        for (int c = 0; c < COMPANY_COUNT; c++) {
            p.holdings[c].held[COMMON] = (i + c) % 50;
            for (int k = 0; k < KIND_COUNT; k++)
                p.holdings[c].last_price[k] = market.companies[c].price[k][0];
        }
        player_encode(&p, image);
        block.insert(block.end(), image, image + PLAYER_FILE_SIZE);
        if (block.size() + PLAYER_FILE_SIZE > (size_t)PLAYER_BLOCK_SIZE || i == count - 1) {
            ok = write(fd, block.data(), block.size()) == (ssize_t)block.size();
            block.clear();
        }
    }
    return close(fd) == 0 && ok;
}

bool write_market_dated(const std::string &path, int days_back) {
    set_default_market();
    std::string date = date_text(days_back);
    memset(market.last_update, 0, DATE_SIZE);
    memcpy(market.last_update, date.c_str(), date.size());
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    int total = write_market(fd, &market);
    return close(fd) == 0 && total == MARKET_FILE_SIZE;
}

void prepare_game_dir(const kit::TempDir &game) {
    kit::write_file(game.file("market.cfg"), "Bench BBS\nmarket.doc\nmarket.bul\nSysop\nsecret\n");
    kit::write_file(game.file("market.new"), "Welcome!\r\n");
    kit::write_file(game.file("market.doc"), "The manual.\r\n");
    kit::write_file(game.file("market.ttn"), "BENCH TITLE SCREEN PLAIN\r\n");
    kit::write_file(game.file("market.tti"), "BENCH TITLE SCREEN IBM\r\n");
    kit::write_file(game.file("market.ttc"), "BENCH TITLE SCREEN COLOUR\r\n");
}

// Reads the file whole so that it is in the page cache.
void warm(const std::string &path) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return;
    static char buffer[1 << 16];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
    close(fd);
}

struct Run {
    bool ok = false;
    std::string failed_at;
    double sign_on_ms = 0, start_up_ms = 0, end_ms = 0;
    long peak_kb = -1;
};

struct Caller {
    kit::BbsSession &s;
    size_t mark = 0;
    bool await(const char *text, Run *run, int timeout_ms = 120000) {
        if (!s.wait_for_output(text, mark, timeout_ms)) {
            run->failed_at = text;
            return false;
        }
        mark = s.transcript().find(text, mark) + strlen(text);
        return true;
    }
    void type(const char *keys) {
        mark = s.transcript().size();
        s.send(keys);
    }
};

// One session of program in game_dir: a returning caller, or (new_player) a first one.
Run play(const std::string &program, const std::string &game_dir, bool new_day,
         bool new_player = false) {
    Run run;
    kit::SessionOptions o;
    o.program = program;
    o.transport = kit::Transport::TELNET;
    o.command_line = kit::CommandLine::BOARD;
    o.game_dir = game_dir;
    o.caller.name = CALLER;
    o.caller.bbs_name = "Bench BBS";
    if (new_day)
        o.env.push_back("VTX_REFERENCE_NEW_DAY=1");
    kit::BbsSession s(o);
    Caller c{s};
    Clock::time_point started = Clock::now();
    if (s.start() != 0) {
        run.failed_at = "start";
        return run;
    }
    if (!c.await("Press [ENTER] to continue...", &run))
        return run;
    run.sign_on_ms = ms_since(started);
    c.type("\r");
    if (new_player) {
        if (!c.await("Please select graphics mode (0-2):", &run))
            return run;
        c.type("2");
        if (!c.await("Welcome!", &run))
            return run;
        c.type("\r");
        if (!c.await("Enter desired function (1-3):", &run))
            return run;
        c.type("3\r");
    }
    for (int prompt = 0; prompt < 2; prompt++) {   // the title (or the manual's menu), the
        if (!c.await("Press [ENTER] to continue...", &run))   // price changes
            return run;
        c.type("\r");
    }
    if (!c.await("Current cash: ", &run))
        return run;
    run.start_up_ms = ms_since(started);
    c.type("7222222\r");                           // the menu's last item: quit
    if (!c.await("Sure you want to quit (Y/[N]): ", &run))
        return run;
    Clock::time_point quit = Clock::now();
    c.type("Y\r");
    if (!c.await("Press [ENTER] to exit...", &run))
        return run;
    run.end_ms = ms_since(quit);
    run.peak_kb = vm_hwm_kb(s.pid());
    c.type("\r");
    if (s.wait_for_exit(30000) != 0) {
        run.failed_at = "exit status 0";
        return run;
    }
    run.ok = true;
    return run;
}

struct Figures {
    std::vector<double> sign_on, start_up, end;
    std::vector<double> peak;
    void add(const Run &r) {
        sign_on.push_back(r.sign_on_ms);
        start_up.push_back(r.start_up_ms);
        end.push_back(r.end_ms);
        peak.push_back((double)r.peak_kb);
    }
};

std::vector<int> parse_sizes(const char *text) {
    std::vector<int> sizes;
    while (*text) {
        char *end = nullptr;
        long n = strtol(text, &end, 10);
        if (end == text)
            break;
        sizes.push_back((int)n);
        text = *end == ',' ? end + 1 : end;
    }
    return sizes;
}

bool report_failure(const char *who, const Run &r) {
    if (r.ok)
        return false;
    printf("  %s: the session did not go through (no \"%s\")\n", who, r.failed_at.c_str());
    return true;
}

void print_row(const char *what, int players, double real, double reference, const char *goal) {
    printf("%-13s %9d  %10.2f ms  %10.2f ms  %6.2fx   %s\n", what, players, real, reference,
           reference > 0 ? real / reference : 0.0, goal);
}

// Interleaved runs of both programs; returns false when a session failed.
bool measure(const std::string &game_dir, bool new_day, int runs, Figures *real,
             Figures *reference) {
    const std::string programs[2] = {kit::market_program(),
                                     kit::build_dir() + "/bench/vtx_reference_door"};
    std::string dat = game_dir + "/market.dat";
    std::string stale;
    if (new_day) {
        if (!write_market_dated(dat, 1))
            return false;
        stale = kit::read_file(dat);
    }
    for (int i = -1; i < runs; i++) {
        for (int which = 0; which < 2; which++) {
            int p = i < 0 ? which : (i + which) % 2;   // which goes first alternates
            if (new_day)
                kit::write_file(dat, stale);
            warm(game_dir + "/market.plr");
            Run r = play(programs[p], game_dir, new_day);
            if (report_failure(p == 0 ? "market" : "reference", r))
                return false;
            if (i >= 0)
                (p == 0 ? real : reference)->add(r);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<int> sizes = {10000, 100000, 1000000};
    std::vector<int> daily_sizes = {10000, 100000};
    int runs = 15;
    for (int i = 1; i < argc; i++) {
        if (strncmp(argv[i], "--sizes=", 8) == 0)
            sizes = parse_sizes(argv[i] + 8);
        else if (strncmp(argv[i], "--daily-sizes=", 14) == 0)
            daily_sizes = parse_sizes(argv[i] + 14);
        else if (strncmp(argv[i], "--runs=", 7) == 0)
            runs = std::max(1, atoi(argv[i] + 7));
        else {
            fprintf(stderr, "usage: %s [--sizes=N,...] [--daily-sizes=N,...] [--runs=N]\n",
                    argv[0]);
            return 2;
        }
    }
    std::string reference = kit::build_dir() + "/bench/vtx_reference_door";
    if (access(reference.c_str(), X_OK) != 0 || access(kit::market_program().c_str(), X_OK) != 0) {
        fprintf(stderr, "market or the reference door is not built\n");
        return 1;
    }

    printf("%-13s %9s  %13s  %13s  %7s   %s\n", "what", "players", "market", "reference",
           "ratio", "goal");
    std::vector<std::pair<int, double>> peaks;
    bool all_ok = true;
    for (int players : sizes) {
        kit::TempDir game("vtx-limit-bench");
        prepare_game_dir(game);
        if (!make_player_file(game.file("market.plr"), players) ||
            !write_market_dated(game.file("market.dat"), 0)) {
            fprintf(stderr, "the game files for %d players could not be made\n", players);
            return 1;
        }
        Figures real, ref;
        if (!measure(game.path(), false, runs, &real, &ref)) {
            all_ok = false;
            continue;
        }
        print_row("sign-on", players, median_of(real.sign_on), median_of(ref.sign_on), "<= 1.3x");
        print_row("start-up", players, median_of(real.start_up), median_of(ref.start_up),
                  "<= 1.5x");
        print_row("session end", players, median_of(real.end), median_of(ref.end), "<= 1.5x");
        peaks.push_back({players, *std::max_element(real.peak.begin(), real.peak.end())});
        if (std::find(daily_sizes.begin(), daily_sizes.end(), players) != daily_sizes.end()) {
            Figures real_day, ref_day;
            if (!measure(game.path(), true, runs, &real_day, &ref_day)) {
                all_ok = false;
                continue;
            }
            print_row("daily step", players, median_of(real_day.start_up),
                      median_of(ref_day.start_up), "<= 1.3x");
        }
        fflush(stdout);
    }

    // A first caller on an empty game directory.
    {
        kit::TempDir game("vtx-limit-bench");
        prepare_game_dir(game);
        double most = 0;
        for (int i = 0; i < 3; i++) {
            Run r = play(kit::market_program(), game.path(), false, true);
            if (report_failure("market, first caller", r)) {
                all_ok = false;
                break;
            }
            most = std::max(most, (double)r.peak_kb);
            kit::remove_tree(game.file("market.plr"));
            kit::remove_tree(game.file("market.dat"));
        }
        if (most > 0)
            peaks.insert(peaks.begin(), {0, most});
    }
    printf("\n");
    for (const auto &p : peaks)
        printf("peak memory   %9d  %10.0f KiB (VmHWM, the most of its runs; goal <= 2560 KiB)\n",
               p.first, p.second);
    return all_ok ? 0 : 1;
}
