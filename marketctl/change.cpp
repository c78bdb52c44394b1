/*
 * Builds one journal change out of a new market image, new player records or both. The player
 * records are first written to market.tmp, then an entry is made in the activity log where one is
 * kept, and last the change is committed. The order matters because the log entry holds a digest
 * of the finished market.tmp. A failure before the commit removes market.tmp and leaves market.dat
 * and market.plr as they were. The working buffers are static, so calls must not overlap.
 */
#include "marketctl/change.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "common/journal.h"
#include "common/league/activity_log.h"
#include "common/market_file.h"
#include "common/player_block.h"

int finish_journal(std::vector<std::string> *report) {
    int state = journal_state();
    if (state == JOURNAL_EMPTY)
        return 0;
    if (state == JOURNAL_UNREADABLE) {
        report->push_back("market.jnl: not a regular file, or it could not be read: left as it is");
        return -1;
    }
    if (journal_finish() != 0) {
        report->push_back("market.jnl: the unfinished change could not be applied: it stays");
        return -1;
    }
    // The wording rests on the state read before journal_finish, which tells a whole change from a
    // torn one.
    report->push_back(state == JOURNAL_WHOLE
                          ? "market.jnl: the unfinished change was whole and has been applied"
                          : "market.jnl: the unfinished change was not whole and has been thrown "
                            "away (the files were never touched)");
    return 0;
}

// What market.plr becomes: the records given, or the file's own less some.
struct Rewrite {
    const std::vector<Player> *records;    // or
    const std::vector<int64_t> *dropped;   // sorted record numbers left out of the file's own
};

namespace {

// Writes from whichever source is set and counts the records in *count, from which write_rewrite
// works out the file size. One of the two pointers must be set, since dropped is dereferenced when
// records is null.
int put_records(PlayerBlockWriter *writer, const Rewrite &rewrite, int64_t *count) {
    int rc = 0;
    *count = 0;
    if (rewrite.records != nullptr) {
        for (const Player &p : *rewrite.records)
            if (player_writer_put(writer, &p) != 0)
                rc = -1;
        *count = (int64_t)rewrite.records->size();
        return rc;
    }
    static PlayerStream stream;
    if (player_stream_open(&stream) != DATA_FILE_WHOLE)
        return -1;
    const unsigned char *bytes = nullptr;
    int run = 0;
    int64_t first = 0;
    size_t next = 0;   // the next of the dropped records
    const std::vector<int64_t> &dropped = *rewrite.dropped;
    while (rc == 0 && player_stream_next(&stream, &bytes, &run, &first))
        for (int i = 0; i < run && rc == 0; i++) {
            // One pass is enough because dropped is sorted. With {0, 2} and four records, 0 is
            // skipped, 1 is copied, 2 is skipped, 3 is copied, and *count ends at 2. A number
            // listed twice would hold next in place, and no later entry would be dropped.
            if (next < dropped.size() && dropped[next] == first + i) {
                next++;
                continue;
            }
            rc = player_writer_put_bytes(writer, bytes + (size_t)i * PLAYER_FILE_SIZE);
            (*count)++;
        }
    player_stream_close(&stream);
    // The loop also ends when the stream stops early, so the stream's state decides whether the
    // copy is complete.
    return rc == 0 && stream.state == DATA_FILE_WHOLE ? 0 : -1;
}

// The records into market.tmp, flushed. 0 with *size set, or -1.
int write_rewrite(const Rewrite &rewrite, int64_t *size) {
    static PlayerBlockWriter writer;
    int fd;
    do {
        fd = open("market.tmp", O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    player_writer_init(&writer, fd);
    int64_t count = 0;
    int rc = put_records(&writer, rewrite, &count);
    // The journal renames this file over market.plr, so its contents must be on disk before the
    // commit; an error from the flush, fsync or close discards it.
    if (player_writer_flush(&writer) != 0 || fsync(fd) != 0)
        rc = -1;
    if (close(fd) != 0)
        rc = -1;
    if (rc != 0)
        unlink("market.tmp");
    *size = count * PLAYER_FILE_SIZE;
    return rc;
}

// On a board in a league the sysop's rewrite is in the activity log: the kind, the records
// the new market.plr holds, and the digests of the old and the new. -1 when the log cannot
// be read on (the change is then not made).
int log_rewrite(int type, bool players, const char *market_date, JournalChange *change) {
    static ActivityAppend activity;
    int logging = activity_append_begin(&activity);
    if (logging <= 0)
        return logging;
    ActivityEntry entry;
    activity_entry_begin(&entry, type);
    int64_t records = 0;
    // Without a player rewrite both digests are of market.plr. The second call overwrites records,
    // so the count logged is that of the resulting file.
    if (activity_players_digest("market.plr", &entry.digest_before, &records) != 0 ||
        activity_players_digest(players ? "market.tmp" : "market.plr", &entry.digest_after,
                                &records) != 0)
        return -1;
    entry.quantity = records > INT32_MAX ? INT32_MAX : (int32_t)records;
    std::memcpy(entry.record_date, market_date, DATE_SIZE);
    entry.record_date[DATE_SIZE - 1] = '\0';
    std::memcpy(entry.price_date, entry.record_date, DATE_SIZE);
    (void)activity_append_add(&activity, &entry);
    activity_append_to(&activity, change);
    return 0;
}

int commit_change(const MarketData &before, const Market *image, const Rewrite *rewrite,
                  int logged_type, std::string *error) {
    static unsigned char after[MARKET_FILE_SIZE];
    JournalChange change;
    journal_change_init(&change);
    if (image != nullptr) {
        market_encode(image, after);
        // The old bytes go in with the length actually read, and a missing file is marked apart
        // from an empty one.
        journal_add(&change, JOURNAL_MARKET, 0, after, MARKET_FILE_SIZE, before.bytes,
                    before.state == DATA_FILE_MISSING ? JOURNAL_NO_FILE : before.have);
    }
    if (rewrite != nullptr && write_rewrite(*rewrite, &change.players_rewrite_size) != 0) {
        *error = "market.tmp could not be written";
        return -1;
    }
    // An empty request ends here, before log_rewrite could enter a change that is never made.
    if (change.count == 0 && change.players_rewrite_size < 0)
        return 0;
    // The entry is dated with market.dat's date as the change leaves it.
    char market_date[DATE_SIZE] = {};
    if (image != nullptr)
        std::memcpy(market_date, image->last_update, DATE_SIZE);
    else if (before.have == MARKET_FILE_SIZE)
        std::memcpy(market_date, before.image.last_update, DATE_SIZE);
    if (logged_type != 0 &&
        log_rewrite(logged_type, rewrite != nullptr, market_date, &change) != 0) {
        if (rewrite != nullptr)
            unlink("market.tmp");
        *error = "market.act cannot be read on (nothing changed)";
        return -1;
    }
    int rc = journal_commit(&change);
    // A change left over counts as made and returns 0. market.tmp is not removed on this path,
    // since the journal may still have to rename it.
    if (rc == JOURNAL_LEFT_OVER)
        (void)journal_finish();   // the lock is still ours: finish it now rather than later
    if (rc == JOURNAL_NOT_MADE) {
        if (rewrite != nullptr)
            unlink("market.tmp");
        *error = "the change could not be written (nothing changed)";
        return -1;
    }
    return 0;
}

}   // namespace

int commit_files(const MarketData &before, const Market *image, const std::vector<Player> *records,
                 std::string *error) {
    Rewrite rewrite = {records, nullptr};
    return commit_change(before, image, records != nullptr ? &rewrite : nullptr, ACTIVITY_RESET,
                         error);
}

// A repair of market.dat alone passes type 0 and makes no log entry, whereas commit_files asks for
// one even when only the image is given.
int commit_files_dropping(const MarketData &before, const Market *image, bool rewrite,
                          const std::vector<int64_t> &dropped, std::string *error) {
    Rewrite from_file = {nullptr, &dropped};
    return commit_change(before, image, rewrite ? &from_file : nullptr,
                         rewrite ? ACTIVITY_REPAIR : 0, error);
}
