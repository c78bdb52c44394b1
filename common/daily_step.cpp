// The once-a-day step under the data lock, made as one change of both files.
#include "common/daily_step.h"

#include <cstring>
#include <unistd.h>

#include "common/data_lock.h"
#include "common/dates.h"
#include "common/default_market.h"
#include "common/journal.h"
#include "common/market_file.h"
#include "common/market_store.h"
#include "common/os_calls.h"
#include "common/player_update.h"
#include "common/wait_clock.h"

namespace {

bool already_current(const char *last_update, const char *today) {
    int stored = date_day_number(last_update);
    return stored != -1 && stored >= date_day_number(today);
}

// The moved market (and the players' new day, when there is a market.plr) as one change, with
// the caller's further write when there is one. `before` holds market.dat as read,
// `had_market` whether there was one. On failure the global `market` is put back as stored
// (or the built-in companies when there was none).
int save_step(const char *today, const char *previous, const unsigned char *before, bool had_market,
              const JournalWrite *extra, DailyStepMore more, int done) {
    static unsigned char after[MARKET_FILE_SIZE];
    Market unmoved;
    if (had_market)
        market_decode(before, &unmoved);

    ReturnedUnits returned;
    int64_t rewrite_size = -1;
    int rewrite = prepare_player_rewrite(today, previous, &returned, &rewrite_size);
    if (rewrite == REWRITE_FAILED) {
        if (had_market)
            market = unmoved;
        else
            set_default_market();
        return DAILY_PLAYERS_NOT_SAVED;
    }
    if (rewrite == REWRITE_READY)
        return_units(&market, &returned);

    market_encode(&market, after);
    JournalChange change;
    journal_change_init(&change);
    journal_add(&change, JOURNAL_MARKET, 0, after, MARKET_FILE_SIZE, before,
                had_market ? MARKET_FILE_SIZE : JOURNAL_NO_FILE);
    if (extra != nullptr)
        journal_add(&change, extra->file, extra->offset, extra->after, extra->length, extra->before,
                    extra->before_length);
    change.players_rewrite_size = rewrite == REWRITE_READY ? rewrite_size : -1;
    int rc = more != nullptr && more(&returned, &change) != 0 ? JOURNAL_NOT_MADE
                                                              : journal_commit(&change);
    if (rc == JOURNAL_NOT_MADE) {
        if (rewrite == REWRITE_READY)
            os().unlink("market.tmp");   // never renamed: the players stay as they were
        if (had_market)
            market = unmoved;
        else
            set_default_market();
        return DAILY_NOT_SAVED;
    }
    // JOURNAL_LEFT_OVER: the change is on disk in the journal, and whoever takes the lock
    // next (this copy included) finishes it.
    return done;
}

}   // namespace

int daily_step_commit(const char *today, const char *previous, const unsigned char *before,
                      const JournalWrite *extra, DailyStepMore more) {
    return save_step(today, previous, before, true, extra, more, DAILY_STEPPED);
}

int daily_step_locked(const char *today, DailyMarketUpdate update, char *previous_update) {
    static unsigned char before[MARKET_FILE_SIZE];
    set_default_market();
    int read = market_store_read(before, &market);
    if (read == MARKET_STORE_SHORT)
        return DAILY_UNREADABLE;
    char previous[DATE_SIZE];
    memcpy(previous, market.last_update, DATE_SIZE);
    previous[DATE_SIZE - 1] = '\0';
    if (previous_update)
        memcpy(previous_update, previous, DATE_SIZE);
    if (read == MARKET_STORE_MISSING) {
        update(today, false);
        return save_step(today, previous, before, false, nullptr, nullptr, DAILY_FRESH);
    }
    if (already_current(previous, today))
        return DAILY_CURRENT;
    update(today, true);
    return save_step(today, previous, before, true, nullptr, nullptr, DAILY_STEPPED);
}

namespace {

// Under the shared lock: 1 when market.dat is already today's (adopted into `market`), else 0.
int current_under_shared_lock(const char *today, char *previous_update, int wait_ms) {
    static unsigned char bytes[MARKET_FILE_SIZE];
    DataLock lock;
    data_lock_init(&lock);
    int taken = data_lock_take(&lock, DATA_SHARED, wait_ms);
    if (taken != DATA_LOCK_OK) {
        data_lock_release(&lock);
        return 0;
    }
    static Market read;
    set_default_market();
    read = market;
    int rc = market_store_read(bytes, &read);
    data_lock_release(&lock);
    if (rc != MARKET_STORE_OK || !already_current(read.last_update, today))
        return 0;
    market = read;
    if (previous_update) {
        memcpy(previous_update, read.last_update, DATE_SIZE);
        previous_update[DATE_SIZE - 1] = '\0';
    }
    return 1;
}

}   // namespace

int daily_step_waiting(const char *today, DailyMarketUpdate update, char *previous_update, int wait_ms) {
    // The copies that come after the one that moves the market only need to see that it
    // has moved, and may see it together.
    int64_t deadline = wait_clock_ms() + (wait_ms < 0 ? 0 : wait_ms);
    if (current_under_shared_lock(today, previous_update, wait_ms < 0 ? 0 : wait_ms))
        return DAILY_CURRENT;
    int64_t left = deadline - wait_clock_ms();
    DataLock lock;
    data_lock_init(&lock);
    int taken = data_lock_take(&lock, DATA_EXCLUSIVE, left > 0 ? (int)left : 0);
    if (taken == DATA_LOCK_TIMEOUT || taken == DATA_LOCK_FAILED)
        return DAILY_BUSY;
    if (taken == DATA_LOCK_JOURNAL) {
        data_lock_release(&lock);
        return DAILY_UNREADABLE;   // a change left unfinished that cannot be finished
    }
    int rc = daily_step_locked(today, update, previous_update);
    data_lock_release(&lock);
    return rc;
}

int daily_step(const char *today, DailyMarketUpdate update, char *previous_update) {
    return daily_step_waiting(today, update, previous_update, DAILY_STEP_WAIT_MS);
}
