// The game's own figures, measured on the routines a session runs.
//
// A market.plr of 100,000 players (net worths rising through the file, so that every record
// enters the top ten: the ranking's most work) is made in a temporary directory. Measured:
//   TopTenBulletin       the session end's ranking of every record and the bulletin it writes
//   PlayerLookupNew      start-up's search for a caller who is not in the file (a whole pass)
//   SessionEndSaveLast   the session end's search by name for the last record, its write and
//                        flush to disk
//   MainScreenRedraw/m   one redraw of the main screen in graphics mode m (clear screen,
//                        market table, main menu, messages bar, cash line) in the in-memory
//                        door session: the bytes the caller receives and the write() calls
//                        the door library makes for them (one per flush)
// Then the real `market` program plays one short remote session over a loopback telnet
// connection (sign-on, new player, a redraw, a company profile, quit), once with an empty
// and once with the 100,000-player market.plr, and its peak resident memory (VmHWM, read at
// the last prompt, when everything has been saved and ranked) is printed. Give
// --no_session_memory to leave those two sessions out.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <ftw.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bench/bench_support.h"
#include "common/default_market.h"
#include "common/market_file.h"
#include "common/patient_open.h"
#include "common/player_block.h"
#include "common/records.h"
#include "door/door_test_io.h"
#include "door/opendoor.h"
#include "market/screens/market_table.h"
#include "market/screens/menus.h"
#include "market/screens/prompt_line.h"
#include "market/screens/section_bar.h"
#include "market/screens/session_state.h"
#include "market/session/config.h"
#include "market/session/player_lookup.h"
#include "market/session/session_end.h"
#include "market/terminal/terminal.h"
#include "market/trading/shared_data.h"
#include "tests/kit/bbs_session.h"

namespace {

const int PLAYERS = 100000;

// Writes `count` players, all seen today (so a daily rewrite keeps them), to path.
bool make_player_file(const char *path, int count) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    std::string seen = date_text(0);
    std::vector<unsigned char> block;
    block.reserve((size_t)PLAYER_BLOCK_SIZE);
    unsigned char image[PLAYER_FILE_SIZE];
    bool ok = true;
    for (int i = 0; i < count && ok; i++) {
        Player p;
        memset(&p, 0, sizeof p);
        player_name(p.name, i);
        memcpy(p.last_played, seen.c_str(), DATE_SIZE);
        memcpy(p.last_traded, NEVER_DATE, DATE_SIZE);
        p.cash = 2000;
        p.net_worth = 3000 + i;
        for (int c = 0; c < COMPANY_COUNT; c++)
            p.holdings[c].held[COMMON] = (i + c) % 50;
        player_encode(&p, image);
        block.insert(block.end(), image, image + PLAYER_FILE_SIZE);
        if (block.size() + PLAYER_FILE_SIZE > (size_t)PLAYER_BLOCK_SIZE || i == count - 1) {
            ok = write(fd, block.data(), block.size()) == (ssize_t)block.size();
            block.clear();
        }
    }
    return close(fd) == 0 && ok;
}

// Session state as start-up leaves it for a caller of the given name.
void start_state(const char *name) {
    set_default_config();
    set_default_market();
    std::string now = date_text(0);
    memcpy(today, now.c_str(), DATE_SIZE);
    memcpy(market.last_update, today, DATE_SIZE);
    memset(caller_name, 0, sizeof caller_name);
    snprintf(caller_name, NAME_SIZE, "%s", name);
    memset(&player, 0, sizeof player);
    player_position = 0;
    player_loaded = 0;
    market_loaded = 1;
    patient_open_tries = 1;
}

void BM_TopTenBulletin(benchmark::State &state) {
    start_state("A CALLER");
    for (auto _ : state) {
        if (write_top_ten_bulletin() != 0)
            state.SkipWithError("no bulletin written");
    }
    state.SetItemsProcessed((int64_t)state.iterations() * PLAYERS);
}

void BM_PlayerLookupNew(benchmark::State &state) {
    door_test_begin("");
    for (auto _ : state) {
        state.PauseTiming();
        start_state("SOMEONE NEW");
        state.ResumeTiming();
        if (find_or_create_player() != LOOKUP_NEW || player_position != PLAYERS * PLAYER_FILE_SIZE)
            state.SkipWithError("lookup went wrong");
    }
    door_test_end();
    state.SetItemsProcessed((int64_t)state.iterations() * PLAYERS);
}

void BM_SessionEndSaveLast(benchmark::State &state) {
    char name[NAME_SIZE];
    player_name(name, PLAYERS - 1);
    start_state(name);
    memset(&player, 0, sizeof player);
    memcpy(player.name, name, NAME_SIZE);
    memcpy(player.last_played, today, DATE_SIZE);
    memcpy(player.last_traded, NEVER_DATE, DATE_SIZE);
    player.cash = 2000;
    player.net_worth = 3000 + PLAYERS - 1;
    player_loaded = 1;
    market_loaded = 0;   // the player's half of the save
    for (auto _ : state) {
        shared_data_note_player_file(-1);   // not remembered: the record is searched for
        if (shared_data_save() != SHARED_SAVED ||
            player_position != (PLAYERS - 1) * PLAYER_FILE_SIZE)
            state.SkipWithError("save went wrong");
    }
    state.SetItemsProcessed((int64_t)state.iterations() * PLAYERS);
}

// What the main loop's '*' key draws.
void redraw_main_screen() {
    clear_screen();
    show_market_table();
    show_main_menu();
    show_messages_bar();
    show_cash_line();
}

void BM_MainScreenRedraw(benchmark::State &state) {
    start_state("A CALLER");
    player.graphics_mode = (int16_t)state.range(0);
    player.cash = 2000;
    door_test_begin("");
    size_t bytes = 0;
    long writes = 0;
    for (auto _ : state) {
        door_test_clear_output();
        long before = od_write_calls();
        redraw_main_screen();
        od_sleep(0);   // the output goes out as when the menu waits for a key
        writes = od_write_calls() - before;
        bytes = door_test_output().size();
    }
    door_test_end();
    state.counters["bytes"] = (double)bytes;
    state.counters["writes"] = (double)writes;
}

}   // namespace

BENCHMARK(BM_TopTenBulletin)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlayerLookupNew)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SessionEndSaveLast)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_MainScreenRedraw)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Shows the usual table and keeps each run's time and counters for the summary.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    struct Figure {
        double ms;
        std::map<std::string, double> counters;
    };
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            Figure f;
            f.ms = run.GetAdjustedRealTime() * 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto &c : run.counters)
                f.counters[c.first] = c.second.value;
            const auto &name = run.run_name;
            figures_[name.function_name + (name.args.empty() ? "" : "/" + name.args)] = f;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    const Figure *find(const std::string &name) const {
        auto it = figures_.find(name);
        return it == figures_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Figure> figures_;
};

// --- peak memory of a whole session of the real program

namespace {

// Answers each "Press [ENTER] to continue..." of the company profile's price graphs until
// the main menu is back.
bool through_company_profile(kit::BbsSession &s) {
    for (int page = 0; page < 8; page++) {
        size_t from = s.transcript().size();
        bool more = false, back = false;
        s.wait_until([&] {
            more = s.transcript().find("Press [ENTER] to continue...", from) != std::string::npos;
            back = s.transcript().find("MAIN COMMAND MENU", from) != std::string::npos;
            return more || back;
        }, 5000);
        if (back)
            return true;
        if (!more)
            return false;
        s.send_enter();
    }
    return false;
}

// Plays one remote session in game_dir and returns the program's peak resident memory in
// KiB at its last prompt, or -1 with *failed_at naming the step that did not come.
long session_peak_kb(const std::string &game_dir, std::string *failed_at) {
    kit::SessionOptions o;
    o.program = kit::market_program();
    o.transport = kit::Transport::TELNET;
    o.command_line = kit::CommandLine::BOARD;
    o.game_dir = game_dir;
    o.caller.name = "Jane Trader";
    kit::BbsSession s(o);
    if (s.start() != 0) {
        *failed_at = "start";
        return -1;
    }
    struct Step {
        const char *wait_for;
        std::string send;
    };
    const Step to_menu[] = {
        {"Press [ENTER] to continue...", "\r"},
        {"Please select graphics mode (0-2):", "2"},
        {"Welcome!", "\r"},
        {"Enter desired function (1-3):", "3\r"},
        {"Press [ENTER] to continue...", "\r"},
        {"PRICE CHANGES SINCE YOU WERE LAST ON", "\r"},
        {"MAIN COMMAND MENU", "*"},
    };
    size_t from = 0;
    for (const Step &step : to_menu) {
        if (!s.wait_for_output(step.wait_for, from, 30000)) {
            *failed_at = step.wait_for;
            return -1;
        }
        from = s.transcript().find(step.wait_for, from) + strlen(step.wait_for);
        s.send(step.send);
    }
    s.settle();
    s.send_key(kit::Key::DOWN);          // Company Profile
    s.send_enter();
    s.settle();
    s.send_enter();                      // the company marked first
    if (!through_company_profile(s)) {
        *failed_at = "company profile";
        return -1;
    }
    s.settle();
    s.send_key(kit::Key::END);           // Exit VTX
    s.send_enter();
    from = s.transcript().size();
    if (!s.wait_for_output("Sure you want to quit (Y/[N]):", from, 5000)) {
        *failed_at = "quit question";
        return -1;
    }
    s.send_line("y");
    if (!s.wait_for_output("Press [ENTER] to exit...", from, 60000)) {
        *failed_at = "last prompt";
        return -1;
    }
    long kb = vm_hwm_kb(s.pid());
    s.send_enter();
    if (s.wait_for_exit(10000) != 0) {
        *failed_at = "exit status";
        return -1;
    }
    return kb;
}

void prepare_game_dir(const kit::TempDir &game, int players) {
    kit::write_file(game.file("market.cfg"),
                    "Bench BBS\nmarket.doc\nmarket.bul\nSysop\nsecret\n");
    kit::write_file(game.file("market.new"), "Welcome!\r\n");
    if (players > 0 && !make_player_file(game.file("market.plr").c_str(), players))
        fprintf(stderr, "market.plr for the session could not be made\n");
}

void print_session_memory() {
    for (int players : {0, PLAYERS}) {
        kit::TempDir game("vtx-bench-game");
        prepare_game_dir(game, players);
        std::string failed_at;
        long kb = session_peak_kb(game.path(), &failed_at);
        if (kb < 0)
            printf("session peak memory, %6d players: not measured (no \"%s\")\n", players,
                   failed_at.c_str());
        else
            printf("session peak memory, %6d players: %ld KiB (VmHWM)\n", players, kb);
    }
}

int remove_one(const char *path, const struct stat *, int, struct FTW *) {
    return remove(path);
}

}   // namespace

int main(int argc, char **argv) {
    char dir[PATH_MAX], old[PATH_MAX];
    if (getcwd(old, sizeof old) == nullptr)
        return 1;
    bool session_memory = true;
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "--no_session_memory") == 0)
            session_memory = false;
    const char *base = getenv("TMPDIR");
    snprintf(dir, sizeof dir, "%s/vtx-bench-XXXXXX", base && *base ? base : "/tmp");
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) {
        perror("temporary directory");
        return 1;
    }
    if (!make_player_file("market.plr", PLAYERS)) {
        perror("market.plr");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\n");
    if (const FigureReporter::Figure *f = reporter.find("BM_TopTenBulletin"))
        printf("top-ten bulletin, %d players:          %8.2f ms\n", PLAYERS, f->ms);
    if (const FigureReporter::Figure *f = reporter.find("BM_PlayerLookupNew"))
        printf("start-up lookup (not found), %d players: %6.2f ms\n", PLAYERS, f->ms);
    if (const FigureReporter::Figure *f = reporter.find("BM_SessionEndSaveLast"))
        printf("session-end save of the last record:       %8.2f ms\n", f->ms);
    for (int mode = 0; mode <= 2; mode++) {
        const FigureReporter::Figure *f =
            reporter.find("BM_MainScreenRedraw/" + std::to_string(mode));
        if (f != nullptr)
            printf("main screen redraw, graphics mode %d:  %5.0f bytes, %2.0f write() call(s)\n",
                   mode, f->counters.at("bytes"), f->counters.at("writes"));
    }
    benchmark::Shutdown();

    if (chdir(old) != 0)
        return 1;
    nftw(dir, remove_one, 8, FTW_DEPTH | FTW_PHYS);
    if (session_memory)
        print_session_memory();
    return 0;
}
