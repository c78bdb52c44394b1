// The activity log's cost on a board of 100,000 players.
//
//   session end   the file work of a played session's end (booking, scoring, the save of the
//                 market and the caller's record as one journaled change, the top-ten
//                 bulletin ranked over every record) on a board in a league, which appends
//                 the session's entry to market.act in that change, against the same board
//                 without league.cfg (no log). Printed side by side, with the league board
//                 over the plain one (goal at most 1.1).
// Both run the game's own code on the real files in one game directory, flushed to disk as
// a session's are; the two runs of a round are taken one after the other, and each figure is
// the median of the rounds.
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bench/bench_game.h"
#include "bench/bench_support.h"
#include "common/league/activity_log.h"
#include "common/league/league_config.h"
#include "door/door_test_io.h"
#include "market/screens/session_state.h"
#include "market/session/config.h"
#include "market/session/player_lookup.h"
#include "market/session/session_end.h"
#include "market/session/startup.h"
#include "market/trading/net_worth.h"
#include "market/trading/shared_data.h"

namespace {

const int PLAYERS = 100000;
const int ROUNDS = 15;
const char LEAGUE_TEXT[] = "league Bench League\nboard bench\ncoordinator k.pub\ninbox in\n";
const char SHELVED[] = "league.cfg.off";   // league.cfg while the plain board is timed

// The last player of the file starts a session: market and record loaded, as start-up leaves
// them.
bool start_session() {
    set_default_config();
    std::string now = date_text(0);
    memcpy(today, now.c_str(), DATE_SIZE);
    memset(caller_name, 0, sizeof caller_name);
    player_name(caller_name, PLAYERS - 1);
    load_market();
    if (find_or_create_player() != LOOKUP_FOUND)
        return false;
    starting_cash = player.cash;
    starting_worth = starting_net_worth(&player);
    return true;
}

double now_ms() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

// One session end's file work, timed in ms; -1 when the save or the bulletin failed.
double timed_session_end() {
    double start = now_ms();
    book_session(&player, today, 0, 60);
    int32_t begun = 0, current = 0;
    score_holdings(&player, starting_worth, &begun, &current);
    bool ok = shared_data_save() == SHARED_SAVED && write_top_ten_bulletin() == 0;
    return ok ? now_ms() - start : -1;
}

int remove_one(const char *path, const struct stat *, int, struct FTW *) {
    return remove(path);
}

}   // namespace

int main() {
    char dir[PATH_MAX];
    const char *base = getenv("TMPDIR");
    snprintf(dir, sizeof dir, "%s/vtx-activity-XXXXXX", base && *base ? base : "/tmp");
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0 ||
        !bench_lay_out_game(date_text(0), date_text(0), PLAYERS))
        return 1;
    FILE *f = fopen(SHELVED, "w");
    if (f == nullptr || fputs(LEAGUE_TEXT, f) < 0 || fclose(f) != 0)
        return 1;
    door_test_begin("");
    if (!start_session()) {
        printf("session end: the caller's record was not found\n");
        return 1;
    }
    std::vector<double> league_ms, plain_ms, ratios;
    for (int round = 0; round < ROUNDS; round++) {
        double plain = timed_session_end();
        if (rename(SHELVED, LEAGUE_CONFIG_PATH) != 0)
            return 1;
        double league = timed_session_end();
        if (rename(LEAGUE_CONFIG_PATH, SHELVED) != 0)
            return 1;
        if (plain < 0 || league < 0) {
            printf("session end: a save failed\n");
            return 1;
        }
        plain_ms.push_back(plain);
        league_ms.push_back(league);
        ratios.push_back(league / (plain > 0 ? plain : 1));
        printf("session end, round %d: with the log %.2f ms, without %.2f ms\n", round + 1, league,
               plain);
    }
    struct stat log;
    if (stat(ACTIVITY_LOG_PATH, &log) != 0 || log.st_size != (ROUNDS + 1) * ACTIVITY_SLOT_SIZE) {
        printf("session end: market.act does not hold one entry per league round\n");
        return 1;
    }
    door_test_end();
    printf("session end with the activity log / without, 100,000 players: %.2f ms / %.2f ms = "
           "%.2fx (goal <= 1.1x)\n",
           median_of(league_ms), median_of(plain_ms), median_of(ratios));
    if (chdir("/") == 0)
        nftw(dir, remove_one, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
