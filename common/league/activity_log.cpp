/*
 * Keeps the market's activity log, a header slot followed by one fixed-size slot per entry, each
 * closed by a digest of its own bytes. Appending does not write the log here:
 * activity_append_begin finds the place and the next serial, activity_append_add fills slots in
 * memory, and activity_append_to hands them to a journal change together with the bytes they
 * replace. Reading goes from activity_reader_open through activity_reader_next, which checks that
 * serials run from 1 without a gap, to activity_reader_close. The digest functions reduce a player
 * record, or the whole players file, to one number by the same running digest.
 */
#include "common/league/activity_log.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/dates.h"
#include "common/digest64.h"
#include "common/fd_io.h"
#include "common/journal.h"
#include "common/le_bytes.h"
#include "common/league/league_config.h"
#include "common/league/league_state.h"
#include "common/player_block.h"

const char ACTIVITY_LOG_PATH[] = "market.act";

static_assert(ACTIVITY_SLOT_SIZE == JOURNAL_ACTIVITY_SIZE, "the journal's slot is the log's");
// The one slot more is the header, which travels with the first entries of a new log.
static_assert((ACTIVITY_APPEND_MAX + 1) * ACTIVITY_SLOT_SIZE <= JOURNAL_ACTIVITY_MAX,
              "one change's entries fit the journal");

namespace {

const unsigned char MAGIC[8] = {'V', 'T', 'X', 'A', 'C', 'T', 0x1a, 0};
// The digest takes the last 8 bytes of a slot and covers the 120 before them.
constexpr int CHECKED = ACTIVITY_SLOT_SIZE - 8;

// Has to come last when a slot is built: a byte changed afterwards makes sealed fail.
void seal(unsigned char *slot) {
    put_le64(slot + CHECKED, (int64_t)activity_digest_more(ACTIVITY_DIGEST_START, slot, CHECKED));
}

bool sealed(const unsigned char *slot) {
    return (uint64_t)get_le64(slot + CHECKED) ==
           activity_digest_more(ACTIVITY_DIGEST_START, slot, CHECKED);
}

// A regular file opened to read, its size in *size; ACTIVITY_NO_LOG or ACTIVITY_UNREADABLE.
int open_log(const char *path, int64_t *size) {
    // Returns a descriptor that the caller must close. The callers tell failure by a negative
    // result, so both error codes have to stay negative.
    int fd;
    do {
        // O_NOFOLLOW refuses a symbolic link in the last part of the path. O_NONBLOCK keeps open
        // from waiting on a FIFO without a writer, so that fstat gets to turn it away.
        fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == ENOENT ? ACTIVITY_NO_LOG : ACTIVITY_UNREADABLE;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return ACTIVITY_UNREADABLE;
    }
    *size = status.st_size;
    return fd;
}

bool zero(const unsigned char *bytes, int length) {
    for (int i = 0; i < length; i++)
        if (bytes[i] != 0)
            return false;
    return true;
}

// A date field as the encoder writes it: the text up to its NUL (at most 11 characters),
// zeros after it. A date that is not printable text (a damaged market's) is written empty,
// so the entry still reads back.
void put_date(unsigned char *field, const char *date) {
    // Cleared before the text is looked at, so the early return below leaves an empty date and not
    // half of one.
    std::memset(field, 0, DATE_SIZE);
    size_t length = strnlen(date, DATE_SIZE - 1);
    for (size_t i = 0; i < length; i++)
        if ((unsigned char)date[i] < 0x20 || (unsigned char)date[i] > 0x7e)
            return;
    std::memcpy(field, date, length);
}

// Printable ASCII, at most 11 characters, NUL-padded to the field's end.
bool date_text(const unsigned char *field) {
    int length = 0;
    while (length < DATE_SIZE && field[length] != 0) {
        if (field[length] < 0x20 || field[length] > 0x7e)
            return false;
        length++;
    }
    // A field without a NUL gives length == DATE_SIZE and is refused here. Bytes after the NUL
    // must be zero, as put_date leaves them.
    return length < DATE_SIZE && zero(field + length, DATE_SIZE - length);
}

}   // namespace

uint64_t activity_digest_more(uint64_t hash, const unsigned char *bytes, int64_t length) {
    return digest64_more(hash, bytes, length);
}

// Gives the record as a save made today would leave it. If it was last played on another day, the
// date moves to today, the day's counters restart and net_worth is taken over; on the same day it
// is a plain copy and net_worth is not used.
void activity_record_as_saved(const Player *record, const char *today, int32_t net_worth,
                              Player *saved) {
    *saved = *record;
    if (date_day_number(saved->last_played) != date_day_number(today)) {
        // Reads DATE_SIZE bytes whatever the text's length, so today must point to a buffer of at
        // least that size.
        std::memcpy(saved->last_played, today, DATE_SIZE);
        saved->calls_today = 0;
        saved->time_used = 0;
        saved->net_worth = net_worth;
    }
}

// Works on the encoded file bytes and not on the struct, so padding in memory has no effect. For a
// players file of exactly one record, activity_players_digest gives the same number.
uint64_t activity_record_digest(const Player *record) {
    unsigned char bytes[PLAYER_FILE_SIZE];
    player_encode(record, bytes);
    return activity_digest_more(ACTIVITY_DIGEST_START, bytes, PLAYER_FILE_SIZE);
}

// A missing file counts as one without records: the start value, 0 records and a result of 0.
// After -1 the outputs are not to be used, as the digest may cover just part of the file.
int activity_players_digest(const char *path, uint64_t *digest, int64_t *records) {
    *digest = ACTIVITY_DIGEST_START;
    *records = 0;
    int64_t size = 0;
    int fd = open_log(path, &size);
    if (fd == ACTIVITY_NO_LOG)
        return 0;
    if (fd < 0)
        return -1;
    // Static, so two threads must not run this function at once.
    static unsigned char block[64 * PLAYER_FILE_SIZE];
    // A partial record at the end is left out of both digest and count: with 556-byte records,
    // 1200 bytes give 1112 and 2 records.
    int64_t whole = size - size % PLAYER_FILE_SIZE;
    int rc = 0;
    for (int64_t at = 0; at < whole && rc == 0;) {
        int64_t want = whole - at < (int64_t)sizeof block ? whole - at : (int64_t)sizeof block;
        if (fd_read_at(fd, block, want, at) != want) {
            rc = -1;
            break;
        }
        *digest = digest64_more(*digest, block, want);
        at += want;
    }
    close(fd);
    *records = whole / PLAYER_FILE_SIZE;
    return rc;
}

void activity_header_encode(const ActivityHeader *header, unsigned char slot[ACTIVITY_SLOT_SIZE]) {
    std::memset(slot, 0, ACTIVITY_SLOT_SIZE);
    std::memcpy(slot, MAGIC, sizeof MAGIC);
    put_le16(slot + 8, ACTIVITY_VERSION);
    put_le16(slot + 10, ACTIVITY_SLOT_SIZE);
    std::memcpy(slot + 12, header->league, NAME_SIZE);
    std::memcpy(slot + 44, header->tag, ACTIVITY_TAG_SIZE);
    seal(slot);
}

int activity_header_decode(const unsigned char slot[ACTIVITY_SLOT_SIZE], ActivityHeader *header) {
    // The 67 zero bytes run from the end of the tag at 53 to the digest at 120. A version other
    // than this one is refused, later ones included.
    if (std::memcmp(slot, MAGIC, sizeof MAGIC) != 0 || get_le16(slot + 8) != ACTIVITY_VERSION ||
        get_le16(slot + 10) != ACTIVITY_SLOT_SIZE || !zero(slot + 53, 67) || !sealed(slot))
        return -1;
    std::memcpy(header->league, slot + 12, NAME_SIZE);
    // The stored field may be full to its last byte, so the end is forced here and for the tag
    // below.
    header->league[NAME_SIZE - 1] = '\0';
    std::memcpy(header->tag, slot + 44, ACTIVITY_TAG_SIZE);
    header->tag[ACTIVITY_TAG_SIZE - 1] = '\0';
    return 0;
}

// Clearing the slot first zeroes the gaps at 62 and 76, which activity_entry_decode insists on.
// The name is copied at its full size, bytes after its NUL included.
void activity_entry_encode(const ActivityEntry *entry, unsigned char slot[ACTIVITY_SLOT_SIZE]) {
    std::memset(slot, 0, ACTIVITY_SLOT_SIZE);
    put_le64(slot, entry->serial);
    put_le32(slot + 8, entry->season);
    put_le32(slot + 12, entry->day);
    put_le64(slot + 16, entry->time);
    std::memcpy(slot + 24, entry->name, NAME_SIZE);
    put_le16(slot + 56, entry->type);
    put_le16(slot + 58, entry->company);
    put_le16(slot + 60, entry->kind);
    put_le32(slot + 64, entry->quantity);
    put_le32(slot + 68, entry->price);
    put_le32(slot + 72, entry->cash);
    put_le64(slot + 80, (int64_t)entry->digest_before);
    put_le64(slot + 88, (int64_t)entry->digest_after);
    put_date(slot + 96, entry->record_date);
    put_date(slot + 108, entry->price_date);
    seal(slot);
}

int activity_entry_decode(const unsigned char slot[ACTIVITY_SLOT_SIZE], ActivityEntry *entry) {
    if (!sealed(slot) || !zero(slot + 62, 2) || !zero(slot + 76, 4) || !date_text(slot + 96) ||
        !date_text(slot + 108))
        return -1;
    // Filled aside and copied out at the end, so a refused slot leaves *entry as it was.
    ActivityEntry got;
    got.serial = get_le64(slot);
    got.season = get_le32(slot + 8);
    got.day = get_le32(slot + 12);
    got.time = get_le64(slot + 16);
    std::memcpy(got.name, slot + 24, NAME_SIZE);
    got.type = get_le16(slot + 56);
    got.company = get_le16(slot + 58);
    got.kind = get_le16(slot + 60);
    got.quantity = get_le32(slot + 64);
    got.price = get_le32(slot + 68);
    got.cash = get_le32(slot + 72);
    got.digest_before = (uint64_t)get_le64(slot + 80);
    got.digest_after = (uint64_t)get_le64(slot + 88);
    std::memcpy(got.record_date, slot + 96, DATE_SIZE);
    std::memcpy(got.price_date, slot + 108, DATE_SIZE);
    // Company and kind may be -1, which activity_entry_begin sets for an entry that has none.
    // Season and day may be 0, as activity_append_begin leaves them without a readable league
    // state. A new type outside NEW_PLAYER to RESET would be refused here.
    if (got.serial < 1 || got.season < 0 || got.day < 0 || got.type < ACTIVITY_NEW_PLAYER ||
        got.type > ACTIVITY_RESET || got.company < -1 || got.company >= COMPANY_COUNT ||
        got.kind < -1 || got.kind >= KIND_COUNT)
        return -1;
    *entry = got;
    return 0;
}

// --- reading

int activity_reader_open(ActivityReader *reader, const char *path) {
    // Success is ACTIVITY_END, with the reader standing before the first entry. A log found
    // damaged leaves the descriptor open, so activity_reader_close is needed then too.
    std::memset(reader, 0, sizeof *reader);
    // The memset left 0, which is a real descriptor; -1 keeps activity_reader_close from closing
    // it when the open fails.
    reader->fd = -1;
    int64_t size = 0;
    int fd = open_log(path, &size);
    if (fd < 0)
        return fd;
    reader->fd = fd;
    // Fixed at opening: entries appended later are not seen by this reader.
    reader->size = size;
    unsigned char slot[ACTIVITY_SLOT_SIZE];
    if (size < ACTIVITY_SLOT_SIZE)
        return ACTIVITY_DAMAGED;
    if (fd_read_at(fd, slot, ACTIVITY_SLOT_SIZE, 0) != ACTIVITY_SLOT_SIZE)
        return ACTIVITY_UNREADABLE;
    if (activity_header_decode(slot, &reader->header) != 0)
        return ACTIVITY_DAMAGED;
    reader->at = ACTIVITY_SLOT_SIZE;
    reader->next_serial = 1;
    return ACTIVITY_END;
}

int activity_reader_next(ActivityReader *reader, ActivityEntry *entry) {
    if (reader->fd < 0)
        return ACTIVITY_UNREADABLE;
    if (reader->next_serial < 1)
        return ACTIVITY_DAMAGED;
    if (reader->at == reader->size)
        return ACTIVITY_END;
    unsigned char slot[ACTIVITY_SLOT_SIZE];
    // -2 marks a last slot that is cut short. It counts as damage and is kept apart from a read
    // that fails.
    int64_t got = reader->size - reader->at < ACTIVITY_SLOT_SIZE
                      ? -2
                      : fd_read_at(reader->fd, slot, ACTIVITY_SLOT_SIZE, reader->at);
    // Closing here makes later calls go on answering ACTIVITY_UNREADABLE.
    if (got == -1 || (got >= 0 && got != ACTIVITY_SLOT_SIZE)) {
        close(reader->fd);
        reader->fd = -1;
        return ACTIVITY_UNREADABLE;
    }
    if (got == -2 || activity_entry_decode(slot, entry) != 0 ||
        entry->serial != reader->next_serial) {
        // Zero also makes each later call answer ACTIVITY_DAMAGED. When the serial was what
        // failed, *entry has already been filled and must not be used.
        reader->next_serial = 0;   // from here on nothing is trusted
        return ACTIVITY_DAMAGED;
    }
    reader->at += ACTIVITY_SLOT_SIZE;
    reader->next_serial++;
    return ACTIVITY_ENTRY;
}

void activity_reader_close(ActivityReader *reader) {
    if (reader->fd >= 0)
        close(reader->fd);
    reader->fd = -1;
}

// --- appending

void activity_entry_begin(ActivityEntry *entry, int type) {
    std::memset(entry, 0, sizeof *entry);
    entry->time = (int64_t)time(nullptr);
    entry->type = (int16_t)type;
    // 0 is a valid company and kind, so "none" has to be -1.
    entry->company = -1;
    entry->kind = -1;
}

namespace {

// The append opens a new log at 0: its header goes with its first entries.
void begin_new_log(const LeagueConfig *config, ActivityAppend *append) {
    ActivityHeader header;
    std::memset(&header, 0, sizeof header);
    std::memcpy(header.league, config->league, sizeof config->league);
    std::memcpy(header.tag, config->tag, sizeof config->tag);
    activity_header_encode(&header, append->bytes);
    // The first entry added then lands right behind the header.
    append->length = ACTIVITY_SLOT_SIZE;
    append->offset = 0;
    append->next_serial = 1;
}

// The serial after the log's last whole entry (1 after the header alone); -1 when the
// header or that entry is damaged, or its serial is not its place's.
int64_t next_serial_of(int fd, int64_t whole) {
    // The header is slot 0, so serial n sits in slot n: in a log of 384 bytes the last entry must
    // be 384 / 128 - 1 = 2, and the next gets 3. Entries before the last are not looked at here.
    unsigned char slot[ACTIVITY_SLOT_SIZE];
    ActivityHeader header;
    ActivityEntry last;
    if (fd_read_at(fd, slot, ACTIVITY_SLOT_SIZE, 0) != ACTIVITY_SLOT_SIZE ||
        activity_header_decode(slot, &header) != 0)
        return -1;
    if (whole == ACTIVITY_SLOT_SIZE)
        return 1;
    if (fd_read_at(fd, slot, ACTIVITY_SLOT_SIZE, whole - ACTIVITY_SLOT_SIZE) !=
            ACTIVITY_SLOT_SIZE ||
        activity_entry_decode(slot, &last) != 0 || last.serial != whole / ACTIVITY_SLOT_SIZE - 1)
        return -1;
    return last.serial + 1;
}

}   // namespace

// Returns 1 when the append is ready, 0 when no league configuration can be read and nothing is to
// be logged, and -1 when the log cannot be continued. The other append calls need a result of 1.
// The static config means that two threads must not call this at once.
int activity_append_begin(ActivityAppend *append) {
    static LeagueConfig config;
    char error[LEAGUE_CONFIG_ERROR_SIZE];
    if (league_config_read(&config, error) != LEAGUE_CONFIG_OK)
        return 0;
    append->length = 0;
    append->season = 0;
    append->day = 0;
    LeagueState state;
    unsigned char state_bytes[LEAGUE_STATE_SIZE];
    if (league_state_read(&state, state_bytes) == LEAGUE_STATE_OK) {
        append->season = state.season;
        append->day = state.day;
    }
    int64_t size = 0;
    int fd = open_log(ACTIVITY_LOG_PATH, &size);
    if (fd == ACTIVITY_NO_LOG) {
        begin_new_log(&config, append);
        // Tells a log that did not exist from an existing one where no bytes are replaced, which
        // has length 0.
        append->before_length = JOURNAL_NO_FILE;
        return 1;
    }
    if (fd < 0)
        return -1;
    // The serial goes on from the last whole entry. A partial slot at the end (a change taken
    // back that could not cut it off) is written over; a log of less than its header is
    // begun again.
    int64_t whole = size - size % ACTIVITY_SLOT_SIZE;
    int rc = 1;
    if (whole == 0) {
        begin_new_log(&config, append);
    } else {
        append->offset = whole;
        append->next_serial = next_serial_of(fd, whole);
        rc = append->next_serial > 0 ? 1 : -1;
    }
    int partial = (int)(size - whole);
    append->before_length = partial;
    // A short read fails the append, since the journal change would otherwise carry wrong old
    // bytes.
    if (rc == 1 && partial > 0 && fd_read_at(fd, append->before, partial, whole) != partial)
        rc = -1;
    close(fd);
    return rc;
}

int activity_append_add(ActivityAppend *append, const ActivityEntry *entry) {
    // Checked before a serial is taken, so a refused entry leaves no gap in the numbering.
    if (append->length + ACTIVITY_SLOT_SIZE > (int)sizeof append->bytes)
        return -1;
    // The caller's serial, season and day are replaced by the append's own, so entries added to
    // one append share the same league day.
    ActivityEntry numbered = *entry;
    numbered.serial = append->next_serial++;
    numbered.season = append->season;
    numbered.day = append->day;
    activity_entry_encode(&numbered, append->bytes + append->length);
    append->length += ACTIVITY_SLOT_SIZE;
    return 0;
}

// Passes on the file offset, the new slots and the old tail at that offset.
void activity_append_to(const ActivityAppend *append, JournalChange *change) {
    journal_add(change, JOURNAL_ACTIVITY, append->offset, append->bytes, append->length,
                append->before, append->before_length);
}
