// Saving the market and the caller's record at the end of a played session.
//
// Copies of the game on other lines share market.dat and market.plr. While this session ran,
// another copy may have rewritten market.plr (its daily rewrite drops and moves records) or,
// past midnight, moved the market on to a new day. So the caller's record is found again by
// name before it is written, and a market image older than the stored one is never written
// back over it.
#include <cstring>
#include <unistd.h>

#include "common/dates.h"
#include "common/file_access.h"
#include "common/market_file.h"
#include "common/player_file.h"
#include "common/player_scan.h"
#include "common/player_update.h"
#include "common/saturate.h"
#include "market/session/patient_open.h"
#include "market/session/session.h"
#include "market/session/session_end.h"

void book_session(Player *record, const char *date, int start, int now) {
    // An end earlier than the start means midnight was passed, so a day is added; equal times give
    // 0.
    int64_t length = now < start ? (int64_t)now + 86400 - start : (int64_t)now - start;
    record->time_used = saturate_int32((int64_t)record->time_used + length);
    record->calls_today = saturate_int16((int64_t)record->calls_today + 1);
    std::memcpy(record->last_played, date, DATE_SIZE);
    record->reserved = now;
}

void score_holdings(Player *record, int32_t starting, int32_t *start, int32_t *current) {
    int64_t now_worth = record->cash;
    int64_t then_worth = starting;
    for (int k = 0; k < COMPANY_COUNT; k++) {
        Holding *h = &record->holdings[k];
        for (int t = 0; t < KIND_COUNT; t++) {
            int16_t price = market.companies[k].price[t][0];
            now_worth += (int64_t)price * h->held[t];
            then_worth += (int64_t)h->last_price[t] * h->held[t];
            h->crash_count[t] = 0;
            h->last_price[t] = price;
        }
    }
    *current = saturate_int32(now_worth);
    *start = saturate_int32(then_worth);
    record->net_worth = *current;
}

// Reads the stored market.dat into *stored. 0 when read whole.
static int read_stored_market(Market *stored) {
    FileHandle file;
    file_init(&file, "market.dat");
    if (file_open_patiently(&file, FILE_READ, 1, 0) != 0)
        return -1;
    int total = read_market(file.fd, stored);
    file_close(&file);
    return total == MARKET_FILE_SIZE ? 0 : -1;
}

int save_market_at_end(Market *stored) {
    if (!market_loaded)
        return SAVE_SKIPPED;
    // The once-a-day step of other copies runs under the lock on market.lck: holding it from
    // the date check to the save keeps a step from moving the market in between. Without the
    // lock the save still goes ahead; the last copy to save wins, as always.
    FileHandle step_lock;
    file_init(&step_lock, "market.lck");
    file_open_patiently(&step_lock, FILE_UPDATE, 1, 1);

    int rc = SAVE_OK;
    if (read_stored_market(stored) == 0 &&
        date_day_number(stored->last_update) > date_day_number(market.last_update)) {
        rc = SAVE_STALE;
    } else {
        int saved = write_stock_data();
        for (int tries = 1; saved == STOCK_MISSING && tries < patient_open_tries; tries++) {
            patient_pause();   // market.dat held by another copy's read or save for a moment
            saved = write_stock_data();
        }
        if (saved != STOCK_OK)
            rc = SAVE_FAILED;
    }
    file_close(&step_lock);
    if (rc == SAVE_FAILED)
        log_error("Error - Can't save market info file (market.dat).\n");
    return rc;
}

// The position of the record named like the caller, or of the end of the last whole record
// when there is none (a partial record left at the end is overwritten); -1 when the file
// could not be read.
static int32_t find_record_again(int fd) {
    static PlayerScan scan;
    static Player record;
    if (lseek(fd, 0, SEEK_SET) != 0)
        return -1;
    player_scan_begin(&scan, fd);
    for (;;) {
        int32_t position;
        int rc = player_scan_next(&scan, &record, &position);
        if (rc == SCAN_FAILED)
            return -1;   // the record may lie in the part that could not be read
        if (rc == SCAN_END)
            return player_scan_position(&scan);
        char name[NAME_SIZE];
        std::memcpy(name, record.name, NAME_SIZE - 1);
        name[NAME_SIZE - 1] = '\0';
        char own[NAME_SIZE];
        std::memcpy(own, player.name, NAME_SIZE - 1);
        own[NAME_SIZE - 1] = '\0';
        if (names_equal(name, own))
            return position;
    }
}

int save_player_at_end(const Market *stale_market) {
    if (!player_loaded)
        return SAVE_SKIPPED;
    if (stale_market != nullptr) {
        // The other copy's daily rewrite worked on the record as it was stored; this one
        // gets the same day's events now, before it goes back.
        update_player_record(&player, stale_market, stale_market->last_update,
                             market.last_update);
    }

    FileHandle file;
    file_init(&file, "market.plr");
    int rc = SAVE_FAILED;
    if (file_open_patiently(&file, FILE_UPDATE, 1, 0) == 0) {
        int32_t position = find_record_again(file.fd);
        if (position >= 0 && lseek(file.fd, position, SEEK_SET) == position &&
            write_player(file.fd, &player) == PLAYER_FILE_SIZE && fsync(file.fd) == 0) {
            player_position = position;
            rc = SAVE_OK;
        }
        file_close(&file);
    }
    if (rc != SAVE_OK)
        log_error("Error - Can't save player file (market.plr).\n");
    return rc;
}
