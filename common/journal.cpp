#include "common/journal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/data_fault.h"
#include "common/data_lock.h"
#include "common/digest64.h"
#include "common/fd_io.h"
#include "common/le_bytes.h"
#include "common/os_calls.h"
#include "common/wait_clock.h"
#include "doorlog/door_log.h"

namespace {

const char JOURNAL_PATH[] = "market.jnl";
const char MARKET_PATH[] = "market.dat";
const char PLAYERS_PATH[] = "market.plr";
const char REWRITE_PATH[] = "market.tmp";
const char LEAGUE_PATH[] = "market.lgd";
const char ACTIVITY_PATH[] = "market.act";
constexpr int FILE_SLOTS = 5;   // by JournalFile; slot 0 unused
const unsigned char MAGIC[4] = {'V', 'X', 'J', '1'};

// Header: magic 4, total length 8, write count 4, rewrite size 8. Each write: file 4,
// offset 8, length 4, before length 4, the new bytes, the old bytes. Then the checksum, 8.
constexpr int HEADER_SIZE = 24;
constexpr int WRITE_HEADER_SIZE = 20;
constexpr int CHECKSUM_SIZE = 8;
// The largest change: the market, the most entries of the activity log and, for the other
// writes, player records (each larger than the league state), each with the bytes it
// replaces (for the log at most a partial slot).
static_assert(JOURNAL_LEAGUE_SIZE <= PLAYER_FILE_SIZE, "a league write fits a record's room");
constexpr int JOURNAL_CAPACITY =
    HEADER_SIZE + WRITE_HEADER_SIZE + 2 * MARKET_FILE_SIZE + WRITE_HEADER_SIZE +
    JOURNAL_ACTIVITY_MAX + JOURNAL_ACTIVITY_SIZE +
    (JOURNAL_MAX_WRITES - 2) * (WRITE_HEADER_SIZE + 2 * PLAYER_FILE_SIZE) + CHECKSUM_SIZE;

unsigned char journal_bytes[JOURNAL_CAPACITY];

}   // namespace

void journal_change_init(JournalChange *change) {
    std::memset(change, 0, sizeof *change);
    change->players_rewrite_size = -1;
}

void journal_add(JournalChange *change, int file, int64_t offset, const unsigned char *after,
                 int length, const unsigned char *before, int before_length) {
    if (change->count >= JOURNAL_MAX_WRITES)
        return;
    JournalWrite *w = &change->writes[change->count++];
    w->file = file;
    w->offset = offset;
    w->after = after;
    w->length = length;
    w->before = before;
    w->before_length = before_length;
}

uint64_t journal_checksum(const unsigned char *bytes, int64_t length) {
    return digest64_more(DIGEST64_START, bytes, length);
}

namespace {

const char *path_of(int file) {
    return file == JOURNAL_MARKET     ? MARKET_PATH
           : file == JOURNAL_PLAYERS  ? PLAYERS_PATH
           : file == JOURNAL_LEAGUE   ? LEAGUE_PATH
           : file == JOURNAL_ACTIVITY ? ACTIVITY_PATH
                                      : nullptr;
}

// The change as journal bytes. Returns their count, or -1 when it does not fit.
int64_t encode(const JournalChange *change, unsigned char *out) {
    int64_t at = HEADER_SIZE;
    for (int i = 0; i < change->count; i++) {
        const JournalWrite *w = &change->writes[i];
        int before = w->before_length > 0 ? w->before_length : 0;
        int64_t need = WRITE_HEADER_SIZE + (int64_t)w->length + before;
        if (at + need + CHECKSUM_SIZE > JOURNAL_CAPACITY || w->length < 0 || before > w->length)
            return -1;
        put_le32(out + at, w->file);
        put_le64(out + at + 4, w->offset);
        put_le32(out + at + 12, w->length);
        put_le32(out + at + 16, w->before_length);
        std::memcpy(out + at + WRITE_HEADER_SIZE, w->after, (size_t)w->length);
        if (before > 0)
            std::memcpy(out + at + WRITE_HEADER_SIZE + w->length, w->before, (size_t)before);
        at += need;
    }
    std::memcpy(out, MAGIC, 4);
    put_le64(out + 4, at + CHECKSUM_SIZE);
    put_le32(out + 12, change->count);
    put_le64(out + 16, change->players_rewrite_size);
    put_le64(out + at, (int64_t)journal_checksum(out, at));
    return at + CHECKSUM_SIZE;
}

// The journal bytes as a change pointing into them. 0 when whole and sound, else -1.
int decode(const unsigned char *bytes, int64_t size, JournalChange *change) {
    journal_change_init(change);
    if (size < HEADER_SIZE + CHECKSUM_SIZE || std::memcmp(bytes, MAGIC, 4) != 0 ||
        get_le64(bytes + 4) != size)
        return -1;
    if ((uint64_t)get_le64(bytes + size - CHECKSUM_SIZE) !=
        journal_checksum(bytes, size - CHECKSUM_SIZE))
        return -1;
    int count = get_le32(bytes + 12);
    if (count < 0 || count > JOURNAL_MAX_WRITES)
        return -1;
    change->players_rewrite_size = get_le64(bytes + 16);
    int64_t at = HEADER_SIZE;
    for (int i = 0; i < count; i++) {
        if (at + WRITE_HEADER_SIZE > size - CHECKSUM_SIZE)
            return -1;
        int file = get_le32(bytes + at);
        int64_t offset = get_le64(bytes + at + 4);
        int length = get_le32(bytes + at + 12);
        int before_length = get_le32(bytes + at + 16);
        int before = before_length > 0 ? before_length : 0;
        if (path_of(file) == nullptr || offset < 0 || length < 0 || before > length ||
            at + WRITE_HEADER_SIZE + length + before > size - CHECKSUM_SIZE)
            return -1;
        const unsigned char *after = bytes + at + WRITE_HEADER_SIZE;
        journal_add(change, file, offset, after, length, after + length, before_length);
        at += WRITE_HEADER_SIZE + length + before;
    }
    return at == size - CHECKSUM_SIZE ? 0 : -1;
}

// The length of a data file as it stands: 0 when it is missing or no plain file (a write to
// it then fails on its own).
int64_t stored_length(int file) {
    struct stat status;
    if (lstat(path_of(file), &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    return status.st_size;
}

// Whether the file already holds a write's bytes up to `end` (an append finished before the
// copy making it was killed, applied once more): it changes nothing there.
bool holds_already(const JournalWrite *w, int64_t end) {
    int fd = open(path_of(w->file), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    static unsigned char held[JOURNAL_ACTIVITY_MAX];
    int64_t want = end - w->offset < w->length ? end - w->offset : w->length;
    bool same = want <= JOURNAL_ACTIVITY_MAX && fd_read_at(fd, held, want, w->offset) == want &&
                std::memcmp(held, w->after, (size_t)want) == 0;
    close(fd);
    return same;
}

// Whether the change writes only where the game's changes write: whole records at record
// places (a market.dat image at 0, a market.lgd record at 0; market.plr records at multiples
// of PLAYER_FILE_SIZE), each
// beginning inside the file's whole records or just at their end (a new record, over a
// partial one should the file end in one); market.act's slots only just at the end of its
// whole slots (or over slots that already hold them, when a change is applied again); the files' lengths as they stand and as the
// writes before grow them; a rewrite of whole records, and then no record writes. -1 when it
// does; else the index of the first write that does not (count for the rewrite).
int first_misplaced(const JournalChange *change) {
    int64_t length[FILE_SLOTS] = {0, stored_length(JOURNAL_MARKET), stored_length(JOURNAL_PLAYERS),
                                  stored_length(JOURNAL_LEAGUE), stored_length(JOURNAL_ACTIVITY)};
    for (int i = 0; i < change->count; i++) {
        const JournalWrite *w = &change->writes[i];
        const bool single = w->file == JOURNAL_MARKET || w->file == JOURNAL_LEAGUE;   // at 0
        const bool append_only = w->file == JOURNAL_ACTIVITY;
        const int64_t record = w->file == JOURNAL_MARKET     ? MARKET_FILE_SIZE
                               : w->file == JOURNAL_LEAGUE   ? JOURNAL_LEAGUE_SIZE
                               : w->file == JOURNAL_ACTIVITY ? JOURNAL_ACTIVITY_SIZE
                                                             : PLAYER_FILE_SIZE;
        const int64_t whole_end = length[w->file] - length[w->file] % record;
        bool whole_records = w->length > 0 && w->length % record == 0 && w->offset >= 0 &&
                             w->offset % record == 0;
        if (!whole_records || w->offset > whole_end ||
            (single && w->offset + w->length != record) ||
            (append_only && w->offset < whole_end && !holds_already(w, whole_end)))
            return i;
        if (w->offset + w->length > length[w->file])
            length[w->file] = w->offset + w->length;
    }
    int64_t rewrite = change->players_rewrite_size;
    if (rewrite < -1 || (rewrite >= 0 && rewrite % PLAYER_FILE_SIZE != 0))
        return change->count;
    for (int i = 0; i < change->count && rewrite >= 0; i++)
        if (change->writes[i].file == JOURNAL_PLAYERS)
            return change->count;   // positions in the old file mean nothing in the new one
    return -1;
}

// Opens (creating when asked) the data file of a write.
int open_data(int file, int create) {
    int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0);
    for (;;) {
        int fd = os().open(path_of(file), flags, 0600);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

}   // namespace

struct OpenFiles {
    int fd[FILE_SLOTS];   // by JournalFile
    int created;   // 1 once a file was created: its name must reach the disk
};

namespace {

void close_files(OpenFiles *files) {
    for (int i = 0; i < FILE_SLOTS; i++) {
        if (files->fd[i] >= 0)
            close(files->fd[i]);
        files->fd[i] = -1;
    }
}

// The data file of a write, opened once per change. market.dat is also locked as every
// reader of it expects (file_access.h), so a copy reading it without market.lck (to see
// whether the day has moved) never sees it half written.
int file_for(OpenFiles *files, int file) {
    if (files->fd[file] < 0) {
        int fd = open_data(file, 0);
        if (fd < 0 && errno == ENOENT) {
            fd = open_data(file, 1);
            files->created = 1;
        }
        if (fd < 0)
            data_fault_note(path_of(file), errno);
        struct stat status;
        if (fd >= 0 && (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
            data_fault_note(path_of(file), 0);
            close(fd);
            fd = -1;
        }
        if (fd >= 0 && file == JOURNAL_MARKET &&
            lock_wait_both(fd, 1, wait_clock_ms() + DATA_LOCK_SAVE_WAIT_MS) != 0) {
            data_fault_note(path_of(file), EWOULDBLOCK);
            close(fd);
            fd = -1;
        }
        files->fd[file] = fd;
    }
    return files->fd[file];
}

// The writes, the new bytes in order. 0 when all went out whole; else -1, with *touched the
// number of writes that may have changed a file (the failed one included when its file was
// open).
int apply_writes(const JournalChange *change, OpenFiles *files, int *touched) {
    *touched = 0;
    for (int i = 0; i < change->count; i++) {
        const JournalWrite *w = &change->writes[i];
        int fd = file_for(files, w->file);
        if (fd < 0)
            return -1;
        *touched = i + 1;
        if (fd_write_at(fd, w->after, w->length, w->offset) != 0) {
            data_fault_note(path_of(w->file), errno);
            return -1;
        }
        os().step(JOURNAL_STEP_FILE_WRITTEN);
    }
    return 0;
}

int flush_files(OpenFiles *files) {
    int rc = 0;
    for (int i = 1; i < FILE_SLOTS; i++)
        if (files->fd[i] >= 0 && os().fdatasync(files->fd[i]) != 0) {
            data_fault_note(path_of(i), errno);
            rc = -1;
        }
    if (files->created)
        (void)fsync_directory(".");
    return rc;
}

// Puts back what the first `count` writes replaced, last write first. 0 when done.
int undo_writes(const JournalChange *change, int count, OpenFiles *files) {
    int rc = 0;
    for (int i = count - 1; i >= 0; i--) {
        const JournalWrite *w = &change->writes[i];
        if (w->before_length == JOURNAL_NO_FILE) {
            if (files->fd[w->file] >= 0) {
                close(files->fd[w->file]);
                files->fd[w->file] = -1;
            }
            if (os().unlink(path_of(w->file)) != 0 && errno != ENOENT)
                rc = -1;
            continue;
        }
        int fd = file_for(files, w->file);
        if (fd < 0 || fd_write_at(fd, w->before, w->before_length, w->offset) != 0) {
            rc = -1;
            continue;
        }
        if (w->before_length < w->length) {
            struct stat status;
            if (fstat(fd, &status) == 0 && status.st_size > w->offset + w->before_length &&
                os().ftruncate(fd, (off_t)(w->offset + w->before_length)) != 0)
                rc = -1;
        }
    }
    if (flush_files(files) != 0)
        rc = -1;
    return rc;
}

// The rewritten player file into place, if it is still there with the size it was made with.
// A redo finds it gone when the rename was done before the copy was killed.
int rename_rewrite(int64_t size, int redo) {
    struct stat status;
    if (lstat(REWRITE_PATH, &status) != 0)
        return redo && errno == ENOENT ? 0 : -1;
    if (!S_ISREG(status.st_mode) || status.st_size != size)
        return redo ? 0 : -1;
    if (os().rename(REWRITE_PATH, PLAYERS_PATH) != 0) {
        data_fault_note(REWRITE_PATH, errno);
        return -1;
    }
    (void)fsync_directory(".");
    return 0;
}

int open_journal(int *created) {
    *created = 0;
    for (;;) {
        int fd = os().open(JOURNAL_PATH, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
        if (fd >= 0)
            return fd;
        if (errno == EINTR)
            continue;
        if (errno != ENOENT)
            return -1;
        fd = os().open(JOURNAL_PATH,
                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd >= 0) {
            *created = 1;
            return fd;
        }
        if (errno != EEXIST && errno != EINTR)
            return -1;
    }
}

// An empty journal: the file stays (its blocks are used again), but holds no change.
int mark_empty(int fd) {
    static const unsigned char none[4] = {0, 0, 0, 0};
    return fd_write_at(fd, none, 4, 0);
}

int regular(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

}   // namespace

int journal_commit(const JournalChange *change) {
    data_fault_clear();
    int64_t size = encode(change, journal_bytes);
    if (size < 0)
        return JOURNAL_NOT_MADE;
    if (first_misplaced(change) >= 0)
        return JOURNAL_NOT_MADE;   // the next copy would refuse to finish it
    int created = 0;
    int journal = open_journal(&created);
    if (journal < 0) {
        data_fault_note(JOURNAL_PATH, errno);
        return JOURNAL_NOT_MADE;
    }
    // Written over the last one in place: the file keeps its blocks, so no allocation has to
    // reach the disk with the flush. Bytes of a longer earlier journal after this one's end
    // are no part of it.
    if (!regular(journal) || fd_write_at(journal, journal_bytes, size, 0) != 0 ||
        os().fdatasync(journal) != 0) {
        int error = errno;
        data_fault_note(JOURNAL_PATH, regular(journal) ? error : 0);
        mark_empty(journal);
        close(journal);
        return JOURNAL_NOT_MADE;
    }
    if (created)
        (void)fsync_directory(".");
    os().step(JOURNAL_STEP_WRITTEN);

    OpenFiles files = {{-1, -1, -1, -1, -1}, 0};
    int rc = JOURNAL_DONE;
    int touched = 0;
    bool failed = apply_writes(change, &files, &touched) != 0 || flush_files(&files) != 0;
    if (!failed) {
        os().step(JOURNAL_STEP_FILES_FLUSHED);
        failed = change->players_rewrite_size >= 0 &&
                 rename_rewrite(change->players_rewrite_size, 0) != 0;
    }
    if (failed)
        rc = undo_writes(change, touched, &files) == 0 ? JOURNAL_NOT_MADE : JOURNAL_LEFT_OVER;
    else
        os().step(JOURNAL_STEP_DONE);
    close_files(&files);
    if (rc != JOURNAL_LEFT_OVER) {
        // Should the emptying not reach the disk before a power loss, the journal is applied
        // once more at the next start: harmless for the writes, which are the newest at their
        // places (any later change writes its own journal first). A rename must never meet a
        // newer market.tmp, though, so a journal with one is emptied on disk at once.
        mark_empty(journal);
        if (change->players_rewrite_size >= 0)
            (void)os().fdatasync(journal);
    }
    close(journal);
    return rc;
}

namespace {

// Reads the journal into journal_bytes and tells what it holds; *length is the change's
// length when whole. A whole change that writes where no change of the game writes (see
// first_misplaced) is damaged, not whole: *misplaced is then its first such write, else -1.
int classify(int fd, int64_t file_size, JournalChange *change, int64_t *length, int *misplaced) {
    *misplaced = -1;
    int64_t want = file_size < JOURNAL_CAPACITY ? file_size : JOURNAL_CAPACITY;
    int64_t got = fd_read_at(fd, journal_bytes, want, 0);
    if (got < 0)
        return JOURNAL_UNREADABLE;
    if (got < 4 || std::memcmp(journal_bytes, MAGIC, 4) != 0)
        return JOURNAL_EMPTY;
    if (got < HEADER_SIZE)
        return JOURNAL_NOT_WHOLE;
    *length = get_le64(journal_bytes + 4);
    if (*length < HEADER_SIZE || *length > got)
        return JOURNAL_NOT_WHOLE;
    if (decode(journal_bytes, *length, change) != 0)
        return JOURNAL_NOT_WHOLE;
    *misplaced = first_misplaced(change);
    return *misplaced < 0 ? JOURNAL_WHOLE : JOURNAL_NOT_WHOLE;
}

// What a journal refused as damaged would have done, for the door log.
void log_misplaced(const JournalChange *change, int index) {
    if (index < change->count) {
        const JournalWrite *w = &change->writes[index];
        door_log("market.jnl: a change that writes %d bytes at %lld of %s (%lld bytes) is "
                 "damaged, thrown away; the files are as they were",
                 w->length, (long long)w->offset, path_of(w->file),
                 (long long)stored_length(w->file));
    } else {
        door_log("market.jnl: a change that puts a market.tmp of %lld bytes in place of "
                 "market.plr is damaged, thrown away; the files are as they were",
                 (long long)change->players_rewrite_size);
    }
}

}   // namespace

int journal_pending() {
    struct stat status;
    if (lstat(JOURNAL_PATH, &status) != 0)
        return 0;
    if (!S_ISREG(status.st_mode))
        return 1;
    if (status.st_size < 4)
        return 0;
    int fd = os().open(JOURNAL_PATH, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0)
        return 1;
    unsigned char magic[4];
    int64_t got = fd_read_at(fd, magic, 4, 0);
    close(fd);
    return got != 4 || std::memcmp(magic, MAGIC, 4) == 0;
}

int journal_state() {
    struct stat named;
    if (lstat(JOURNAL_PATH, &named) != 0)
        return errno == ENOENT ? JOURNAL_EMPTY : JOURNAL_UNREADABLE;
    if (!S_ISREG(named.st_mode))
        return JOURNAL_UNREADABLE;
    int fd = os().open(JOURNAL_PATH, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0)
        return JOURNAL_UNREADABLE;
    JournalChange change;
    int64_t length = 0;
    int misplaced = -1;
    int state = classify(fd, named.st_size, &change, &length, &misplaced);
    close(fd);
    return state;
}

int journal_finish() {
    int created = 0;
    struct stat named;
    if (lstat(JOURNAL_PATH, &named) == 0 && !S_ISREG(named.st_mode)) {
        data_fault_note(JOURNAL_PATH, S_ISDIR(named.st_mode) ? EISDIR : 0);
        return -1;   // not ours to read or remove
    }
    int journal = open_journal(&created);
    if (journal < 0) {
        data_fault_note(JOURNAL_PATH, errno);
        return -1;
    }
    struct stat status;
    if (fstat(journal, &status) != 0) {
        data_fault_note(JOURNAL_PATH, errno);
        close(journal);
        return -1;
    }
    JournalChange change;
    int64_t length = 0;
    int misplaced = -1;
    int state = classify(journal, status.st_size, &change, &length, &misplaced);
    if (misplaced >= 0)
        log_misplaced(&change, misplaced);
    int rc = 0;
    if (state == JOURNAL_UNREADABLE) {
        data_fault_note(JOURNAL_PATH, errno);
        rc = -1;
    } else if (state == JOURNAL_WHOLE) {
        OpenFiles files = {{-1, -1, -1, -1, -1}, 0};
        int touched = 0;
        if (apply_writes(&change, &files, &touched) != 0 || flush_files(&files) != 0 ||
            (change.players_rewrite_size >= 0 &&
             rename_rewrite(change.players_rewrite_size, 1) != 0))
            rc = -1;
        close_files(&files);
    }
    // Not whole: the copy that wrote it was killed before it touched any file. Damaged
    // (writes where no change of the game writes): it was never the game's, and is not
    // applied in part either.
    if (rc == 0 && state != JOURNAL_EMPTY &&
        (mark_empty(journal) != 0 || os().fdatasync(journal) != 0)) {
        data_fault_note(JOURNAL_PATH, errno);
        rc = -1;
    }
    close(journal);
    return rc;
}
