#include "market/trading/shared_data.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/data_fault.h"
#include "common/data_lock.h"
#include "common/dates.h"
#include "common/fd_io.h"
#include "common/journal.h"
#include "common/league/activity_log.h"
#include "common/league/league_replay.h"
#include "common/market_file.h"
#include "common/market_merge.h"
#include "common/market_store.h"
#include "common/names_equal.h"
#include "common/player_block.h"
#include "common/player_scan.h"
#include "common/player_update.h"
#include "doorlog/door_log.h"
#include "market/screens/error_log.h"
#include "market/screens/session_state.h"
#include "market/terminal/caller_line.h"
#include "market/trading/net_worth.h"
#include "market/trading/session_activity.h"
#include "market/trading/trading.h"

Market market_base;

namespace {

// The date of the market whose events the caller's record has had: the record catches up
// once when a save finds the stored market of a later day.
char record_market_date[DATE_SIZE];

// Which market.plr the caller's record was found in (by device and inode): after a daily
// rewrite by another copy the remembered position means nothing and the file is searched.
bool player_file_known = false;
dev_t player_file_device;
ino_t player_file_inode;

}   // namespace

const char *shared_data_record_date() {
    return record_market_date;
}

void shared_data_start() {
    market_base = market;
    std::memcpy(record_market_date, market.last_update, DATE_SIZE);
    record_market_date[DATE_SIZE - 1] = '\0';
}

namespace {

// market.dat as stored, read with the lock held shared. True when read whole.
bool read_stored_market(Market *stored) {
    static unsigned char bytes[MARKET_FILE_SIZE];
    DataLock lock;
    data_lock_init(&lock);
    int taken = data_lock_take(&lock, DATA_SHARED, DATA_LOCK_START_WAIT_MS);
    bool read = (taken == DATA_LOCK_OK || taken == DATA_LOCK_JOURNAL) &&
                market_store_read(bytes, stored) == MARKET_STORE_OK;
    data_lock_release(&lock);
    return read;
}

// Notes which file the status is of; true when it is the one noted before.
bool remember_status(bool known, const struct stat &status) {
    player_file_known = known;
    if (!player_file_known)
        return false;
    bool same = status.st_dev == player_file_device && status.st_ino == player_file_inode;
    player_file_device = status.st_dev;
    player_file_inode = status.st_ino;
    return same;
}

bool remember_file(int fd) {
    struct stat status;
    return remember_status(fd >= 0 && fstat(fd, &status) == 0, status);
}

}   // namespace

void shared_data_note_market_read() {
    struct stat status;
    remember_status(stat("market.plr", &status) == 0, status);
}

void shared_data_note_player_file(int fd) {
    if (fd < 0) {
        player_file_known = false;
        return;
    }
    bool known = player_file_known;
    if (remember_file(fd) || !known)
        return;
    // Another copy's daily rewrite came between the market's read and the lookup (a new day
    // began in that moment): the record already has the day of the market stored now.
    static Market stored;
    if (read_stored_market(&stored)) {
        std::memcpy(record_market_date, stored.last_update, DATE_SIZE);
        record_market_date[DATE_SIZE - 1] = '\0';
    }
}

namespace {

bool same_day(const Market *a, const Market *b) {
    return std::strncmp(a->last_update, b->last_update, DATE_SIZE) == 0;
}

// Takes the stored market into the image and the base. On the session's own day the image
// becomes the stored market with the session's unsaved changes on top. Once another copy has
// moved the market to a later day the session goes on showing its own day's prices, and only
// the counts are taken: the image's counts as the stored ones plus the unsaved amounts. With
// `saved` the session's changes are in `stored` already, and nothing is left unsaved.
void adopt_stored(const Market *stored, bool saved) {
    static Market merged;
    merged = *stored;
    if (!saved)
        market_merge(&market_base, &market, &merged);
    if (same_day(stored, &market)) {
        market = merged;
        market_base = *stored;
        return;
    }
    for (int c = 0; c < COMPANY_COUNT; c++)
        for (int k = 0; k < KIND_COUNT; k++)
            market.companies[c].available[k] = merged.companies[c].available[k];
    if (saved) {
        market_base = market;
    } else {
        for (int c = 0; c < COMPANY_COUNT; c++)
            for (int k = 0; k < KIND_COUNT; k++)
                market_base.companies[c].available[k] = stored->companies[c].available[k];
    }
}

}   // namespace

void shared_data_refresh() {
    if (!market_loaded)
        return;
    // When it cannot be read the image's counts stay; the trade is checked again when saved.
    static Market stored;
    if (read_stored_market(&stored))
        adopt_stored(&stored, false);
}

// --- the caller's record in market.plr

namespace {

int names_match(const char *stored, const char *own) {
    char a[NAME_SIZE];
    char b[NAME_SIZE];
    std::memcpy(a, stored, NAME_SIZE - 1);
    a[NAME_SIZE - 1] = '\0';
    std::memcpy(b, own, NAME_SIZE - 1);
    b[NAME_SIZE - 1] = '\0';
    return names_equal(a, b);
}

// The record named like the caller anywhere in the file, or the end of the last whole record.
// -1 when the file could not be read through (the record may lie in the part not read).
int64_t search_record(int fd) {
    static PlayerScan scan;
    static Player record;
    if (lseek(fd, 0, SEEK_SET) != 0)
        return -1;
    char own[NAME_SIZE];
    std::memcpy(own, player.name, NAME_SIZE - 1);
    own[NAME_SIZE - 1] = '\0';
    NameKey key;
    name_key_make(&key, own);
    player_scan_begin(&scan, fd);
    int64_t position;
    int rc = player_scan_find(&scan, &key, &record, &position);
    if (rc == SCAN_FAILED)
        return -1;
    return rc == SCAN_END ? player_scan_position(&scan) : position;
}

// Where the caller's record goes: the remembered place when the same file still holds the
// caller's name there (or still ends there, for a new player), else wherever a search finds
// it. -1 when that cannot be known.
int64_t locate_record(int fd) {
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    int64_t size = status.st_size;
    if (player_file_known && status.st_dev == player_file_device &&
        status.st_ino == player_file_inode && player_position >= 0) {
        unsigned char name[NAME_SIZE];
        if (player_position + PLAYER_FILE_SIZE <= size) {
            if (fd_read_at(fd, name, NAME_SIZE, player_position) == NAME_SIZE &&
                names_match((const char *)name, player.name))
                return player_position;
        } else if (player_position == size - size % PLAYER_FILE_SIZE) {
            return player_position;   // a new record, and nobody has added one since
        }
    }
    return search_record(fd);
}

}   // namespace

// --- one change of both files

struct PlayerWrite {
    int64_t position;
    int before_length;
    unsigned char before[PLAYER_FILE_SIZE];
    unsigned char after[PLAYER_FILE_SIZE];
};

namespace {

// Finds the caller's place and encodes the record for it. 0, or -1 when market.plr cannot
// be opened or read.
int prepare_player_write(PlayerWrite *write) {
    int fd;
    do {
        fd = open("market.plr", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    int rc = -1;
    int64_t position = locate_record(fd);
    if (position >= 0) {
        int64_t got = fd_read_at(fd, write->before, PLAYER_FILE_SIZE, position);
        if (got >= 0) {
            write->position = position;
            write->before_length = (int)got;
            // A record saved before the session is booked (with a trade) is dated today, with
            // no session counted yet on a day it had none, and worth what it holds: a record
            // still dated long ago would be dropped by the next day's rewrite while its caller
            // plays on, and a new one worth 0 would count as wiped out should the session
            // never reach its end.
            static Player copy;
            activity_record_as_saved(&player, today, current_net_worth(&player), &copy);
            player_encode(&copy, write->after);
            rc = 0;
            remember_file(fd);
        }
    }
    close(fd);
    return rc;
}

}   // namespace

enum { FAILED_MARKET = 1, FAILED_PLAYER = 2 };

namespace {

// The trade of shared_data_trade, checked against the stored counts (after the session's
// own unsaved amounts) and applied to the image and the record. Returns the quantity.
int32_t apply_trade(int kind, int security, int company, int32_t quantity, const Market *stored) {
    static Market merged;
    merged = *stored;
    market_merge(&market_base, &market, &merged);
    Company check = market.companies[company];
    std::memcpy(check.available, merged.companies[company].available, sizeof check.available);
    int32_t maximum = 0;
    if (trade_limit(kind, security, &check, &player.holdings[company], player.cash, &maximum) != nullptr)
        maximum = 0;
    if (quantity > maximum)
        quantity = maximum;
    if (quantity <= 0)
        return 0;
    // The day counts as traded as soon as one unit moves.
    std::memcpy(player.last_traded, today, DATE_SIZE);
    trade_apply(kind, security, &market.companies[company], &player.holdings[company],
                &player.cash, quantity);
    return quantity;
}

// The entry a save makes for itself: the trade (as traded) or the session end.
void own_entry(int trade_kind, int security, int company, int32_t quantity,
               const PlayerWrite *write, ActivityEntry *entry) {
    static const int TYPES[TRADE_KIND_COUNT] = {ACTIVITY_BUY, ACTIVITY_SELL, ACTIVITY_BUY_BACK,
                                                ACTIVITY_SHORT_SALE, ACTIVITY_EXERCISE};
    if (trade_kind < 0) {
        session_activity_entry(ACTIVITY_SESSION_END, -1, -1, 0, 0, entry);
    } else {
        const Company *c = &market.companies[company];
        int kind = trade_kind == TRADE_BUY || trade_kind == TRADE_SELL ? security
                   : trade_kind == TRADE_OPTION                        ? OPTIONS
                                                                       : COMMON;
        int32_t price = trade_kind == TRADE_OPTION ? c->conversion_price : c->price[kind][0];
        session_activity_entry(TYPES[trade_kind], company, kind, quantity, price, entry);
    }
    entry->digest_after = activity_digest_more(ACTIVITY_DIGEST_START, write->after,
                                               PLAYER_FILE_SIZE);
}

// On a board in a league: the waiting entries and the save's own into the change. 0, or -1
// when the log cannot be read on (the save is then not made).
int add_activity(JournalChange *change, int trade_kind, int security, int company, int32_t quantity,
                 const PlayerWrite *write) {
    static ActivityAppend activity;
    int logging = activity_append_begin(&activity);
    if (logging < 0)
        data_fault_note(ACTIVITY_LOG_PATH, EBADMSG);
    if (logging <= 0)
        return logging;
    int count = 0;
    const ActivityEntry *waiting = session_activity_waiting(&count);
    for (int i = 0; i < count; i++)
        (void)activity_append_add(&activity, &waiting[i]);
    ActivityEntry own;
    own_entry(trade_kind, security, company, quantity, write, &own);
    if (activity_append_add(&activity, &own) != 0) {
        data_fault_note(ACTIVITY_LOG_PATH, EBADMSG);
        return -1;
    }
    activity_append_to(&activity, change);
    return 0;
}

// The whole save under the exclusive lock. trade_kind < 0: no trade. Returns 0, or the
// FAILED_* parts that could not be saved; on failure the image and the record are as before.
int save_locked(int trade_kind, int security, int company, int32_t *quantity) {
    static unsigned char stored_bytes[MARKET_FILE_SIZE];
    static unsigned char after[MARKET_FILE_SIZE];
    static Market stored;
    static Market merged;
    static Market image_before;
    static Player record_before;
    static PlayerWrite write;
    const int parts = (market_loaded ? FAILED_MARKET : 0) | (player_loaded ? FAILED_PLAYER : 0);

    int read = market_store_read(stored_bytes, &stored);
    if (read == MARKET_STORE_SHORT && market_loaded)
        return parts | FAILED_MARKET;
    // market.dat removed during the session (the sysop starts the companies afresh that
    // way): it is made again from what the session read, with the session's changes.
    if (read != MARKET_STORE_OK)
        stored = market_loaded ? market_base : market;
    const int stored_length = read == MARKET_STORE_OK ? MARKET_FILE_SIZE : JOURNAL_NO_FILE;
    image_before = market;
    record_before = player;
    char record_date[DATE_SIZE];
    std::memcpy(record_date, record_market_date, DATE_SIZE);

    // Another copy moved the market on since the record was read: the daily rewrite gave the
    // stored record that day's events, and this copy of it gets the same now. On a board in a
    // league several days may have been applied meanwhile: each of them, in order.
    if (player_loaded && date_day_number(stored.last_update) > date_day_number(record_market_date)) {
        char stored_date[DATE_SIZE];
        std::memcpy(stored_date, stored.last_update, DATE_SIZE);
        stored_date[DATE_SIZE - 1] = '\0';
        if (league_replay_days(&player, record_market_date, stored_date) == 0)
            update_player_record(&player, &stored, stored.last_update, record_market_date);
        std::memcpy(record_market_date, stored.last_update, DATE_SIZE);
    }
    if (trade_kind >= 0)
        *quantity = apply_trade(trade_kind, security, company, *quantity, &stored);

    JournalChange change;
    journal_change_init(&change);
    merged = stored;
    if (market_loaded) {
        market_merge(&market_base, &market, &merged);
        market_encode(&merged, after);
        // A session that changed nothing of the market leaves market.dat alone.
        if (read != MARKET_STORE_OK || std::memcmp(after, stored_bytes, MARKET_FILE_SIZE) != 0)
            journal_add(&change, JOURNAL_MARKET, 0, after, MARKET_FILE_SIZE, stored_bytes,
                        stored_length);
    }
    int failed = 0;
    if (player_loaded) {
        if (prepare_player_write(&write) != 0)
            failed = parts;
        else
            journal_add(&change, JOURNAL_PLAYERS, write.position, write.after, PLAYER_FILE_SIZE,
                        write.before, write.before_length);
        if (failed == 0 && add_activity(&change, trade_kind, security, company,
                                        trade_kind >= 0 ? *quantity : 0, &write) != 0)
            failed = parts;
    }
    if (failed == 0 && change.count > 0 && journal_commit(&change) == JOURNAL_NOT_MADE)
        failed = parts;
    if (failed != 0) {
        market = image_before;
        player = record_before;
        std::memcpy(record_market_date, record_date, DATE_SIZE);
        return failed;
    }
    if (player_loaded)
        player_position = write.position;
    if (market_loaded)
        adopt_stored(&merged, true);
    session_activity_clear();
    return 0;
}

// market.err: the file that stood in the way when it is market.lck or market.jnl (the data
// files were never reached), else which of the data files were not saved.
void log_failure(int failed) {
    if (log_data_fault())
        return;
    if (failed & FAILED_MARKET)
        log_error("Error - Can't save market info file (market.dat).\n");
    if (failed & FAILED_PLAYER)
        log_error("Error - Can't save player file (market.plr).\n");
}

// What was saved, for the door log.
const char *saved_parts() {
    return market_loaded && player_loaded ? "market.dat and market.plr"
           : market_loaded              ? "market.dat"
                                        : "market.plr";
}

// Why a save failed, for the door log.
void log_save_failed(const char *what, int taken) {
    DataFault fault = data_fault_last();
    if (taken == DATA_LOCK_TIMEOUT)
        door_log("save (%s): FAILED: %s", what,
                 caller_hung_up() ? "the caller hung up while market.lck was held"
                                  : "the lock was held past the deadline");
    else if (fault.file != nullptr)
        door_log("save (%s): FAILED: %s: %s", what, fault.file, data_fault_reason(fault));
    else
        door_log("save (%s): FAILED", what);
}

int save(int trade_kind, int security, int company, int32_t *quantity) {
    DataLock lock;
    data_lock_init(&lock);
    int failed;
    int taken = data_lock_take(&lock, DATA_EXCLUSIVE, DATA_LOCK_SAVE_WAIT_MS);
    if (taken != DATA_LOCK_OK)
        failed = (market_loaded ? FAILED_MARKET : 0) | (player_loaded ? FAILED_PLAYER : 0);
    else
        failed = save_locked(trade_kind, security, company, quantity);
    data_lock_release(&lock);
    const char *what = trade_kind >= 0 ? "trade" : "session end";
    if (failed == 0) {
        door_log("save (%s): %s saved", what, saved_parts());
        return 0;
    }
    log_save_failed(what, taken);
    log_failure(failed);
    return failed;
}

}   // namespace

int shared_data_save() {
    if (!market_loaded && !player_loaded)
        return SHARED_SKIPPED;
    int32_t none = 0;
    return save(-1, 0, 0, &none) == 0 ? SHARED_SAVED : SHARED_FAILED;
}

int32_t shared_data_trade(int kind, int security, int company, int32_t quantity) {
    if (quantity <= 0)
        return 0;
    if (!market_loaded && !player_loaded) {
        std::memcpy(player.last_traded, today, DATE_SIZE);
        trade_apply(kind, security, &market.companies[company], &player.holdings[company],
                    &player.cash, quantity);
        return quantity;
    }
    return save(kind, security, company, &quantity) == 0 ? quantity : SHARED_FAILED;
}
