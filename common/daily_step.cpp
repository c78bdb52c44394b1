// The once-a-day step under its own lock.
#include "common/daily_step.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "common/dates.h"
#include "common/default_market.h"
#include "common/exclusive_lock.h"
#include "common/market_file.h"
#include "common/player_update.h"
#include "common/wait_clock.h"

static const char LOCK_FILE[] = "market.lck";
static const int RETRY_PAUSE_MS = 10;

// Opens market.lck (created 0600 when missing, never through a symbolic link) and takes both
// exclusive locks, trying again until the wait runs out. Returns the descriptor or -1.
static int lock_step(int wait_ms) {
    int64_t deadline = wait_clock_ms() + wait_ms;
    for (;;) {
        int fd = open(LOCK_FILE, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (lock_exclusive_both(fd))
                return fd;
            close(fd);
        }
        if (wait_clock_ms() >= deadline)
            return -1;
        wait_pause_ms(RETRY_PAUSE_MS);
    }
}

// The built-in market with market.dat read over it. A file that is there but not readable
// whole (a save of another copy holds it) is tried again until the wait runs out. Returns
// read_stock_data's result.
static int read_market_file(int wait_ms) {
    int64_t deadline = wait_clock_ms() + wait_ms;
    for (;;) {
        set_default_market();
        int rc = read_stock_data();
        if (rc != STOCK_SHORT || wait_clock_ms() >= deadline)
            return rc;
        wait_pause_ms(RETRY_PAUSE_MS);
    }
}

static bool already_current(const char *last_update, const char *today) {
    int stored = date_day_number(last_update);
    return stored != -1 && stored >= date_day_number(today);
}

// Saves `market`, trying again while market.dat cannot be opened (a copy of the game is
// reading it) until the wait runs out. Returns write_stock_data's result.
static int save_market(int wait_ms) {
    int64_t deadline = wait_clock_ms() + wait_ms;
    for (;;) {
        int rc = write_stock_data();
        if (rc != STOCK_MISSING || wait_clock_ms() >= deadline)
            return rc;
        wait_pause_ms(RETRY_PAUSE_MS);
    }
}

// Saves the moved market, rewrites the players and saves again with the units that came back.
static int save_and_rewrite(const char *today, const char *previous, int wait_ms, int done) {
    if (save_market(wait_ms) != STOCK_OK)
        return DAILY_NOT_SAVED;
    if (update_players_waiting(today, previous, wait_ms) != 0)
        return done == DAILY_FRESH ? DAILY_FRESH : DAILY_PLAYERS_KEPT;
    // The first save stands if this one fails: only the units returned today are then missing
    // from market.dat, and the session's own save at its end carries them.
    save_market(wait_ms);
    return done;
}

static int step_locked(const char *today, DailyMarketUpdate update, char *previous_update, int wait_ms) {
    int read = read_market_file(wait_ms);
    if (read == STOCK_SHORT)
        return DAILY_UNREADABLE;
    char previous[DATE_SIZE];
    memcpy(previous, market.last_update, DATE_SIZE);
    previous[DATE_SIZE - 1] = '\0';
    if (previous_update)
        memcpy(previous_update, previous, DATE_SIZE);
    if (read == STOCK_MISSING) {
        update(today, false);
        return save_and_rewrite(today, previous, wait_ms, DAILY_FRESH);
    }
    if (already_current(previous, today))
        return DAILY_CURRENT;
    update(today, true);
    return save_and_rewrite(today, previous, wait_ms, DAILY_STEPPED);
}

int daily_step_waiting(const char *today, DailyMarketUpdate update, char *previous_update, int wait_ms) {
    if (wait_ms < 0)
        wait_ms = 0;
    int lock = lock_step(wait_ms);
    if (lock < 0)
        return DAILY_BUSY;
    int rc = step_locked(today, update, previous_update, wait_ms);
    close(lock);
    return rc;
}

int daily_step(const char *today, DailyMarketUpdate update, char *previous_update) {
    return daily_step_waiting(today, update, previous_update, DAILY_STEP_WAIT_MS);
}
