// The coordinator's replay of a board's activity, against the board's own daily step.
//
//   replay       league_verify_board over a board of 1,000 players who each play a session
//                of several trades every day for five league days (the files the board
//                sealed), per 1,000 sessions;
//   daily step   the board's own rewrite of market.plr (prepare_player_rewrite, flushed and
//                renamed) over the same players on each of those days, per day.
// The history is made first with the game's own rules and daily rewrite (not timed); each
// round then times both, one after the other, and each figure is the median of the rounds.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <ftw.h>
#include <unistd.h>

#include <vector>

#include "bench/bench_support.h"
#include "marketctl/board_history_test_support.h"

namespace {

constexpr int PLAYERS = 1000;
constexpr int DAYS = 5;
constexpr int ROUNDS = 5;

double now_ms() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

int remove_one(const char *path, const struct stat *, int, struct FTW *) {
    return remove(path);
}

// Every player's session of a day: a buy of two kinds, a sale, a report now and then.
void play_day(history::Board *b, int day) {
    for (int i = 0; i < PLAYERS; i++) {
        char name[NAME_SIZE];
        player_name(name, i);
        history::Session s = history::start(b, name);
        const int company = (i + day) % COMPANY_COUNT;
        history::trade(b, &s, TRADE_BUY, COMMON, company, 3);
        history::trade(b, &s, TRADE_BUY, PREFERRED, (company + 5) % COMPANY_COUNT, 2);
        history::trade(b, &s, TRADE_SELL, COMMON, company, 1);
        if (i % 7 == 0)
            history::reports(&s, company, 1);
        history::end(b, &s);
    }
}

// The board's own daily step over file k's players: the rewrite the day after it.
double timed_daily_step(const std::vector<VerifyDay> &days, const history::Board &b, size_t k) {
    const ActivityFile &before = b.files[k];
    history::write_records(before.records);
    Market saved = market;
    market = days[(size_t)before.day].market;   // the next day's market
    ReturnedUnits returned;
    int64_t size = 0;
    double start = now_ms();
    int rc = prepare_player_rewrite(days[(size_t)before.day].date, before.date, &returned, &size);
    if (rc == REWRITE_READY)
        rc = rename("market.tmp", "market.plr");
    double took = now_ms() - start;
    market = saved;
    return rc == 0 ? took : -1;
}

}   // namespace

int main() {
    char dir[PATH_MAX];
    const char *base = getenv("TMPDIR");
    snprintf(dir, sizeof dir, "%s/vtx-replay-XXXXXX", base && *base ? base : "/tmp");
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0)
        return 1;
    std::vector<VerifyDay> days = history::published_days(DAYS + 1, 29, 7);
    Market saved = market;
    set_default_market();
    Market own = market;
    market = saved;
    history::set_text(own.last_update, DATE_SIZE, history::date_of(28).c_str());
    static history::Board board;
    history::board_begin(&board, "alpha", &days, own, {});
    history::apply_day(&board);
    for (int d = 1; d <= DAYS; d++) {
        play_day(&board, d);
        history::apply_day(&board);
    }
    int64_t sessions = 0;
    for (const ActivityFile &f : board.files)
        for (const ActivityEntry &e : f.entries)
            sessions += e.type == ACTIVITY_SESSION_END;

    std::vector<double> replay_ms, step_ms, ratios;
    for (int round = 0; round < ROUNDS; round++) {
        BoardVerdict verdict;
        double start = now_ms();
        int rc = league_verify_board(days, board.files, &verdict);
        double replay = (now_ms() - start) * 1000.0 / (double)sessions;
        int verified = 0;
        for (const VerifiedPlayer &p : verdict.players)
            verified += p.verified;
        if (rc != 0 || verified != PLAYERS || !verdict.problem.empty()) {
            printf("replay: %d of %d players verified (%s)\n", verified, PLAYERS,
                   verdict.problem.c_str());
            return 1;
        }
        double step = 0;
        for (size_t k = 1; k < board.files.size(); k++) {
            double one = timed_daily_step(days, board, k);
            if (one < 0) {
                printf("daily step: the rewrite failed\n");
                return 1;
            }
            step += one;
        }
        step /= (double)(board.files.size() - 1);
        replay_ms.push_back(replay);
        step_ms.push_back(step);
        ratios.push_back(replay / (step > 0 ? step : 1));
        printf("replay, round %d: %.2f ms per 1,000 sessions; daily step %.2f ms\n", round + 1,
               replay, step);
    }
    printf("replay per 1,000 sessions / the board's daily step over its 1,000 players: "
           "%.2f ms / %.2f ms = %.2fx (%ld sessions over %d days)\n",
           median_of(replay_ms), median_of(step_ms), median_of(ratios), (long)sessions, DAYS);
    if (chdir("/") == 0)
        nftw(dir, remove_one, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
