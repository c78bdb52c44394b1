// Loading and writing back the player editor's record, one short open of market.plr each.
#include "market/editor/player_records.h"

#include <unistd.h>

#include <cstring>

#include "common/data_lock.h"
#include "common/fd_io.h"
#include "common/file_access.h"
#include "common/journal.h"
#include "common/league/activity_log.h"
#include "common/market_file.h"
#include "common/market_store.h"
#include "common/names_equal.h"
#include "common/patient_open.h"
#include "common/player_block.h"
#include "common/player_file.h"
#include "common/player_scan.h"
#include "market/screens/session_state.h"
#include "market/trading/session_activity.h"

namespace {

const char PLAYER_FILE[] = "market.plr";

// A name field as text: a damaged record without a terminator gives its first 31 bytes.
void copy_name(char *to, const char *from) {
    std::memcpy(to, from, NAME_SIZE - 1);
    to[NAME_SIZE - 1] = '\0';
}

int same_name(const char *a, const char *b) {
    char left[NAME_SIZE];
    char right[NAME_SIZE];
    copy_name(left, a);
    copy_name(right, b);
    return names_equal(left, right);
}

// The position of the first record carrying the name, or -1; *end is where the last whole
// record ends. -2 when the file cannot be read from its start to the record or to its end (a
// record not found in a part that could not be read must not be taken for one past the end).
// The descriptor's offset is left anywhere: seek before the next transfer.
int64_t find_named(int fd, const char *name, int64_t *end) {
    static PlayerScan scan;   // a block of records: too big for the stack
    *end = 0;
    if (lseek(fd, 0, SEEK_SET) != 0)
        return -2;
    char own[NAME_SIZE];
    copy_name(own, name);
    NameKey key;   // compares as same_name does, on the name field alone
    name_key_make(&key, own);
    player_scan_begin(&scan, fd);
    Player record;
    int64_t position;
    int rc = player_scan_find(&scan, &key, &record, &position);
    if (rc == SCAN_FAILED)
        return -2;
    if (rc == SCAN_END) {
        *end = player_scan_position(&scan);
        return *end < 0 ? -2 : -1;
    }
    *end = position + PLAYER_FILE_SIZE;
    return position;
}

// 1 when the record at position is the caller's own: the first one named like the caller.
int is_callers_record(int fd, int64_t position, const Player *record) {
    if (!player_loaded || !same_name(record->name, player.name))
        return 0;
    int64_t end;
    return find_named(fd, player.name, &end) == position;
}

// market.dat's date as stored (the lock held), empty when it cannot be read: an edit is dated
// with it in the activity log.
void stored_market_date(char date[DATE_SIZE]) {
    static unsigned char bytes[MARKET_FILE_SIZE];
    static Market stored;
    std::memset(date, 0, DATE_SIZE);
    if (market_store_read(bytes, &stored) == MARKET_STORE_OK) {
        std::memcpy(date, stored.last_update, DATE_SIZE);
        date[DATE_SIZE - 1] = '\0';
    }
}

}   // namespace

int load_player_record(int64_t position, int update, Player *buffer, EditedRecord *record) {
    (void)update;   // the write-back finds the record again under the lock, whatever the load
    if (position < 0)
        return RECORD_NO_SEEK;
    FileHandle file;
    file_init(&file, PLAYER_FILE);
    if (file_open_patiently(&file, FILE_READ, 1, 0) != FILE_OK)
        return RECORD_NO_FILE;

    int rc = RECORD_OK;
    Player stored;
    int own = 0;
    if (lseek(file.fd, position, SEEK_SET) != position) {
        rc = RECORD_NO_SEEK;
    } else if (read_player(file.fd, &stored) == PLAYER_FILE_SIZE) {
        own = is_callers_record(file.fd, position, &stored);
    } else {
        // Past the last record: a caller who is not in the file yet (a new player) is shown
        // there, where the session end will put the record.
        int64_t end;
        if (player_loaded && find_named(file.fd, player.name, &end) == -1 && end == position) {
            own = 1;
            copy_name(stored.name, player.name);
        } else {
            rc = RECORD_END;
        }
    }
    file_close(&file);
    if (rc != RECORD_OK)
        return rc;

    *buffer = own ? player : stored;
    record->position = position;
    copy_name(record->stored_name, stored.name);
    record->own = own;
    record->changed = 0;
    return RECORD_OK;
}

namespace {

// The write-back with the data lock held: the record found again and written as one change
// (journal.h), so a copy killed meanwhile never leaves half a record.
int write_back_locked(const Player *buffer, int64_t *position, const char *stored_name, bool own) {
    FileHandle file;
    file_init(&file, PLAYER_FILE);
    if (file_open(&file, FILE_READ, 1, 0) != FILE_OK)
        return RECORD_NO_WRITE;

    int rc = RECORD_OK;
    Player stored;
    if (lseek(file.fd, *position, SEEK_SET) != *position ||
        read_player(file.fd, &stored) != PLAYER_FILE_SIZE || !same_name(stored.name, stored_name)) {
        int64_t end;
        *position = find_named(file.fd, stored_name, &end);
        if (*position == -1)
            *position = end;
        if (*position < 0)
            rc = RECORD_NO_SEEK;
    }
    static unsigned char before[PLAYER_FILE_SIZE];
    static unsigned char after[PLAYER_FILE_SIZE];
    int64_t got = 0;
    if (rc == RECORD_OK && (got = fd_read_at(file.fd, before, PLAYER_FILE_SIZE, *position)) < 0)
        rc = RECORD_NO_WRITE;
    file_close(&file);
    if (rc != RECORD_OK)
        return rc;
    player_encode(buffer, after);
    JournalChange change;
    journal_change_init(&change);
    journal_add(&change, JOURNAL_PLAYERS, *position, after, PLAYER_FILE_SIZE, before, (int)got);
    // On a board in a league the edit is in the activity log: the record's name as it now
    // stands, and the digests of the record before (0 for a new one) and after. The sysop's
    // own record brings what his session did to it before (a new portfolio, say) first.
    static ActivityAppend activity;
    int logging = activity_append_begin(&activity);
    if (logging < 0)
        return RECORD_NO_WRITE;
    if (logging == 1) {
        int count = 0;
        const ActivityEntry *waiting = session_activity_waiting(&count);
        for (int i = 0; own && i < count; i++)
            (void)activity_append_add(&activity, &waiting[i]);
        ActivityEntry entry;
        activity_entry_begin(&entry, ACTIVITY_EDIT);
        std::memcpy(entry.name, buffer->name, NAME_SIZE);
        entry.name[NAME_SIZE - 1] = '\0';
        entry.cash = buffer->cash;
        entry.digest_before =
            got == PLAYER_FILE_SIZE ? activity_digest_more(ACTIVITY_DIGEST_START, before, got) : 0;
        entry.digest_after = activity_digest_more(ACTIVITY_DIGEST_START, after, PLAYER_FILE_SIZE);
        stored_market_date(entry.record_date);
        std::memcpy(entry.price_date, entry.record_date, DATE_SIZE);
        (void)activity_append_add(&activity, &entry);
        activity_append_to(&activity, &change);
    }
    if (journal_commit(&change) == JOURNAL_NOT_MADE)
        return RECORD_NO_WRITE;
    if (own)
        session_activity_clear();
    return RECORD_OK;
}

}   // namespace

int write_back_player_record(const Player *buffer, EditedRecord *record) {
    if (!record->changed)
        return RECORD_OK;
    record->changed = 0;
    if (record->own)
        player = *buffer;

    DataLock lock;
    data_lock_init(&lock);
    if (data_lock_take(&lock, DATA_EXCLUSIVE, DATA_LOCK_SAVE_WAIT_MS) != DATA_LOCK_OK) {
        data_lock_release(&lock);
        return RECORD_NO_WRITE;
    }
    int64_t position = record->position;
    int rc = write_back_locked(buffer, &position, record->stored_name, record->own != 0);
    data_lock_release(&lock);
    if (rc != RECORD_OK)
        return rc;

    record->position = position;
    copy_name(record->stored_name, buffer->name);
    if (record->own)
        player_position = position;
    return RECORD_OK;
}
