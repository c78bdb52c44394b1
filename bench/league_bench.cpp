// League figures on a board of 100,000 players.
//
//   one day      a board applying one league day (the import: the file read and checked, its
//                copy kept, market.dat, market.lgd and the players' rewrite as one change)
//                against the board's own daily step on the same files (the market moved by
//                the game's update, then the same rewrite and change). Printed side by side,
//                with the league day over the own step (goal at most 1.1).
//   catch-up     a board that was off for 30 league days applying them all in one import.
// Both run the game's own code on the real files in a fresh game directory; each figure is
// the median of several rounds, the two runs of a round taken one after the other. The day
// file's size and market.lgd's are printed too.
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bench/bench_game.h"
#include "bench/bench_support.h"
#include "common/daily_step.h"
#include "common/default_market.h"
#include "common/league/league_config.h"
#include "common/league/league_day.h"
#include "common/league/league_day_name.h"
#include "common/league/league_import.h"
#include "common/league/league_keys.h"
#include "common/league/league_state.h"
#include "common/market_file.h"
#include "common/player_block.h"
#include "common/wait_clock.h"
#include "market/simulation/daily_update.h"

namespace {

const int PLAYERS = 100000;
const int ROUNDS = 3;
const int CATCH_UP_DAYS = 30;
const char LEAGUE[] = "Bench League";

LeaguePublicKey public_key;
LeagueSecretKey secret_key;

// market.dat dated `market_date` and PLAYERS players seen on `seen`; no league state.
bool lay_out_board(const std::string &market_date, const std::string &seen) {
    unlink(LEAGUE_STATE_PATH);
    return bench_lay_out_game(market_date, seen, PLAYERS);
}

// The league's days 1 to count, the first dated first_back days ago, each moved from the one
// before by the game's own update, signed and put in the inbox.
bool deliver_days(int count, int first_back) {
    Market board = market;
    set_default_market();
    update_market_on(date_text(first_back + 1).c_str(), false);
    bool ok = true;
    for (int n = 1; n <= count && ok; n++) {
        LeagueDay day;
        memset(&day, 0, sizeof day);
        snprintf(day.league, sizeof day.league, "%s", LEAGUE);
        day.season = 1;
        day.day = n;
        day.sequence = n;
        snprintf(day.date, sizeof day.date, "%s", date_text(first_back - n + 1).c_str());
        update_market_on(day.date, true);
        day.market = market;
        unsigned char bytes[LEAGUE_DAY_FILE_SIZE];
        char name[LEAGUE_DAY_NAME_SIZE];
        league_day_file_name(LEAGUE, "bench", 1, n, name);
        std::string path = std::string("inbox/") + name;
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ok = league_day_encode(&day, &secret_key, bytes) == LEAGUE_DAY_OK && fd >= 0 &&
             write(fd, bytes, sizeof bytes) == (ssize_t)sizeof bytes;
        if (fd >= 0)
            close(fd);
    }
    market = board;
    return ok;
}

// The import of what waits in the inbox, timed; -1 when it did not apply `expected` days.
double timed_import(int expected) {
    LeagueConfig config;
    char error[LEAGUE_CONFIG_ERROR_SIZE];
    if (league_config_read(&config, error) != LEAGUE_CONFIG_OK)
        return -1;
    char today[DATE_SIZE];
    snprintf(today, sizeof today, "%s", date_text(0).c_str());
    LeagueImportOptions options = {today, nullptr, 5000, -1, nullptr, nullptr, nullptr};
    LeagueImportSummary summary;
    int64_t start = wait_clock_ms();
    int rc = league_import(&config, &options, &summary);
    int64_t took = wait_clock_ms() - start;
    return rc == LEAGUE_IMPORT_OK && summary.applied == expected ? (double)took : -1;
}

bool make_board() {
    if (mkdir("inbox", 0700) != 0 ||
        league_write_public_key("coordinator.pub", &public_key, "bench") != LEAGUE_KEY_OK)
        return false;
    FILE *f = fopen(LEAGUE_CONFIG_PATH, "w");
    if (f == nullptr)
        return false;
    fprintf(f, "league %s\nboard bench\ncoordinator coordinator.pub\ninbox inbox\n", LEAGUE);
    return fclose(f) == 0;
}

void one_day() {
    std::vector<double> league_ms, own_ms, ratios;
    for (int round = 0; round < ROUNDS; round++) {
        if (!lay_out_board(date_text(2), date_text(2))) {
            printf("one day: cannot lay out the board\n");
            return;
        }
        int64_t start = wait_clock_ms();
        int step = daily_step_waiting(date_text(1).c_str(), update_market_on, nullptr, 5000);
        double own = (double)(wait_clock_ms() - start);
        if (!lay_out_board(date_text(2), date_text(2)) || !deliver_days(1, 1)) {
            printf("one day: cannot lay out the board\n");
            return;
        }
        double league = timed_import(1);
        if (step != DAILY_STEPPED || league < 0) {
            printf("one day: a run failed (step %d)\n", step);
            return;
        }
        own_ms.push_back(own);
        league_ms.push_back(league);
        ratios.push_back(league / (own > 0 ? own : 1));
        printf("one day, round %d: league day %.0f ms, own daily step %.0f ms\n", round + 1, league,
               own);
    }
    printf("one league day / the board's own daily step, 100,000 players: %.0f ms / %.0f ms = "
           "%.2fx (goal <= 1.1x)\n",
           median_of(league_ms), median_of(own_ms), median_of(ratios));
}

void catch_up() {
    std::vector<double> ms;
    for (int round = 0; round < ROUNDS; round++) {
        // The players were seen lately (on other days than the board's market), so none is
        // dropped by the 30-day purge and every day rewrites them all.
        if (!lay_out_board(date_text(CATCH_UP_DAYS + 1), date_text(0)) ||
            !deliver_days(CATCH_UP_DAYS, CATCH_UP_DAYS)) {
            printf("catch-up: cannot lay out the board\n");
            return;
        }
        double took = timed_import(CATCH_UP_DAYS);
        if (took < 0) {
            printf("catch-up: the import did not apply every day\n");
            return;
        }
        ms.push_back(took);
        printf("catch-up, round %d: %d days in %.0f ms\n", round + 1, CATCH_UP_DAYS, took);
    }
    double median = median_of(ms);
    printf("catch-up of %d league days, 100,000 players: %.0f ms (%.0f ms a day)\n", CATCH_UP_DAYS,
           median, median / CATCH_UP_DAYS);
}

int remove_one(const char *path, const struct stat *, int, struct FTW *) {
    return remove(path);
}

}   // namespace

int main() {
    char dir[PATH_MAX];
    const char *base = getenv("TMPDIR");
    snprintf(dir, sizeof dir, "%s/vtx-league-XXXXXX", base && *base ? base : "/tmp");
    if (league_make_keys(&public_key, &secret_key) != LEAGUE_KEY_OK || mkdtemp(dir) == nullptr ||
        chdir(dir) != 0 || !make_board())
        return 1;
    printf("league day file: %d bytes; market.lgd: %d bytes\n", LEAGUE_DAY_FILE_SIZE,
           LEAGUE_STATE_SIZE);
    one_day();
    catch_up();
    if (chdir("/") == 0)
        nftw(dir, remove_one, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
