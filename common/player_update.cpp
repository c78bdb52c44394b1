// The daily rewrite of market.plr.
#include "common/player_update.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/dates.h"
#include "common/digest64.h"
#include "common/exclusive_lock.h"
#include "common/market_file.h"
#include "common/os_calls.h"
#include "common/player_block.h"
#include "common/saturate.h"
#include "common/wait_clock.h"

namespace {

const char PLAYER_FILE[] = "market.plr";
const char TEMPORARY_FILE[] = "market.tmp";
const int RETRY_PAUSE_MS = 10;

// A date field as at most 11 characters and a NUL, whatever the record holds after it.
void date_copy(char out[DATE_SIZE], const char *date) {
    size_t length = strnlen(date, DATE_SIZE - 1);
    memcpy(out, date, length);
    out[length] = '\0';
}

bool new_month(const char *today, const char *previous_update) {
    char a[DATE_SIZE], b[DATE_SIZE];
    date_copy(a, today);
    date_copy(b, previous_update);
    return strncmp(a, b, 3) != 0;
}

// A crashed common stock leaves nothing to buy back: the short seller gets his deposit (half
// the sale) and the sale's proceeds.
void settle_short_at_zero(Player *player, Holding *h) {
    int64_t sale = (int64_t)h->short_price * h->short_shares;
    player->cash = saturate_int32((int64_t)player->cash + sale / 2);
    player->cash = saturate_int32((int64_t)player->cash + sale);
    h->short_shares = 0;
}

void count_events(Holding *h, const Company *c) {
    for (int k = 0; k < KIND_COUNT; k++)
        h->crash_count[k] = saturate_int16((int64_t)h->crash_count[k] + c->crash_flag[k]);
    h->split_count = saturate_int16((int64_t)h->split_count + c->split_flag);
}

void apply_crashes(Player *player, Holding *h, const Company *c) {
    if (c->crash_flag[OPTIONS])
        h->held[OPTIONS] = 0;
    if (c->crash_flag[COMMON]) {
        h->held[COMMON] = 0;
        if (h->short_shares != 0)
            settle_short_at_zero(player, h);
    }
    if (c->crash_flag[PREFERRED])
        h->held[PREFERRED] = 0;
    if (c->crash_flag[BONDS])
        h->held[BONDS] = 0;
}

void apply_split(Holding *h, const Company *c) {
    if (!c->split_flag)
        return;
    for (int k = 0; k < KIND_COUNT; k++)
        h->held[k] = saturate_int32(2 * (int64_t)h->held[k]);
    h->short_shares = saturate_int32(2 * (int64_t)h->short_shares);
    h->short_price = saturate_int16(((int32_t)h->short_price + 1) / 2);
}

// Bonds mature at the greater of their price and their guaranteed value; blue chips pay 2% on
// common and 4% on preferred shares, on the holdings as the day's split left them.
void apply_month_end(Player *player, Holding *h, const Company *c, int64_t *returned_bonds) {
    if (h->held[BONDS] > 0) {
        int64_t value = c->price[BONDS][0] > c->bond_value ? c->price[BONDS][0] : c->bond_value;
        player->cash = saturate_int32((int64_t)player->cash + h->held[BONDS] * value);
        *returned_bonds += h->held[BONDS];
        h->held[BONDS] = 0;
    }
    if (h->held[COMMON] > 0 && c->company_type == BLUE_CHIP)
        player->cash = saturate_int32((int64_t)player->cash +
                                      (int64_t)c->price[COMMON][0] * h->held[COMMON] / 50);
    if (h->held[PREFERRED] > 0 && c->company_type == BLUE_CHIP)
        player->cash = saturate_int32((int64_t)player->cash +
                                      (int64_t)c->price[PREFERRED][0] * h->held[PREFERRED] / 25);
}

void apply_events(Player *player, const Market *image, bool month_end, ReturnedUnits *returned) {
    for (int i = 0; i < COMPANY_COUNT; i++) {
        const Company *c = &image->companies[i];
        Holding *h = &player->holdings[i];
        count_events(h, c);
        apply_crashes(player, h, c);
        apply_split(h, c);
        int64_t matured = 0;
        if (month_end)
            apply_month_end(player, h, c, &matured);
        if (returned)
            returned->units[i][BONDS] += matured;
    }
}

}   // namespace

void update_player_record(Player *player, const Market *image, const char *today,
                          const char *previous_update, ReturnedUnits *returned) {
    apply_events(player, image, new_month(today, previous_update), returned);
}

void update_player_record(Player *player, const Market *image, const char *today,
                          const char *previous_update) {
    update_player_record(player, image, today, previous_update, nullptr);
}

namespace {

// A dropped player's holdings, after the day's crashes and splits, go back to the market; the
// shares he sold short with them, as when a wiped-out player starts again.
void return_holdings(Player *player, const Market *image, ReturnedUnits *returned) {
    apply_events(player, image, false, nullptr);
    for (int i = 0; i < COMPANY_COUNT; i++) {
        const Holding *h = &player->holdings[i];
        for (int k = 0; k < KIND_COUNT; k++)
            if (h->held[k] > 0)
                returned->units[i][k] += h->held[k];
        if (h->short_shares > 0)
            returned->units[i][COMMON] += h->short_shares;
    }
}

}   // namespace

void return_units(Market *image, const ReturnedUnits *returned) {
    for (int i = 0; i < COMPANY_COUNT; i++) {
        Company *c = &image->companies[i];
        for (int k = 0; k < KIND_COUNT; k++) {
            int64_t units = returned->units[i][k];
            if (units <= 0 || c->available[k] >= c->total[k])
                continue;
            int64_t now = (int64_t)c->available[k] + units;
            c->available[k] = saturate_int32(now > c->total[k] ? c->total[k] : now);
        }
    }
}

namespace {

bool expired_by_day(const char *last_played, int today_day) {
    char seen[DATE_SIZE];
    date_copy(seen, last_played);
    return (int64_t)date_day_number(seen) + 30 < (int64_t)today_day;
}

}   // namespace

int player_expired(const char *last_played, const char *today) {
    char now[DATE_SIZE];
    date_copy(now, today);
    return expired_by_day(last_played, date_day_number(now)) ? 1 : 0;
}

enum PlayersResult {
    PLAYERS_BUSY    = -1,   // another copy writes it
    PLAYERS_MISSING = -2,   // no market.plr, or no plain file in its place
};

namespace {

// Opens market.plr for reading with both locks shared, so no copy of the game writes a record
// while it is copied (a writer that won only one lock kind is kept out too). Returns the
// descriptor or a PlayersResult.
int open_players() {
    for (int attempt = 0; attempt < 3; attempt++) {
        int fd = os().open(PLAYER_FILE, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return errno == ENOENT ? PLAYERS_MISSING : PLAYERS_BUSY;
        }
        // A directory or a pipe in its place holds no players to rewrite (and a pipe would
        // never be read to its end).
        struct stat kind;
        if (fstat(fd, &kind) != 0 || !S_ISREG(kind.st_mode)) {
            close(fd);
            return PLAYERS_MISSING;
        }
        if (!lock_shared_both(fd)) {
            close(fd);
            continue;
        }
        // A rewrite that finished between the open and the lock put a new file in its place:
        // copying the old one would undo that rewrite.
        struct stat opened, named;
        if (fstat(fd, &opened) != 0 || stat(PLAYER_FILE, &named) != 0 ||
            opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
            close(fd);
            continue;
        }
        return fd;
    }
    return PLAYERS_BUSY;
}

}   // namespace

enum TemporaryResult {
    TEMPORARY_BUSY   = -1,   // another copy holds it
    TEMPORARY_FAILED = -2,   // cannot be made
};

namespace {

// Opens market.tmp for rewriting: created 0600 if missing, exclusively locked, then emptied.
// A symbolic link in its place is removed, never followed; anything else that is not a plain
// file is refused. Returns the descriptor or a TemporaryResult.
int open_temporary() {
    struct stat named;
    if (lstat(TEMPORARY_FILE, &named) == 0 && !S_ISREG(named.st_mode)) {
        if (!S_ISLNK(named.st_mode) || os().unlink(TEMPORARY_FILE) != 0)
            return TEMPORARY_FAILED;
    }
    for (int attempt = 0; attempt < 3; attempt++) {
        int fd = os().open(TEMPORARY_FILE, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return TEMPORARY_FAILED;
        }
        if (!lock_exclusive_both(fd)) {
            close(fd);
            continue;
        }
        // Another rewrite may have renamed the file we opened to market.plr before we got the
        // lock: only the file still named market.tmp may be emptied.
        struct stat opened;
        if (fstat(fd, &opened) != 0 || lstat(TEMPORARY_FILE, &named) != 0 ||
            opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
            close(fd);
            continue;
        }
        if (os().ftruncate(fd, 0) != 0) {
            os().unlink(TEMPORARY_FILE);
            close(fd);
            return TEMPORARY_FAILED;
        }
        return fd;
    }
    return TEMPORARY_BUSY;
}

// 1 when the day's events change no holding: no crash, no split, no month end.
bool quiet_day(const Market *image, bool month_end) {
    if (month_end)
        return false;
    for (int i = 0; i < COMPANY_COUNT; i++) {
        const Company *c = &image->companies[i];
        if (c->split_flag)
            return false;
        for (int k = 0; k < KIND_COUNT; k++)
            if (c->crash_flag[k])
                return false;
    }
    return true;
}

}   // namespace

// Whether a last_played field is expired, remembered for the last field seen: most records
// of a day share a handful of dates.
struct ExpiryCache {
    int today_day;
    bool known;
    char field[DATE_SIZE];
    bool expired;
};

namespace {

bool expired_cached(ExpiryCache *cache, const char *field) {
    if (!cache->known || memcmp(cache->field, field, DATE_SIZE) != 0) {
        memcpy(cache->field, field, DATE_SIZE);
        cache->expired = expired_by_day(field, cache->today_day);
        cache->known = true;
    }
    return cache->expired;
}

// Copies every whole record of market.plr to market.tmp, updated or dropped, a block at a
// time. On a day whose events change no holding a kept record goes over as its file bytes.
// Returns 0 when every record the file's size promises was read and written whole.
int copy_players(int from, int to, const char *today, const char *previous_update,
                 ReturnedUnits *returned) {
    static PlayerBlockReader reader;
    static PlayerBlockWriter writer;
    struct stat status;
    if (fstat(from, &status) != 0)
        return -1;
    int64_t records = (int64_t)status.st_size / PLAYER_FILE_SIZE;
    bool month_end = new_month(today, previous_update);
    bool quiet = quiet_day(&market, month_end);
    char now[DATE_SIZE];
    date_copy(now, today);
    ExpiryCache expiry;
    expiry.today_day = date_day_number(now);
    expiry.known = false;
    player_reader_init(&reader, from);
    player_writer_init(&writer, to);
    Player player;
    for (int64_t r = 0; r < records; r++) {
        const unsigned char *bytes = nullptr;
        if (player_reader_next_bytes(&reader, &bytes) != 1)
            return -1;
        if (expired_cached(&expiry, player_bytes_last_played(bytes))) {
            player_decode(bytes, &player);
            return_holdings(&player, &market, returned);
            returned->dropped++;
            returned->dropped_names = digest64_more(returned->dropped_names, bytes, NAME_SIZE);
            continue;
        }
        if (quiet) {
            if (player_writer_put_bytes(&writer, bytes) != 0)
                return -1;
            continue;
        }
        player_decode(bytes, &player);
        apply_events(&player, &market, month_end, returned);
        if (player_writer_put(&writer, &player) != 0)
            return -1;
    }
    return player_writer_flush(&writer);
}

// One try at the whole rewrite. Returns 0 when market.plr was replaced, 1 when market.plr or
// market.tmp was busy (nothing changed), -1 on any other failure (nothing changed).
int rewrite_once(const char *today, const char *previous_update, ReturnedUnits *returned) {
    int from = open_players();
    if (from < 0)
        return from == PLAYERS_BUSY ? 1 : -1;
    int to = open_temporary();
    if (to < 0) {
        close(from);
        return to == TEMPORARY_BUSY ? 1 : -1;
    }
    int rc = copy_players(from, to, today, previous_update, returned);
    if (rc == 0 && os().fsync(to) != 0)
        rc = -1;
    // Renamed while both locks are held: no other copy writes to the old market.plr meanwhile,
    // and the new one is whole before anyone can open it.
    if (rc == 0 && os().rename(TEMPORARY_FILE, PLAYER_FILE) != 0)
        rc = -1;
    if (rc != 0)
        os().unlink(TEMPORARY_FILE);
    close(to);
    close(from);
    if (rc == 0)
        (void)fsync_directory(".");
    return rc;
}

}   // namespace

int prepare_player_rewrite(const char *today, const char *previous_update,
                           ReturnedUnits *returned, int64_t *size) {
    memset(returned, 0, sizeof *returned);
    returned->dropped_names = DIGEST64_START;
    int from = open_players();
    if (from < 0)
        return from == PLAYERS_MISSING ? REWRITE_NO_PLAYERS : REWRITE_FAILED;
    int to = open_temporary();
    if (to < 0) {
        close(from);
        return REWRITE_FAILED;
    }
    int rc = copy_players(from, to, today, previous_update, returned);
    struct stat status;
    if (rc == 0 && (os().fsync(to) != 0 || fstat(to, &status) != 0))
        rc = -1;
    if (rc == 0)
        *size = (int64_t)status.st_size;
    else
        os().unlink(TEMPORARY_FILE);
    close(to);
    close(from);
    return rc == 0 ? REWRITE_READY : REWRITE_FAILED;
}

int update_players_waiting(const char *today, const char *previous_update, int wait_ms) {
    int64_t deadline = wait_clock_ms() + (wait_ms > 0 ? wait_ms : 0);
    for (;;) {
        ReturnedUnits returned;
        memset(&returned, 0, sizeof returned);
        int rc = rewrite_once(today, previous_update, &returned);
        if (rc == 0) {
            return_units(&market, &returned);
            return 0;
        }
        if (rc < 0 || wait_clock_ms() >= deadline)
            return -1;
        wait_pause_ms(RETRY_PAUSE_MS);
    }
}

int update_players(const char *today, const char *previous_update) {
    return update_players_waiting(today, previous_update, 0);
}
